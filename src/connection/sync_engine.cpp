/*
 * Reconciles a PC project with an instrument item by item, or downloads records, as a state
 * machine driven by a timer. Open() sets the step count and time budget from the document's
 * pollState and has to run before the first Tick(). A tick performs at most one step of the
 * current phase; the parameter phase hands over to chambers, and those to slots, by changing
 * pollState and setting step back to 0. A step that finds a difference calls Ask(), which parks
 * the engine until a button handler stores an answer, and the next tick reads it through
 * deviceSide() and pcSide(). workParams starts as a copy of the project's parameters and takes in
 * what is read from the instrument.
 */
#include "connection/sync_engine.h"

#include <cstring>
#include <filesystem>
#include <optional>

#include "connection/calendar.h"
#include "connection/connection_writer.h"
#include "connection/poll_state.h"
#include "connection/project_sensors.h"
#include "connection/sync_engine_texts.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "project/value_texts.h"

namespace vrx {
namespace {

constexpr std::string_view kSyncCaption = "Syncronization";
constexpr int kFullSteps = 31;  // 4 parameters, 4 chambers, 23 slots
constexpr int kParamsSteps = 4;
constexpr int kChamberSteps = 4;
constexpr int kSlotSteps = 23;
// Time budget per step: a full run of 31 steps may last 31 * 4 = 124 s, counted from Open() and
// including the time a question waits for its answer.
constexpr int kSecondsPerStep = 4;
// Receive attempts before a tick treats a line as missing; RecordStep() also adds it as slack when
// it reads away the rest of a bad batch.
constexpr int kRecordLineTries = 3;

// Folds only the ASCII letters A to Z, so bytes of accented letters must match exactly. The
// lengths are compared first, which keeps b[i] within range in the loop.
bool equalNoCase(const char* a, const std::string& b) {
    std::size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

namespace sync_texts {

// Replaces placeholders from left to right. %s and %d are treated alike because the arguments are
// already text: "Exact time %s" with "on" gives "Exact time on". Inserted text is not scanned
// again, so an argument may itself contain a percent sign.
std::string Fill(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const char following = i + 1 < format.size() ? format[i + 1] : '\0';
        if (c == '%' && (following == 's' || following == 'd')) {
            // A placeholder without an argument left disappears from the output; surplus arguments
            // are ignored.
            if (next != args.end()) out += *next++;
            ++i;
        } else if (c == '%' && following == '%') {
            out += '%';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Question(int id, std::initializer_list<std::string_view> args) { return Fill(LoadText(id), args); }

}  // namespace sync_texts

std::string_view SyncButtonCaption(SyncButton button) {
    switch (button) {
        case ButtonViewDetails: return "View details";
        case ButtonInstrument: return "VRX-30C";
        case ButtonPC: return "PC";
        case ButtonInstrumentAll: return "VRX-30C to all changes";
        case ButtonPCAll: return "PC to all changes";
        // The enumerator is the number of buttons, not a button, and falls through to the empty
        // caption.
        case kSyncButtons: break;
    }
    return {};
}

CSyncEngine::CSyncEngine(SyncContext& context) : ctx_(context) { view_.caption = std::string(kSyncCaption); }

bool CSyncEngine::recordsMode() const {
    return ctx_.document.connection().pollState == DownloadManual || ctx_.document.connection().pollState == DownloadAuto;
}

void CSyncEngine::Open() {
    startTick = ctx_.clock.TickMs();
    // Two copies with different lives: workParams is changed by the steps, while pcParamsBefore
    // stays as it is here unless the instrument's project is opened.
    workParams = ctx_.document.params;
    pcParamsBefore = ctx_.document.params;
    // A pending transfer answers the questions of the phase chosen below for the PC in advance, by
    // setting that phase's "all" flag.
    const int transfer = ctx_.document.connection().transferPending ? 1 : 0;
    switch (ctx_.document.connection().pollState) {
        case SyncChambers:
            stepCount = kChamberSteps;
            pcToAllChambers = transfer;
            break;
        case SyncSensors:
            stepCount = kSlotSteps;
            pcToAllSensors = transfer;
            break;
        case DownloadManual:
        case DownloadAuto:
            view_.caption = std::string(LoadText(text_id::kRecordsDownloading));
            stepCount = ctx_.document.connection().recordsWaiting;
            // Every line is read twice when confirming: the progress and the time budget count both.
            if (ctx_.batch && ctx_.batch->confirming()) stepCount *= 2;
            break;
        default:
            // Every other poll state starts the full run. The transfer flag is set for the
            // parameters alone, since ParamsStep() and ChamberStep() pass it on to the phases that
            // follow.
            stepCount = kFullSteps;
            pcToAllParams = transfer;
            break;
    }
    view_.progressRange = stepCount;
    view_.progressPosition = 0;
    // Brings the view into its progress state with no buttons and no answer; firstQuestion is
    // untouched, so the first difference still gets the general question.
    ShowChoice(0);
    ReportProgress();
}

void CSyncEngine::Tick() {
    RunTick();
    if (!ended_) ReportProgress();
}

void CSyncEngine::RunTick() {
    if (ended_) return;
    // A device that went away answers no more: the dialog ends at once, not at the time budget's end.
    if (ctx_.link.deviceGone()) return End(OutcomeOffline);
    const std::uint64_t now = ctx_.clock.TickMs();
    // The distance is taken in either direction: if the clock was set back, an unsigned
    // subtraction would wrap to a huge value and end the run at once.
    const std::uint64_t elapsed = now >= startTick ? now - startTick : startTick - now;
    // The budget is tested before the waiting answer, so an unanswered question also ends with
    // OutcomeFailed when time is up. A negative step count becomes 0, as its conversion to
    // unsigned would otherwise give a nearly endless budget.
    if (elapsed / 1000 >= std::uint64_t(kSecondsPerStep) * std::uint64_t(stepCount < 0 ? 0 : stepCount)) {
        End(OutcomeFailed);
        return;
    }
    // No step may run while a question is open, since the step would read or ask again before the
    // user has decided.
    if (answer == AnswerSpecific || answer == AnswerGeneral) {
        // Keeps a radio link and the instrument's connection alive.
        if (ctx_.link.RadioWake().gone()) End(OutcomeOffline);
        return;
    }
    // One tick is spent per count, without talking to the instrument. The time budget goes on
    // running meanwhile.
    if (holdTicks > 0) {
        --holdTicks;
        return;
    }
    switch (ctx_.document.connection().pollState) {
        case SyncChambers: ChamberStep(); break;
        case SyncSensors: SlotStep(); break;
        case DownloadManual:
        case DownloadAuto: RecordStep(); break;
        default: ParamsStep(); break;
    }
    // An answer holds for one step only; without this reset, "PC" for one item would also decide
    // the next. Answers for all items survive in the phase's flags. A question just asked by the
    // step must stay, hence the condition.
    if (answer != AnswerSpecific && answer != AnswerGeneral) answer = AnswerNone;
}

StepProgress CSyncEngine::progress() const {
    const CProjectDoc& doc = ctx_.document;
    StepProgress p;
    p.total = stepCount;
    if (recordsMode()) {
        p.kind = StepProgress::Downloading;
        p.done = step;
        if (ctx_.batch && ctx_.batch->fromStart()) {
            // Read in passes (confirmed, or asked for again from the start): the records home so far.
            p.done = ctx_.batch->added() + ctx_.batch->held();
            p.total = ctx_.batch->firstCount();
        }
        if (!doc.records.empty()) p.name = timeText(doc.lastTime, false);
        return p;
    }
    p.kind = StepProgress::Synchronizing;
    p.waiting = holdTicks > 0;
    const int phase = doc.connection().pollState;
    // A full synchronization counts its items through all three phases.
    const bool full = stepCount == kFullSteps;
    if (phase == SyncChambers) {
        // In a full run the finished phases are added: at chamber step 1 the count is 1 + 4 = 5 of
        // 31. Records mode has returned above, so a download of 31 records is not mistaken for a
        // full run.
        p.done = step + (full ? kParamsSteps : 0);
        p.name = cformat("leaf chamber %d", step + 1);
        // The range check protects the array, because step can equal the number of items right
        // after the last one.
        if (step < kChambers && workParams.chamberType[step][0] != '\0')
            p.name += " \"" + cp1252ToUtf8(fieldText(workParams.chamberType[step])) + "\"";
    } else if (phase == SyncSensors) {
        p.done = step + (full ? kParamsSteps + kChamberSteps : 0);
        p.name = cformat("input S%d", step + 1);
        if (step < kSlots && workParams.slotId[step][0] != '\0')
            p.name += " \"" + cp1252ToUtf8(fieldText(workParams.slotId[step])) + "\"";
    } else {
        static constexpr const char* kItems[kParamsSteps] = {"project name", "configuration time", "exact-time option",
                                                              "measurement interval"};
        p.done = step;
        if (step >= 0 && step < kParamsSteps) p.name = kItems[step];
    }
    return p;
}

void CSyncEngine::ReportProgress() {
    if (ctx_.frame == nullptr) return;
    StepProgress now = progress();
    // The frame hears of a state once; ticks that change nothing, such as those of a waiting
    // question, stay silent.
    if (reported_ && *reported_ == now) return;
    reported_ = now;
    ctx_.frame->ShowStepProgress(now);
}

void CSyncEngine::End(int result) {
    outcome = result;
    ended_ = true;
}

void CSyncEngine::Cancel() { ended_ = true; }

void CSyncEngine::Advance() {
    ++step;
    // Position on the bar of a full run: slot step 23 gives 23 + 4 + 4 = 31, and 31 % 32 leaves
    // 31, the end of the range. The modulo keeps the value between 0 and stepCount.
    int position = step;
    if (ctx_.document.connection().pollState == SyncChambers) position = step + kParamsSteps;
    if (ctx_.document.connection().pollState == SyncSensors) position = step + kParamsSteps + kChamberSteps;
    view_.progressPosition = position % (stepCount + 1);
}

// ---- question and answer ----

void CSyncEngine::Ask(std::string text, int mask) {
    // Counted here and not in ShowChoice(), which runs a second time for the same difference when
    // its details are opened.
    if (mask != 0) ++differences_;
    view_.text = std::move(text);
    ShowChoice(mask);
}

// Sets both the answer state and the visible controls. Mask 0 closes a question and shows the
// progress again; MaskDetails brings back the saved one. For a first question with mask 6,
// buttonMask becomes 6 and the general text is shown; a later call with mask 1 leaves buttonMask
// at 6, so the instrument and PC buttons appear with the saved text.
void CSyncEngine::ShowChoice(int mask) {
    answer = mask != 0 ? AnswerSpecific : AnswerNone;
    // Has to be stored before the general question takes over the view, as the details need these
    // bits later.
    if ((mask & MaskDetails) == 0) buttonMask = mask;
    if (mask != 0 && firstQuestion) {
        // Happens once per engine. The specific text is put aside and a general question shown in
        // its place.
        answer = AnswerGeneral;
        firstQuestion = 0;
        questionText = view_.text;
        view_.text = FormatMessage(text_id::kSyncGeneral);
        view_.textShown = true;
        view_.progressShown = false;
        view_.buttonShown[ButtonViewDetails] = true;
        view_.buttonShown[ButtonInstrument] = true;
        view_.buttonShown[ButtonPC] = true;
        // The "all" buttons are not needed here: for the general question the two plain buttons
        // already act for all items.
        view_.buttonShown[ButtonInstrumentAll] = false;
        view_.buttonShown[ButtonPCAll] = false;
        return;
    }
    if (mask & MaskDetails) view_.text = questionText;
    // The progress bar and the question text exclude each other, and the button bits decide which
    // one shows.
    view_.progressShown = buttonMask == 0;
    view_.textShown = !view_.progressShown;
    view_.buttonShown[ButtonViewDetails] = false;
    view_.buttonShown[ButtonInstrument] = (buttonMask & MaskInstrument) != 0;
    view_.buttonShown[ButtonPC] = (buttonMask & MaskPC) != 0;
    view_.buttonShown[ButtonInstrumentAll] = (buttonMask & MaskInstrumentAll) != 0;
    view_.buttonShown[ButtonPCAll] = (buttonMask & MaskPCAll) != 0;
}

void CSyncEngine::Press(SyncButton button) {
    // The range test comes first because the button is used as an index into buttonShown.
    if (button < 0 || button >= kSyncButtons || !view_.buttonShown[button]) return;
    switch (button) {
        case ButtonViewDetails: OnViewDetails(); break;
        case ButtonInstrument: OnTakeInstrument(); break;
        case ButtonPC: OnTakePC(); break;
        case ButtonInstrumentAll: OnTakeInstrumentAll(); break;
        case ButtonPCAll: OnTakePCAll(); break;
        case kSyncButtons: break;
    }
}

// A button only answers a question that waits: a stray click between questions changes nothing.
void CSyncEngine::OnViewDetails() {
    if (answer != AnswerGeneral) return;
    ShowChoice(MaskDetails);
}

void CSyncEngine::OnTakeInstrument() {
    // Answering the general question means deciding for everything, so it is passed on to the
    // "all" handler.
    if (answer == AnswerGeneral) return OnTakeInstrumentAll();
    if (answer != AnswerSpecific) return;
    // ShowChoice(0) resets the answer to AnswerNone, so the new answer must be stored after this
    // call. The other handlers keep the same order.
    ShowChoice(0);
    answer = AnswerInstrument;
    projectChanged = 1;
}

void CSyncEngine::OnTakePC() {
    if (answer == AnswerGeneral) return OnTakePCAll();
    if (answer != AnswerSpecific) return;
    ShowChoice(0);
    answer = AnswerPC;
    SwitchToManual();
}

void CSyncEngine::OnTakeInstrumentAll() {
    if (answer != AnswerSpecific && answer != AnswerGeneral) return;
    ShowChoice(0);
    answer = AnswerInstrumentAll;
    // Sets the flag of the current phase only; it reaches later phases when a phase ends and
    // copies its flags.
    deviceToAll() = 1;
    projectChanged = 1;
}

void CSyncEngine::OnTakePCAll() {
    if (answer != AnswerSpecific && answer != AnswerGeneral) return;
    ShowChoice(0);
    answer = AnswerPCAll;
    SwitchToManual();
    pcToAll() = 1;
}

// The instrument is not to measure while the PC's project is written into it; the runner
// restarts it at the end.
void CSyncEngine::SwitchToManual() {
    // Acts once: after the switch currentMode is no longer ModeStart, and further PC answers send
    // no more mode commands.
    if (initialMode == ModeStart && currentMode == ModeStart) {
        currentMode = ModeManual;
        ctx_.commands.SetMode(ModeManual);
    }
}

// Returns a reference because callers both read and set the flag. The poll state chooses it, so it
// must be fetched again after a change of phase.
int& CSyncEngine::pcToAll() {
    if (ctx_.document.connection().pollState == SyncChambers) return pcToAllChambers;
    if (ctx_.document.connection().pollState == SyncSensors) return pcToAllSensors;
    return pcToAllParams;
}

int& CSyncEngine::deviceToAll() {
    if (ctx_.document.connection().pollState == SyncChambers) return deviceToAllChambers;
    if (ctx_.document.connection().pollState == SyncSensors) return deviceToAllSensors;
    return deviceToAllParams;
}

bool CSyncEngine::deviceSide() const {
    // The cast is needed only because deviceToAll() hands out a writable reference; nothing is
    // changed here.
    return const_cast<CSyncEngine*>(this)->deviceToAll() || answer == AnswerInstrument ||
           answer == AnswerInstrumentAll;
}

bool CSyncEngine::pcSide() const {
    return const_cast<CSyncEngine*>(this)->pcToAll() || answer == AnswerPC || answer == AnswerPCAll;
}

// ---- phase 2: project parameters ----

void CSyncEngine::ParamsStep() {
    if (!ctx_.document.connection().online) return End(OutcomeOffline);
    switch (step) {
        case 0: NameStep(); break;
        case 1: ConfigTimeStep(); break;
        case 2: ExactTimeStep(); break;
        case 3: IntervalStep(); break;
        default: break;
    }
    // Hands over to the chambers: the next tick sees the new poll state and goes to ChamberStep().
    // The "all" flags are copied so that the user is not asked again in the next phase.
    if (!ended_ && step >= kParamsSteps) {
        ConnectionWriter(ctx_.document)->pollState = SyncChambers;
        step = 0;
        deviceToAllChambers = deviceToAllParams;
        pcToAllChambers = pcToAllParams;
    }
}

void CSyncEngine::NameStep() {
    CProjectDoc& doc = ctx_.document;
    if (answer == AnswerNone) {
        // A failed read leaves step unchanged, so the next tick tries again until the time budget
        // is used up.
        if (!ctx_.commands.GetProjectId(deviceProjectId)) return;
        if (pcSide()) return WriteName();
        if (doc.hasProject()) {
            if (deviceProjectId[0] == '\0') {
                pcToAllParams = 1;  // an empty instrument takes the PC's project; the next tick writes
            } else if (equalNoCase(deviceProjectId, doc.projectName())) {
                Advance();
            } else {
                Ask(sync_texts::Question(text_id::kSyncProjectNames, {deviceProjectId, doc.projectName()}), kMaskName);
                nameAsked = 1;
            }
            return;
        }
        // With no project on the PC there is nothing to compare: an instrument without a name ends
        // the run, and a named one has its project opened without a question.
        if (deviceProjectId[0] == '\0') return End(OutcomeNoProject);
        return OpenInstrumentProject();
    }
    if (nameAsked && (answer == AnswerInstrument || answer == AnswerInstrumentAll)) return OpenInstrumentProject();
    if (pcSide()) return WriteName();
    Advance();
}

// A new name also clears the instrument's sensor assignments; the slots phase writes them again.
void CSyncEngine::WriteName() {
    const std::string name = ctx_.document.projectName();
    // This comparison is exact, unlike the one in NameStep(): when the PC's side is taken, a name
    // that differs only in case is written.
    if (name == deviceProjectId) return Advance();
    ctx_.commands.ClearSensors();
    // After a failure step has not moved, so the name step runs again at the next tick, clearing
    // the assignments again if it gets here.
    if (!ctx_.commands.SetProjectId()) return;
    Noted("project name \"" + name + "\" (sensor assignments cleared)");
    Advance();
}

void CSyncEngine::OpenInstrumentProject() {
    CProjectDoc& doc = ctx_.document;
    // The name becomes a file name in the data folder: one that would lead anywhere else is refused.
    const std::optional<std::string> file = CProjectDoc::projectPath(doc.folder(), deviceProjectId);
    if (!file) {
        refusal = Problem(text_id::kUnsafeInstrumentProjectName, Severity::Error, {cp1252ToUtf8(deviceProjectId)});
        return End(OutcomeFailed);
    }
    const std::string& path = *file;
    std::error_code error;
    const bool onFile = std::filesystem::exists(path, error);
    doc.reset();
    // A missing file is given the code FileCannotOpen without an attempt to load, which leads to
    // the branch for a new project below.
    const int loaded = onFile ? doc.load(path) : int(FileCannotOpen);
    if (loaded == FileOk) {
        CheckProjectSensors(doc.params, ctx_.sensors, ctx_.prompts);
    } else if (onFile) {
        // A project file that is there but cannot be read is never replaced by a new project.
        refusal = CProjectDoc::fileProblem(loaded, path);
        fileFailed = true;
        return End(OutcomeFailed);
    } else {
        doc.reset();
        doc.setPath(path);
        deviceToAllParams = 1;  // a new project named after the instrument's receives everything from it
        newProject = true;
    }
    // The document now holds another project, so both copies must be taken again; the following
    // steps would otherwise compare with the old one.
    workParams = doc.params;
    pcParamsBefore = doc.params;
    Advance();
}

void CSyncEngine::ConfigTimeStep() {
    // When the PC's side is taken, the instrument's time has no say and must not end the run
    // early.
    if (pcSide()) return Advance();
    RecordTime read{};
    if (!ctx_.commands.GetConfigTime(read)) return Advance();  // a failed read lets the step finish
    // Equal times end the whole run, including chambers and slots, unless the instrument's side
    // was chosen for everything.
    if (!deviceSide() && std::memcmp(&read, &workParams.configTime, sizeof read) == 0) {
        // The instrument's configuration has not changed since it was last synchronized with this project.
        return End(OutcomeSuccess);
    }
    workParams.configTime = read;
    projectChanged = 1;
    Advance();
}

void CSyncEngine::ExactTimeStep() {
    const ProjectParams& pc = ctx_.document.params;
    auto onOff = [](std::uint32_t exact) { return sync_texts::Fill("Exact time %s", {exact ? "on" : "off"}); };
    if (answer == AnswerNone && !pcSide()) {
        if (!ctx_.commands.GetExactTime(workParams)) return;
        if (deviceSide() || pc.exactTime == workParams.exactTime) return Advance();
        return Ask(sync_texts::Question(text_id::kSyncParameters, {onOff(workParams.exactTime), onOff(pc.exactTime)}), kMaskAll);
    }
    if (pcSide()) {
        // Drops what was read from the instrument, so that the command is built from the project's
        // own values.
        workParams = pc;
        if (!ctx_.commands.SetExactTime(workParams)) return;
        Noted(onOff(workParams.exactTime));
        return Advance();
    }
    Advance();  // the instrument's value is in workParams already
}

void CSyncEngine::IntervalStep() {
    const ProjectParams& pc = ctx_.document.params;
    auto text = [](std::uint32_t seconds) {
        return sync_texts::Fill("Measurement time interval = %s", {intervalText(int(seconds))});
    };
    if (answer == AnswerNone && !pcSide()) {
        // Read over the working copy's interval: a reply without it keeps the PC's.
        int first = 0, interval = int(workParams.interval);
        if (!ctx_.commands.GetPeriod(0, first, interval)) return;
        workParams.interval = std::uint32_t(interval);
        // A first value other than 0 counts as a difference even if the intervals agree; the PC's
        // side writes the period with 0 in that place.
        if (deviceSide() || (first == 0 && workParams.interval == pc.interval)) return Advance();
        return Ask(sync_texts::Question(text_id::kSyncParameters, {text(workParams.interval), text(pc.interval)}), kMaskAll);
    }
    if (pcSide()) {
        workParams = pc;
        if (!ctx_.commands.SetPeriod(workParams, 0)) return;
        Noted(text(workParams.interval));
        return Advance();
    }
    Advance();
}

// ---- records mode ----

RecordFetch& CSyncEngine::batch() {
    // The caller's batch has priority. The engine's own one is built on first use and then kept,
    // so its state lasts over the ticks.
    if (ctx_.batch) return *ctx_.batch;
    if (!ownBatch_) {
        const CProjectDoc& doc = ctx_.document;
        CalendarTime from{};
        // Starts one second after the newest record, so that this record is not requested again.
        // Without a plausible last time the default value is used.
        if (PlausibleTime(doc.lastTime)) from = NextSecond(doc.lastTime);
        ownBatch_.emplace(from, false, false);
        ownBatch_->StartPass(doc.connection().recordsWaiting);
    }
    return *ownBatch_;
}

void CSyncEngine::RecordStep() {
    CProjectDoc& doc = ctx_.document;
    char line[kReplyBufferSize];
    bool got = false;
    for (int i = 0; i < kRecordLineTries && !got; ++i) {
        // Cleared before each attempt, so that text found afterwards was received by this call.
        // Text counts as a line even if RecvPacket() reports failure.
        line[0] = '\0';
        got = ctx_.link.RecvPacket(line) || line[0] != '\0';
    }
    if (batch().fromStart()) return PassStep(got, line);
    const char* record = got ? std::strstr(line, "RECORD;") : nullptr;
    if (record != nullptr) {
        const RecordLine taken = batch().Take(doc, record + std::strlen("RECORD;"));
        if (taken == RecordLine::Added || taken == RecordLine::Held) {
            Advance();
            // Held lines advance the step as well as added ones, so the download ends when all
            // announced lines were taken.
            if (step >= stepCount) End(OutcomeSuccess);
            return;
        }
        if (taken == RecordLine::FileFailed) {
            // Not on disk: the download stops, so that the record is not taken for stored.
            refusal = CProjectDoc::fileProblem(batch().last().file, doc.path());
            fileFailed = true;
            return End(OutcomeFailed);
        }
    } else {
        batch().Missed();
    }
    // The rest of the batch may still be on its way; read as the replies below, its lines would be
    // taken for counts and the records after the bad one never asked for again.
    for (int i = 0; i < stepCount + kRecordLineTries; ++i) {
        line[0] = '\0';
        if (!ctx_.link.RecvPacket(line) && line[0] == '\0') break;
    }
    ctx_.commands.CheckRecords();
    CalendarTime from{};
    if (PlausibleTime(doc.lastTime)) from = NextSecond(doc.lastTime);
    // The count starts at -1 so that only a real 0 in the reply, meaning no records are left, ends
    // the download as a success.
    int count = -1;
    if (ctx_.commands.RequestRecordsFrom(count, from) && count == 0) End(OutcomeSuccess);
}

// A batch read in passes from its start: every line of a pass is taken in turn, also one that is no
// record (the rest of the pass is on its way all the same); a pass ends when it had all its lines
// or the line fell silent.
void CSyncEngine::PassStep(bool got, const char* line) {
    RecordFetch& b = batch();
    // Silence ends the pass early; EndOfPass() then decides whether the records are to be asked
    // for again.
    if (!got) {
        b.Missed();
        return EndOfPass();
    }
    if (const char* record = std::strstr(line, "RECORD;")) {
        if (b.Take(ctx_.document, record + std::strlen("RECORD;")) == RecordLine::FileFailed) {
            refusal = CProjectDoc::fileProblem(b.last().file, ctx_.document.path());
            fileFailed = true;
            return End(OutcomeFailed);
        }
    } else {
        // The line is still handed to the batch, because a pass is complete by its number of
        // lines, not of records.
        b.TakeOther();
    }
    Advance();
    if (b.passComplete()) EndOfPass();
}

void CSyncEngine::EndOfPass() {
    RecordFetch& b = batch();
    // The batch itself judges whether it has what it needs; each further pass starts from its own
    // starting time, not from the last stored record.
    if (!b.NeedsAnotherPass()) return End(OutcomeSuccess);
    ctx_.commands.CheckRecords();
    int count = -1;
    // A request that fails is made again at the next tick, which finds no line.
    if (!ctx_.commands.RequestRecordsFrom(count, b.from())) return;
    if (count <= 0) return End(OutcomeSuccess);
    b.StartPass(count);
}

}  // namespace vrx
