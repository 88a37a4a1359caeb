// vrxtool publish NAME... --to URL: copies projects' records into a record store (an SQLite file or a
// PostgreSQL database), adding only what the store lacks, so that running it again adds nothing and
// after a download adds just the new records.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_files.h"
#include "cli/commands.h"
#include "cli/publishing.h"
#include "cli/voice.h"
#include "stores/publish.h"
#include "stores/record_store.h"
#include "stores/store_url.h"

namespace vrx::cli {
namespace {

struct PublishOptions {
    std::vector<std::string> names;
    std::string to;
};

int publish(Workspace& workspace, const PublishOptions& o) {
    const std::string text = o.to.empty() ? workspace.settings().GetString(kStoreSection, kStoreUrlKey, "") : o.to;
    if (text.empty()) return fail("no store: give --to URL, or set Url in section Store of the settings", 2);
    auto url = ParseStoreUrl(text);
    if (!url) return fail(oneLine(url.problem().text()), 2);
    if (url->kind == StoreKind::Sqlite && isDataFolderFile(url->target))
        return fail(url->target + " is a file of the data folder, not a record store", 2);

    auto store = OpenStore(*url);
    if (!store) return fail(oneLine(store.problem().text()));
    int failed = 0;
    for (const std::string& name : o.names) {
        // Without the writer's lock: the window or a download may be adding records meanwhile.
        if (!openNamedProject(workspace, name, ProjectAccess::Read)) {
            ++failed;
            continue;
        }
        auto report = PublishProject(**store, workspace.document());
        if (!report) {
            say(name + ": " + oneLine(report.problem().text()));
            ++failed;
            continue;
        }
        std::printf("%s\n", shownText(publishedLine(name, *report)).c_str());
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace

void addPublishCommand(CLI::App& app) {
    auto options = std::make_shared<PublishOptions>();
    CLI::App* cmd = app.add_subcommand(
        "publish", "copy projects' records into a record store (sqlite:FILE or postgresql://...), adding what it lacks");
    cmd->add_option("NAME", options->names, "project names")->required();
    cmd->add_option("--to", options->to, "the store: sqlite:FILE or a postgresql:// URL without a password "
                                         "(default: Url in section Store of the settings)");
    setAction(cmd, [options](Workspace& workspace) { return publish(workspace, *options); }, ProgramKind::Records);
}

}  // namespace vrx::cli
