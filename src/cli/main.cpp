// vrxtool: the command-line face of the Viridex core. Every message is one line of the tool's voice
// (cli/voice.h); no exception leaves main.
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/line_trace.h"
#include "cli/voice.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/data_dir.h"
#include "platform/prompts.h"

#ifndef VIRIDEX_VERSION
#define VIRIDEX_VERSION "unknown"
#endif

namespace vrx::cli {
namespace {

// What run() needs to know about a subcommand before starting it, filled by setAction and
// setFiles.
struct Registered {
    Action action;
    ProgramKind kind;
    DataFolder folder;
    // Empty when setFiles was not called; such a command refuses --capture but is not treated as
    // one that writes no file.
    std::optional<Files> files;
};

// Keyed by the address of the CLI11 subcommand, so the entries are of use while the App in run()
// lives.
std::map<CLI::App*, Registered>& actions() {
    static std::map<CLI::App*, Registered> a;
    return a;
}

constexpr int kUsageExit = 2;

// The deepest subcommand chosen so far (after a failed parse too: CLI11 keeps what it had parsed).
CLI::App* chosen(CLI::App& app) {
    CLI::App* cmd = &app;
    // For "chambers list" this goes from the app to chambers to list; with no subcommand parsed it
    // returns the app itself.
    for (auto subs = cmd->get_subcommands(); !subs.empty(); subs = cmd->get_subcommands()) cmd = subs.front();
    return cmd;
}

std::string pathOf(CLI::App& app, CLI::App* cmd) {
    std::string path;
    // Built from the leaf upwards, each parent put in front; the app is left out, so its own path
    // is empty.
    for (CLI::App* c = cmd; c != nullptr && c != &app; c = c->get_parent())
        path = c->get_name() + (path.empty() ? "" : " " + path);
    return path;
}

// CLI11's complaint as one line; a word where a subcommand was expected is named as such.
// (Words a subcommand does not take fall through to the top, so the top's leftovers count too.)
std::string parseComplaint(CLI::App& app, CLI::App* cmd, const CLI::ParseError& e) {
    // With the empty filter get_subcommands returns the declared subcommands, without it the
    // parsed ones: the test is true for a command that still expected a subcommand.
    if (!cmd->get_subcommands({}).empty() && cmd->get_subcommands().empty()) {
        std::vector<std::string> left = cmd->remaining();
        if (cmd != &app) for (const std::string& word : app.remaining()) left.push_back(word);
        for (const std::string& word : left) {
            // Words starting with a dash look like options and are left to CLI11's own message.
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
    std::string captureFile;
    app.add_option("--capture", captureFile,
                   "every byte to and from the instrument, with its time, into a capture file (an existing one is "
                   "continued)")
        ->type_name("FILE");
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
    addDoctorCommand(app);
    // Needs the complete set of commands, so it follows the registrations, and comes before
    // parsing so that no subcommand is demanded.
    if (printCommandLineOnRequest(app, argc, argv)) return 0;  // for the man page and the completion

    try {
        // Help and version requests arrive as exceptions derived from ParseError, so their
        // handlers must come before the general one; app.exit prints the text and gives the exit
        // code.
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
    // Reached when the deepest chosen command has no registered action, for example a group named
    // without a member.
    if (it == actions().end()) return fail("choose a command; see --help", kUsageExit);

    const bool capturing = app.count("--capture") > 0;
    if (capturing && it->second.files != Files::Capture) {
        return fail(it->second.files == Files::None
                        ? "--capture: " + pathOf(app, cmd) + " writes no file (capture with probe instead)"
                        : std::string("--capture is for the commands that talk to the instrument (term, probe, sync, "
                                      "download)"),
                    kUsageExit);
    }

    std::string error;
    const bool writesNoFile = it->second.files == Files::None;
    // The count catches an explicitly empty --data-dir "", which goes to useDataDir instead of
    // falling back to the default folder.
    if (!dataDirArgument.empty() || app.count("--data-dir") > 0) {
        if (!useDataDir(dataDirArgument, it->second.folder == DataFolder::Write && !writesNoFile, error))
            return fail(error, kUsageExit);
    } else if (writesNoFile) {
        useExistingDefaultDataDir();  // none: there is nothing to read
    } else if (!applyDataDirArgument(argc, argv, error)) {  // the executable's folder
        return fail(error, kUsageExit);
    }

    setVerbose(verbose);
    CliPrompts policy(yes);
    setPrompts(&policy);
    // Locals are destroyed in reverse order, so the prompts pointer is cleared before policy goes,
    // on early returns and exceptions too.
    struct Restore {
        ~Restore() { setPrompts(nullptr); }
    } restore;
    Workspace workspace(dataDir());
    if (Done loaded = workspace.Load(it->second.kind); !loaded) return fail(loaded.problem());
    for (const Problem& note : workspace.notes()) say(note);

    std::unique_ptr<CaptureFile> captured;
    // Opened after the workspace has loaded, so a failed load leaves no capture file behind.
    if (capturing) {
        Result<std::unique_ptr<CaptureFile>> opened =
            CaptureFile::Open(captureFile, std::string("vrxtool/") + VIRIDEX_VERSION, clock());
        if (!opened) return fail(opened.problem());
        captured = std::move(*opened);
    }
    setCapture(captured.get());
    // Declared after captured so that the global pointer is cleared before the file is destroyed.
    struct EndCapture {
        ~EndCapture() { setCapture(nullptr); }
    } endCapture;
    const int exitCode = it->second.action(workspace);
    // A capture that stopped early is reported, but the command's exit code stands.
    if (captured && captured->stopped()) say(*captured->stopped());
    return exitCode;
}

}  // namespace

// Leaves files alone, so setAction and setFiles may be called in either order.
void setAction(CLI::App* cmd, Action action, ProgramKind kind, DataFolder folder) {
    Registered& r = actions()[cmd];
    r.action = std::move(action);
    r.kind = kind;
    r.folder = folder;
}

void setFiles(CLI::App* cmd, Files files) { actions()[cmd].files = files; }

}  // namespace vrx::cli

int main(int argc, char** argv) {
    return vrx::cli::runGuarded([&] { return vrx::cli::run(argc, argv); });
}
