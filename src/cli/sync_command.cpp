// vrxtool sync: connects to one instrument, identifies it as the polling loop does, and runs the
// full project synchronization without a window. Every difference is answered for the PC, for the
// instrument, or by the person at the terminal; what changed on each side is printed at the end.
// Exit 0 only when the synchronization succeeded; otherwise one line on stderr and nothing saved.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/connect_progress.h"
#include "cli/link_arguments.h"
#include "cli/voice.h"
#include "cli/line_trace.h"
#include "connection/instrument_session.h"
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

enum class Prefer { Pc, Instrument, Ask };

struct SyncOptions {
    LinkArguments instrument;
    std::string project;
    std::string prefer;
    unsigned stepMs = kSyncTickMs;
};

// Lines typed on standard input, read without waiting: a question keeps its keep-alive going
// while nobody has typed yet.
class InputLines {
public:
    enum Result { Line, Nothing, End };

    Result Take(std::string& line, int waitMs) {
        for (;;) {
            auto nl = pending_.find('\n');
            if (nl != std::string::npos) {
                line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return Line;
            }
            if (ended_) {
                if (pending_.empty()) return End;
                line.swap(pending_);
                pending_.clear();
                return Line;
            }
            pollfd in{STDIN_FILENO, POLLIN, 0};
            if (::poll(&in, 1, waitMs) <= 0) return Nothing;
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) ended_ = true;
            else pending_.append(buffer, std::size_t(n));
        }
    }

private:
    std::string pending_;
    bool ended_ = false;
};

// A question as the terminal shows it: its own line breaks and tabs kept, every other control
// character of a name from the instrument escaped.
std::string questionText(const std::string& text) {
    std::string out, piece;
    for (char c : text) {
        if (c == '\n' || c == '\t') {
            out += shownText(piece);
            out += c;
            piece.clear();
        } else {
            piece += c;
        }
    }
    return out + shownText(piece);
}

// The core's messages during the synchronization: warnings and notes go to standard output at once
// (an error that ends it comes back as the synchronization's result). The yes/no question (10106,
// clear the instrument's project) is put to the person at the terminal with --prefer ask, else
// answered by the tool's policy (No unless --yes).
class SyncPrompts final : public Prompts {
public:
    SyncPrompts(Prefer prefer, InputLines& input, Prompts& policy) : prefer_(prefer), input_(input), policy_(policy) {}

    int Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) override {
        if (buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel) {
            if (prefer_ != Prefer::Ask) {
                asked = true;  // the policy's line on stderr says what failed and how it was answered
                return policy_.Show(id, icon, buttons, text);
            }
            std::printf("%s\n", questionText(text).c_str());
            std::printf("Yes or No? ");
            std::fflush(stdout);
            std::string line;
            while (input_.Take(line, -1) == InputLines::Line) {
                if (line == "y" || line == "Y" || line == "yes" || line == "Yes") return AnswerYes;
                if (line == "n" || line == "N" || line == "no" || line == "No") return AnswerNo;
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
    Prefer prefer_;
    InputLines& input_;
    Prompts& policy_;
};

// The synchronization's questions without a window.
class TerminalSurface final : public TickingSurface {
public:
    TerminalSurface(Prefer prefer, InputLines& input, unsigned stepMs)
        : TickingSurface(clock(), stepMs), prefer_(prefer), input_(input) {}

    void Run(CSyncEngine& engine) override {
        TickingSurface::Run(engine);
        outcome = engine.outcome;
        instrumentChanges = engine.instrumentChanges();
        pcBefore = engine.pcParamsBefore;
        newProject = engine.newProject;
    }

    int outcome = OutcomeCancelled;
    std::vector<std::string> instrumentChanges;
    ProjectParams pcBefore{};
    bool newProject = false;
    int questions = 0;

protected:
    void Question(CSyncEngine& engine) override {
        const SyncView& view = engine.view();
        if (prefer_ != Prefer::Ask) {
            ++questions;
            const bool pc = prefer_ == Prefer::Pc;
            // Each difference for the chosen side: the general question's button acts for all.
            const SyncButton all = pc ? ButtonPCAll : ButtonInstrumentAll;
            engine.Press(view.buttonShown[all] ? all : pc ? ButtonPC : ButtonInstrument);
            return;
        }
        if (!shown_) {
            shown_ = true;
            ++questions;
            std::printf("\n%s\n", questionText(view.text).c_str());
            int number = 0;
            choices_.clear();
            for (int b = 0; b < kSyncButtons; ++b) {
                if (!view.buttonShown[b]) continue;
                choices_.push_back(SyncButton(b));
                std::printf("  %d) %s\n", ++number, std::string(SyncButtonCaption(SyncButton(b))).c_str());
            }
            std::printf("  0) Cancel\nChoice: ");
            std::fflush(stdout);
        }
        std::string line;
        switch (input_.Take(line, 0)) {
            case InputLines::Nothing: return;  // asked again at the next tick
            case InputLines::End:
                engine.Cancel();
                return;
            case InputLines::Line: break;
        }
        long choice = -1;
        if (parseCLong(line, choice) != line.size() || line.empty() || choice < 0 || choice > long(choices_.size())) {
            std::printf("Choose 0 to %zu: ", choices_.size());
            std::fflush(stdout);
            return;
        }
        shown_ = false;
        if (choice == 0) engine.Cancel();
        else engine.Press(choices_[std::size_t(choice - 1)]);
    }

private:
    Prefer prefer_;
    InputLines& input_;
    bool shown_ = false;
    std::vector<SyncButton> choices_;
};

template <std::size_t N> std::string utf8(const char (&field)[N]) { return cp1252ToUtf8(fieldText(field)); }

std::string timeText(const RecordTime& t) {
    return cformat("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// What the PC's project and databases took from the instrument.
std::vector<std::string> pcChanges(const TerminalSurface& run, const CProjectDoc& doc, const std::vector<SensorDef>& sensorsBefore,
                                   const CSensorsDb& sensors, const std::vector<ChamberDef>& chambersBefore,
                                   const CChambersDb& chambers) {
    std::vector<std::string> out;
    const ProjectParams& a = run.pcBefore;
    const ProjectParams& b = doc.params;
    if (run.newProject) out.push_back("new project \"" + doc.projectName() + "\"");
    if (std::memcmp(&a.configTime, &b.configTime, sizeof a.configTime) != 0)
        out.push_back("configuration time " + timeText(b.configTime));
    if (a.exactTime != b.exactTime) out.push_back(std::string("exact time ") + (b.exactTime ? "on" : "off"));
    if (a.interval != b.interval) out.push_back("interval " + intervalText(int(b.interval)));
    for (int c = 0; c < kChambers; ++c) {
        if (std::strncmp(a.chamberType[c], b.chamberType[c], sizeof a.chamberType[c]) != 0)
            out.push_back(cformat("chamber %d: \"", c + 1) + utf8(b.chamberType[c]) + "\"");
        if (a.cover[c] != b.cover[c]) out.push_back(cformat("chamber %d: cover %.2f", c + 1, double(b.cover[c])));
        if (a.ltInput[c] != b.ltInput[c])
            out.push_back(cformat("chamber %d: LT-LC ", c + 1) +
                          (b.ltInput[c] < kUserInputs ? cformat("S%d", b.ltInput[c] + 1) : std::string("none")));
    }
    for (int s = 0; s < kSlots; ++s)
        if (std::strncmp(a.slotId[s], b.slotId[s], sizeof a.slotId[s]) != 0)
            out.push_back(cformat("slot %d: \"", s + 1) + utf8(b.slotId[s]) + "\"");
    for (const SensorDef& now : sensors.Sensors()) {
        const SensorDef* old = nullptr;
        for (const SensorDef& s : sensorsBefore)
            if (std::strncmp(s.id, now.id, sizeof s.id) == 0) old = &s;
        if (old == nullptr) out.push_back("sensors database: added \"" + utf8(now.id) + "\"");
        else if (std::memcmp(old, &now, sizeof now) != 0) out.push_back("sensors database: replaced \"" + utf8(now.id) + "\"");
    }
    for (const ChamberDef& now : chambers.Chambers()) {
        const ChamberDef* old = nullptr;
        for (const ChamberDef& c : chambersBefore)
            if (std::strncmp(c.name, now.name, sizeof c.name) == 0) old = &c;
        if (old == nullptr) out.push_back("chambers database: added \"" + utf8(now.name) + "\"");
        else if (std::memcmp(old, &now, sizeof now) != 0) out.push_back("chambers database: replaced \"" + utf8(now.name) + "\"");
    }
    return out;
}

int runSync(Workspace& workspace, const SyncOptions& options) {
    Prefer prefer = Prefer::Ask;
    if (options.prefer == "pc") prefer = Prefer::Pc;
    else if (options.prefer == "instrument") prefer = Prefer::Instrument;
    else if (options.prefer != "ask") return fail("--prefer must be pc, instrument or ask", 2);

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
    InstrumentSession session(doc, device, lineTrace());
    const ConnectResult connected = session.Connect(connectOptions(options.instrument, device));
    if (connected.failed == ConnectStep::Open) return fail("cannot open " + device + ": " + openFailureText(connected.openError));
    if (!connected.connected) return fail(noAnswerText(device, connected));
    // Identification as the polling loop does it: another kind of instrument ends the run, a newer
    // firmware is a warning.
    const Result<Identification> identified = session.Identify();
    if (!identified) return fail(identified.problem());
    for (const Problem& finding : identified->findings()) {
        if (finding.severity == Severity::Error) return fail(finding);
        ShowProblem(messages, finding);
    }

    const std::vector<SensorDef> sensorsBefore = sensors.Sensors();
    const std::vector<ChamberDef> chambersBefore = chambers.Chambers();
    TerminalSurface surface(prefer, input, options.stepMs);
    SyncContext context = session.Context(sensors, chambers, messages);
    const SyncResult synchronized = SynchronizeProject(context, surface);
    if (!synchronized) {
        if (synchronized.problem) return fail(*synchronized.problem);
        if (messages.asked) return 1;
        if (surface.outcome == OutcomeCancelled) return fail("cancelled; nothing was saved on the PC");
        if (surface.outcome == OutcomeOffline) return fail("the instrument went offline; nothing was saved on the PC");
        return fail("the synchronization failed; nothing was saved on the PC");
    }

    std::printf("Synchronized \"%s\" with the instrument on %s", shownText(doc.projectName()).c_str(), device.c_str());
    std::printf(surface.questions ? " (%d difference%s answered)\n" : "\n", surface.questions,
                surface.questions == 1 ? "" : "s");
    const auto pc = pcChanges(surface, doc, sensorsBefore, sensors, chambersBefore, chambers);
    for (const auto& change : surface.instrumentChanges) std::printf("VRX-30C: %s\n", shownText(change).c_str());
    for (const auto& change : pc) std::printf("PC: %s\n", shownText(change).c_str());
    if (surface.instrumentChanges.empty() && pc.empty()) std::printf("Nothing changed on either side.\n");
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
}

}  // namespace vrx::cli
