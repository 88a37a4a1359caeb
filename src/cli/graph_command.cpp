// vrxtool graph NAME [FILE]: the project's records as the graph program's XML file, written through
// the same code as the desktop program's graph command, to the project's "-ag.xml" or to FILE.
#include <map>
#include <string>

#include "cli/cli_files.h"
#include "cli/commands.h"
#include "cli/voice.h"
#include "export/graph_xml.h"
#include "platform/settings.h"
#include "project/document.h"

namespace vrx::cli {
namespace {

struct Options {
    std::string name;
    std::string file;
    std::string type;
    bool force = false;
};

int graphProject(Workspace& workspace, const Options& o) {
    // Without the writer's lock: the desktop program or a download may be adding records meanwhile.
    if (!openNamedProject(workspace, o.name, ProjectAccess::Read)) return 1;
    CProjectDoc& doc = workspace.document();

    // The desktop program's stored choice unless one is asked for.
    static const std::map<std::string, int> kTypes = {{"original", GraphOriginal}, {"ema", GraphEma}};
    const int type = o.type.empty() ? graphTypeOf(workspace.settings().GetInt(kGraphSection, kGraphTypeKey, GraphOriginal))
                                    : kTypes.at(o.type);
    std::string target = o.file;
    if (target.empty()) {
        target = graphFilePath(doc.path());
    } else {
        // A graph file is no stream: "-" would be a file of that name.
        if (target == "-") return fail("a graph file cannot go to standard output");
        if (std::string refusal; !mayWriteOutput(target, o.force, refusal)) return refusal.empty() ? 1 : fail(refusal);
    }
    const GraphFileOutcome outcome = WriteGraphFile(doc, type, nullptr, target);
    switch (outcome.result) {
    case GraphWritten: return 0;
    case GraphNoRecords: return fail("project " + o.name + " has no records");
    default:
        return fail((outcome.replace == ReplaceResult::CannotCreate ? "cannot create " : "cannot write ") + target);
    }
}

}  // namespace

void addGraphCommand(CLI::App& app) {
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "graph", "write a project's curves as the graph program's XML file (the project's -ag.xml unless FILE)");
    cmd->add_option("NAME", options->name, "project name")->required();
    cmd->add_option("FILE", options->file, "file to write instead of the project's -ag.xml");
    cmd->add_option("--type", options->type, "original or ema (default: the desktop program's choice)")
        ->check(CLI::IsMember({"original", "ema"}));
    cmd->add_flag("--force", options->force, "replace FILE when it exists, without asking (never a file of the data folder)");
    setAction(cmd, [options](Workspace& workspace) { return graphProject(workspace, *options); }, ProgramKind::Records);
}

}  // namespace vrx::cli
