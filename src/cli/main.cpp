// vrxtool: the command-line face of the Viridex core. Every message is one line of the tool's voice
// (cli/voice.h); no exception leaves main.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/line_trace.h"
#include "cli/voice.h"
#include "platform/command_line.h"
#include "platform/data_dir.h"
#include "platform/prompts.h"

#ifndef VIRIDEX_VERSION
#define VIRIDEX_VERSION "unknown"
#endif

namespace vrx::cli {
namespace {

struct Registered {
    Action action;
    ProgramKind kind;
    DataFolder folder;
};

std::map<CLI::App*, Registered>& actions() {
    static std::map<CLI::App*, Registered> a;
    return a;
}

constexpr int kUsageExit = 2;

// The deepest subcommand chosen so far (after a failed parse too: CLI11 keeps what it had parsed).
CLI::App* chosen(CLI::App& app) {
    CLI::App* cmd = &app;
    for (auto subs = cmd->get_subcommands(); !subs.empty(); subs = cmd->get_subcommands()) cmd = subs.front();
    return cmd;
}

std::string pathOf(CLI::App& app, CLI::App* cmd) {
    std::string path;
    for (CLI::App* c = cmd; c != nullptr && c != &app; c = c->get_parent())
        path = c->get_name() + (path.empty() ? "" : " " + path);
    return path;
}

// CLI11's complaint as one line; a word where a subcommand was expected is named as such.
// (Words a subcommand does not take fall through to the top, so the top's leftovers count too.)
std::string parseComplaint(CLI::App& app, CLI::App* cmd, const CLI::ParseError& e) {
    if (!cmd->get_subcommands({}).empty() && cmd->get_subcommands().empty()) {
        std::vector<std::string> left = cmd->remaining();
        if (cmd != &app) for (const std::string& word : app.remaining()) left.push_back(word);
        for (const std::string& word : left) {
            if (!word.empty() && word[0] != '-') return "unknown command '" + word + "'; see --help";
        }
        if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && cmd->get_subcommands().empty())
            return "choose a command; see --help";
    }
    return e.what();
}

int run(int argc, char** argv) {
    CLI::App app{"vrxtool - the Viridex command-line tool"};
    app.require_subcommand(1);
    app.fallthrough();  // the common options may follow the subcommand
    std::string dataDirArgument;
    bool yes = false, verbose = false;
    app.add_option("--data-dir", dataDirArgument, kDataDirOptionHelp)->type_name("DIR");
    app.add_flag("--yes", yes, "answer Yes to every question (without it every question is answered No)");
    app.add_flag("--verbose", verbose, "every line sent to and received from the instrument, with its time, on stderr");
    app.set_version_flag("--version", std::string("vrxtool ") + VIRIDEX_VERSION);
    addReferenceCommands(app);
    addProjectCommands(app);
    addLinkCommands(app);
    addProbeCommand(app);
    addExportCommand(app);
    addGraphCommand(app);
    addDownloadCommand(app);
    addSyncCommand(app);
    addPublishCommand(app);
    if (printCommandLineOnRequest(app, argc, argv)) return 0;  // for the man page and the completion

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        CLI::App* cmd = chosen(app);
        setCommandName(pathOf(app, cmd));
        return fail(parseComplaint(app, cmd, e), kUsageExit);
    }

    CLI::App* cmd = chosen(app);
    setCommandName(pathOf(app, cmd));
    auto it = actions().find(cmd);
    if (it == actions().end()) return fail("choose a command; see --help", kUsageExit);

    std::string error;
    if (!dataDirArgument.empty() || app.count("--data-dir") > 0) {
        if (!useDataDir(dataDirArgument, it->second.folder == DataFolder::Write, error)) return fail(error, kUsageExit);
    } else if (!applyDataDirArgument(argc, argv, error)) {  // the executable's folder
        return fail(error, kUsageExit);
    }

    setVerbose(verbose);
    CliPrompts policy(yes);
    setPrompts(&policy);
    struct Restore {
        ~Restore() { setPrompts(nullptr); }
    } restore;
    Workspace workspace(dataDir());
    if (Done loaded = workspace.Load(it->second.kind); !loaded) return fail(loaded.problem());
    for (const Problem& note : workspace.notes()) say(note);
    return it->second.action(workspace);
}

}  // namespace

void setAction(CLI::App* cmd, Action action, ProgramKind kind, DataFolder folder) {
    actions()[cmd] = {std::move(action), kind, folder};
}

}  // namespace vrx::cli

int main(int argc, char** argv) {
    return vrx::cli::runGuarded([&] { return vrx::cli::run(argc, argv); });
}
