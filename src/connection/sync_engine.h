#pragma once
// The synchronization dialog without its window: every member and rule of CSyncDlg except the
// drawing. A choice surface (the Qt dialog, vrxtool sync, a test) opens it, calls Tick() every
// 300 ms until finished(), shows what view() holds and presses the buttons the user chose.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/device_commands.h"
#include "connection/frame_services.h"
#include "connection/step_progress.h"
#include "connection/record_fetch.h"
#include "link/transport.h"
#include "platform/clock.h"
#include "platform/problem.h"
#include "platform/prompts.h"
#include "project/document.h"
#include "records/records.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"

namespace vrx {

// What the synchronization works on; the polling loop (or vrxtool) builds it.
struct SyncContext {
    CPacketLink& link;
    CDeviceCommands& commands;
    CProjectDoc& document;
    CSensorsDb& sensors;
    CChambersDb& chambers;
    Clock& clock;
    Prompts& prompts;
    // Told what the synchronization or the download is doing (StepProgress); may be null.
    FrameServices* frame = nullptr;
    // Records mode: the batch the caller asked for (its first pass started). None: the newest
    // records, asked for after the project's last one, each stored as it comes.
    RecordFetch* batch = nullptr;
};

// How the dialog ended (outcome).
enum SyncOutcome : int {
    OutcomeFailed = 0,     // the time budget ran out, or the synchronization was refused
    OutcomeOffline = 1,    // the instrument is no longer online
    OutcomeCancelled = 2,  // the initial value, left by Cancel
    OutcomeSuccess = 3,
    OutcomeNoProject = 4,  // neither side has a project
};

// The state of question and answer (answer).
enum SyncAnswer : int {
    AnswerNone = 0,
    AnswerSpecific = 1,      // a specific question waits
    AnswerGeneral = 2,       // the general question 10123 waits
    AnswerInstrument = 3,    // for this item
    AnswerPC = 4,
    AnswerInstrumentAll = 5,  // for all remaining items
    AnswerPCAll = 6,
};

// Bits of a question's button mask; bit 0 asks for the saved specific question.
enum SyncMaskBits : int { MaskDetails = 1, MaskInstrument = 2, MaskPC = 4, MaskInstrumentAll = 8, MaskPCAll = 16 };
inline constexpr int kMaskAll = MaskInstrument | MaskPC | MaskInstrumentAll | MaskPCAll;   // 30
inline constexpr int kMaskName = MaskInstrument | MaskPC;                                   // 6

// The answer buttons (controls 1054, 1050, 1051, 1052, 1053).
enum SyncButton : int {
    ButtonViewDetails = 0,
    ButtonInstrument,
    ButtonPC,
    ButtonInstrumentAll,
    ButtonPCAll,
    kSyncButtons,
};
std::string_view SyncButtonCaption(SyncButton button);
inline constexpr std::string_view kCancelCaption = "&Cancel";

// What the dialog shows now.
struct SyncView {
    std::string caption;
    std::string text;  // text 1046
    bool textShown = false;
    bool progressShown = true;
    int progressPosition = 0;
    int progressRange = 0;
    bool buttonShown[kSyncButtons] = {};
};

class CSyncEngine {
public:
    explicit CSyncEngine(SyncContext& context);
    CSyncEngine(const CSyncEngine&) = delete;
    CSyncEngine& operator=(const CSyncEngine&) = delete;

    void Open();  // opening the dialog
    void Tick();  // one 300 ms tick
    bool finished() const { return ended_; }

    void OnViewDetails();
    void OnTakeInstrument();
    void OnTakePC();
    void OnTakeInstrumentAll();
    void OnTakePCAll();
    void Press(SyncButton button);  // the handler of a shown button; a hidden one does nothing
    void Cancel();                  // the dialog ends, outcome unchanged

    const SyncView& view() const { return view_; }
    bool recordsMode() const;
    // What the dialog is doing now: the item under way of the synchronization, or the record of a
    // download; the frame is told of each change after the opening and after every tick.
    StepProgress progress() const;
    // What was written to the instrument, one line per item, for a report of the changes.
    const std::vector<std::string>& instrumentChanges() const { return instrumentChanges_; }
    // The differences put to the user (each once, whatever "View details" showed of it).
    int differences() const { return differences_; }
    // Why the synchronization was refused, for the caller to show (none: not refused), and whether
    // it was a file of the PC that could not be read or written.
    std::optional<Problem> refusal;
    bool fileFailed = false;
    // The PC's project parameters as the comparison began with them (after the instrument's project
    // was opened), and whether that project is new, named after the instrument's.
    ProjectParams pcParamsBefore{};
    bool newProject = false;

    // ---- the members of the dialog ----
    std::uint64_t startTick = 0;
    int outcome = OutcomeCancelled;
    int initialMode = ModeManual;
    int currentMode = ModeManual;
    int holdTicks = 0;
    char deviceProjectId[32] = {};
    int nameAsked = 0;
    ProjectParams workParams{};
    SensorDef sensorBuffer{};
    ChamberDef chamberBuffer{};
    int step = 0;
    int answer = AnswerNone;
    int firstQuestion = 1;
    int pcToAllParams = 0, deviceToAllParams = 0, projectChanged = 0;
    int pcToAllChambers = 0, deviceToAllChambers = 0, chambersChanged = 0;
    int pcToAllSensors = 0, deviceToAllSensors = 0, sensorsChanged = 0;
    int buttonMask = 0;
    std::string questionText;
    int stepCount = 0;

private:
    void RunTick();
    void ReportProgress();
    void ShowChoice(int mask);
    void Ask(std::string text, int mask);  // puts the question into text 1046, then ShowChoice
    void End(int result);                  // outcome, then the dialog ends
    void Advance();
    void SwitchToManual();
    int& pcToAll();
    int& deviceToAll();
    bool deviceSide() const;
    bool pcSide() const;
    void Noted(std::string change) { instrumentChanges_.push_back(std::move(change)); }

    void ParamsStep();
    void NameStep();
    void WriteName();
    void OpenInstrumentProject();
    void ConfigTimeStep();
    void ExactTimeStep();
    void IntervalStep();
    void ChamberStep();
    void SlotStep();
    void RecordStep();
    void PassStep(bool got, const char* line);
    void EndOfPass();
    RecordFetch& batch();

    SyncContext& ctx_;
    SyncView view_;
    bool ended_ = false;
    std::vector<std::string> instrumentChanges_;
    std::optional<RecordFetch> ownBatch_;
    int differences_ = 0;
    std::optional<StepProgress> reported_;
};

}  // namespace vrx
