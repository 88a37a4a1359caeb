// vrxtool sync: connects to one instrument, identifies it as the polling loop does, and runs the
// full project synchronization without a window. Every difference is answered for the PC, for the
// instrument, or by the person at the terminal; what changed on each side is printed at the end.
// Exit 0 only when the synchronization succeeded; otherwise one line on stderr and nothing saved.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/connect_progress.h"
#include "cli/link_arguments.h"
#include "cli/line_trace.h"
#include "cli/terminal_asker.h"
#include "cli/voice.h"
#include "connection/headless_surface.h"
#include "connection/instrument_session.h"
#include "connection/serial_devices.h"
#include "connection/poll_state.h"
#include "connection/synchronization.h"
#include "platform/c_number.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "project/database_lookup.h"
#include "project/document.h"
#include "project/project_names.h"
#include "project/value_texts.h"

namespace vrx::cli {
namespace {

struct SyncOptions {
    LinkArguments instrument;
    std::string project;
    std::string prefer;
    unsigned stepMs = kSyncTickMs;
};

// The core's messages during the synchronization: warnings and notes go to standard output at once
// (an error that ends it comes back as the synchronization's result). The yes/no question (10106,
// clear the instrument's project) is put to the person at the terminal with --prefer ask, else
// answered by the tool's policy (No unless --yes).
class SyncPrompts final : public Prompts {
public:
    SyncPrompts(SyncPreference prefer, InputLines& input, Prompts& policy) : prefer_(prefer), input_(input), policy_(policy) {}

    int Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) override {
        if (buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel) {
            if (prefer_ != SyncPreference::Ask) {
                asked = true;  // the policy's line on stderr says what failed and how it was answered
                return policy_.Show(id, icon, buttons, text);
            }
            std::printf("%s\n", questionText(text).c_str());
            std::printf("Yes or No? ");
            std::fflush(stdout);
            std::string line;
            while (input_.Take(line, -1) == InputLines::Line) {
                if (const std::optional<bool> yes = yesNoAnswer(line)) return *yes ? AnswerYes : AnswerNo;
                std::printf("Yes or No? ");
                std::fflush(stdout);
            }
            return AnswerNo;
        }
        if (icon == PromptIcon::Error) say(text);
        else std::printf("%s%s\n", icon == PromptIcon::Warning ? "Warning: " : "", oneLine(text).c_str());
        return AnswerOk;
    }

    bool asked = false;

private:
    SyncPreference prefer_;
    InputLines& input_;
    Prompts& policy_;
};

int runSync(Workspace& workspace, const SyncOptions& options) {
    const std::optional<SyncPreference> preference = ParseSyncPreference(options.prefer);
    if (!preference) return fail("--prefer must be pc, instrument or ask", 2);
    const SyncPreference prefer = *preference;

    InputLines input;
    Prompts& policy = prompts();
    SyncPrompts messages(prefer, input, policy);
    setPrompts(&messages);
    struct Restore {
        Prompts& policy;
        ~Restore() { setPrompts(&policy); }
    } restore{policy};

    CSensorsDb& sensors = workspace.sensors();
    CChambersDb& chambers = workspace.chambers();
    CProjectDoc& doc = workspace.document();
    doc.reset();
    if (!options.project.empty()) {
        if (!isSafeProjectName(options.project)) return fail("\"" + options.project + "\" is no project name", 2);
        if (Done opened = workspace.OpenProject(options.project, ProjectAccess::Write); !opened)
            return fail(opened.problem());
    }

    std::string device, error;
    if (!resolveLinkArguments(options.instrument, workspace.devices(), device, doc.selection, error)) return fail(error, 2);
    InstrumentSession session(doc, device, lineTrace(), clock(), capture());
    const ConnectResult connected = session.Connect(connectOptions(options.instrument, device));
    if (connected.failed == ConnectStep::Open) return fail("cannot open " + device + ": " + openFailureText(connected.openError));
    if (connected.failed == ConnectStep::Gone) return fail(DeviceGoneProblem(device));
    if (!connected.connected) return fail(noAnswerText(device, connected));
    // Identification as the polling loop does it: another kind of instrument ends the run, a newer
    // firmware is a warning.
    const Result<Identification> identified = session.Identify();
    if (session.deviceGone()) return fail(DeviceGoneProblem(device));
    if (!identified) return fail(identified.problem());
    for (const Problem& finding : identified->findings()) {
        if (finding.severity == Severity::Error) return fail(finding);
        ShowProblem(messages, finding);
    }

    PreferenceAsker forSide(prefer);
    TerminalAsker person(input);
    HeadlessSurface surface(clock(), prefer == SyncPreference::Ask ? static_cast<SyncAsker&>(person) : forSide,
                            options.stepMs);
    SyncContext context = session.Context(sensors, chambers, messages);
    const SyncResult synchronized = SynchronizeProject(context, surface);
    if (!synchronized) {
        if (synchronized.problem) return fail(*synchronized.problem);
        if (messages.asked) return 1;
        if (synchronized.outcome == OutcomeCancelled) return fail("cancelled; nothing was saved on the PC");
        if (synchronized.outcome == OutcomeOffline) return fail("the instrument went offline; nothing was saved on the PC");
        return fail("the synchronization failed; nothing was saved on the PC");
    }

    const int asked = synchronized.differences;
    std::printf("Synchronized \"%s\" with the instrument on %s", shownText(doc.projectName()).c_str(), device.c_str());
    std::printf(asked ? " (%d difference%s answered)\n" : "\n", asked, asked == 1 ? "" : "s");
    for (const auto& change : synchronized.instrumentChanges) std::printf("VRX-30C: %s\n", shownText(change).c_str());
    for (const auto& change : synchronized.pcChanges) std::printf("PC: %s\n", shownText(change).c_str());
    if (synchronized.instrumentChanges.empty() && synchronized.pcChanges.empty())
        std::printf("Nothing changed on either side.\n");
    return 0;
}

}  // namespace

void addSyncCommand(CLI::App& app) {
    auto options = std::make_shared<SyncOptions>();
    CLI::App* sync = app.add_subcommand("sync", "synchronize a project between the PC and an instrument");
    addLinkOptions(*sync, options->instrument);
    sync->add_option("--project", options->project,
                     "the project open on the PC (without it, the instrument's project is opened or created)");
    sync->add_option("--prefer", options->prefer, "who wins each difference: pc, instrument, or ask (stdin)")
        ->required();
    sync->add_option("--step-ms", options->stepMs,
                     "milliseconds between two steps (default 300, as the desktop program; pauses scale with it)")
        ->check(CLI::Range(1u, 10000u));
    // The synchronization may add to the databases and save them: an unreadable one is refused.
    setAction(sync, [options](Workspace& workspace) { return runSync(workspace, *options); }, ProgramKind::Exchange);
    setFiles(sync, Files::Capture);
}

}  // namespace vrx::cli
