// vrxtool: the command-line face of the Viridex core.
#include <cstdio>
#include <map>
#include <string>

#include "cli/commands.h"
#include "platform/data_dir.h"

namespace vrx::cli {
namespace {
std::map<CLI::App*, Action>& actions() {
    static std::map<CLI::App*, Action> a;
    return a;
}
}  // namespace

void setAction(CLI::App* cmd, Action action) { actions()[cmd] = std::move(action); }

}  // namespace vrx::cli

int main(int argc, char** argv) {
    std::string error;
    if (!vrx::applyDataDirArgument(argc, argv, error)) {
        std::fprintf(stderr, "vrxtool: %s\n", error.c_str());
        return 2;
    }
    CLI::App app{"vrxtool - the Viridex command-line tool"};
    app.require_subcommand(1);
    // Parsed by applyDataDirArgument above; listed so that --help shows it.
    std::string dataDirHelp;
    app.add_option("--data-dir", dataDirHelp, "data folder (default: the executable's folder)");
    vrx::cli::addReferenceCommands(app);
    vrx::cli::addProjectCommands(app);
    vrx::cli::addLinkCommands(app);
    vrx::cli::addProbeCommand(app);
    vrx::cli::addExportCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    // The deepest chosen subcommand that has an action runs.
    for (CLI::App* cmd = &app;;) {
        auto subs = cmd->get_subcommands();
        if (subs.empty()) break;
        cmd = subs.front();
        auto it = vrx::cli::actions().find(cmd);
        if (it != vrx::cli::actions().end() && cmd->get_subcommands().empty()) return it->second();
    }
    std::fprintf(stderr, "vrxtool: choose a command; see vrxtool --help\n");
    return 2;
}
