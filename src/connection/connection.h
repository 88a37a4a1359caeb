#pragma once
// The connection core that the main window owns: the polling loop that connects, identifies,
// synchronizes, downloads and watches the instrument one step per timer tick, and the device
// control commands. Window-free: the shell drives Tick from a timer at TimerPeriodMs(), hands the
// instrument's commands to Run (their enable and check rules are the command table's, in models/),
// and paints what the frame seam is told. vrxtool and the tests drive the same object headlessly.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/device_commands.h"
#include "connection/device_choice.h"
#include "connection/frame_services.h"
#include "connection/link_search.h"
#include "connection/record_fetch.h"
#include "connection/poll_state.h"
#include "connection/serial_devices.h"
#include "link/serial_device.h"
#include "link/transport.h"
#include "platform/command_ids.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "project/document.h"
#include "records/records.h"

namespace vrx {

class CSensorsDb;
class CChambersDb;
class ChoiceSurface;
class Settings;

// The control panel's buttons (PanelAction).
enum PanelKind : int { PanelNextChamber = 0, PanelOpenClose = 1, PanelPump = 2, PanelMode = 3 };

// Whether downloaded record lines are read twice and stored only when both reads agree (settings
// Connect/ConfirmRecords): never, always, or (the default) over a radio link and on a line that
// has shown itself noisy.
enum class RecordConfirmation : int { Off = 0, On = 1, Auto = 2 };

inline constexpr unsigned kPeriodMs = 1000;
inline constexpr unsigned kPumpWaitPeriodMs = 5000;

// What the core is handed by its owner, filled by name (designated initializers): the references
// are required, the rest may be left out. Dialogs are functions so that a command runs whole from
// Run(id); an empty function stands for a dialog the user cancelled.
struct ConnectionSeams {
    Clock& clock;
    Prompts& prompts;
    FrameServices& frame;
    SerialDevice& device;
    CSensorsDb& sensors;
    CChambersDb& chambers;
    const std::vector<NetDevice>& devices;  // the radio network list
    Settings* settings = nullptr;           // Port/PortNo and Port/Device: read at start, written by Link setup
    // The synchronization's question surface (the dialog in the shell, a policy in vrxtool).
    std::function<std::unique_ptr<ChoiceSurface>()> choiceSurface = {};
    // CDevicesDlg: opens on `choice` (the document's selection); true with OK and the result in it.
    std::function<bool(DeviceChoice& choice)> devicesDialog = {};
    // The project descriptor dialog on a copy of the parameters; true with OK.
    std::function<bool(ProjectParams& params)> descriptorDialog = {};
    // The sensors database dialog on a copy of the database's list (copied back whatever the outcome).
    std::function<void(std::vector<SensorDef>& sensors)> sensorsDialog = {};
    // Link setup ("VRX-30N settings") opening on the present choice; true with OK.
    std::function<bool(LinkSetupChoice& choice)> linkSetupDialog = {};
};

// Connect/ConfirmRecords: 0 Off, 1 On, anything else (and no key) Auto.
RecordConfirmation ReadRecordConfirmation(const Settings& settings);

class CConnection {
public:
    CConnection(CProjectDoc& document, ConnectionSeams seams);
    ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    // ---- the main window's members ----
    // Port/PortNo; COM number = portIndex + 1.
    int portIndex() const { return portIndex_; }
    // Port/Device: the device Link setup chose by name; empty: the index form.
    const std::string& devicePath() const { return devicePath_; }
    // Connect/PDownload.
    bool autoDownload() const { return autoDownload_; }
    void setAutoDownload(bool on) { autoDownload_ = on; }
    // Connect/ConfirmRecords, and whether the next batch of records is confirmed by it: On, or Auto
    // when the instrument is reached through the radio modem (a network name or radio address is
    // set) or a record line of this connection's line could not be read (it was cut, spoiled or
    // missing from its batch).
    RecordConfirmation recordConfirmation() const { return confirmation_; }
    void setRecordConfirmation(RecordConfirmation c) { confirmation_ = c; }
    bool ConfirmingRecords() const;

    // A tick or a command dialog runs: a tick that finds it set does nothing. Held for a scope by
    // whoever runs such a dialog (the About box, a command's dialog); may be held from any thread.
    bool busy() const { return busy_.load() > 0; }
    class BusyScope {
    public:
        explicit BusyScope(const CConnection& c) : busy_(c.busy_) { ++busy_; }
        ~BusyScope() { --busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        std::atomic<int>& busy_;
    };
    [[nodiscard]] BusyScope holdBusy() const { return BusyScope(*this); }

    // ---- the polling loop ----
    // One timer tick: at most one step of the state machine (the start-up choice is the shell's).
    void Tick();
    // Between two ticks: asks the device, without an exchange, whether it is still there, and ends
    // the connection at once when it went away (a view that polls nothing would not notice). Does
    // nothing while a tick or a command dialog runs, or the port is closed.
    void WatchDevice();
    // The last connection ended because its device went away (the user has been told); cleared
    // when the next connection is asked for.
    bool deviceLost() const { return deviceLost_; }
    // The period the timer should run at from now on.
    unsigned TimerPeriodMs() const { return periodMs_; }
    void SetPollState(int state);
    void RequestDownload(bool manual);
    // False when the user kept the connection (question 10117).
    bool DisconnectDevice(bool confirm);
    void ReportNoResponse();
    // The command set's GetData, then what the status line changed: the mode (SetDeviceMode without
    // sending) and the pump (the control panel).
    bool GetData(int full);
    // Message 10035 when a sensor of the project is missing from the sensors database.
    bool CheckProjectSensors();
    void UpdateOnlineIndicator();

    // ---- device control commands ----
    // Carries out command `id` as its menu item does (dialogs through the seams); false when `id` is
    // none of the connection's. Whether it may be given now is the command table's rule, which the
    // caller asks first.
    bool Run(int id);

    void ConnectDevice();
    void SetDeviceMode(int mode, bool send);
    void SelectDevice();
    void SynchronizeTime();
    void ZeroGa();
    void ToggleAutoDownload() { autoDownload_ = !autoDownload_; }
    void ToggleLogging();
    bool logging() const;
    // Link setup's OK: the port used from the next OpenLink; an open link is left alone.
    void ApplyLinkSetup(const LinkSetupChoice& choice);
    LinkSetupChoice linkSetup() const { return LinkSetupChoice{portIndex_, devicePath_}; }
    // Clear instrument memory (question 10052). Refuses to clear when the project could not be saved.
    void ClearMemory();
    // The descriptor dialog's OK with the edited parameters: saves, then synchronizes or offers to
    // transfer (10116). The result as EditDescriptor's: false on No.
    bool ApplyDescriptor(const ProjectParams& edited);
    // EditDescriptor as a whole: the dialog seam, then ApplyDescriptor; false on Cancel.
    bool EditDescriptor();
    void EditSensorsDatabase();
    // After the Projects dialog's OK: the descriptor of a new project, the end of the connection,
    // the sensors check, and the offer to transfer the project (10116), which connects.
    void ProjectChosen(bool created);
    bool PanelAction(int kind);

    // ---- state ----
    bool portOpen() const;
    bool progressShown() const { return progressShown_; }
    int progressPos() const { return progressPos_; }
    // The device the port opens: Port/Device, or /dev/ttyS(portIndex).
    std::string portName() const;

    CProjectDoc& document() { return doc_; }
    const CProjectDoc& document() const { return doc_; }
    CPacketLink& link() { return *link_; }
    CDeviceCommands& commands() { return *commands_; }
    const ConnectionSeams& seams() const { return seams_; }

private:
    // Waiting: the step neither succeeded nor failed (the instrument was busy sending lines of its own).
    enum class StepEnd { Success, Failure, Disconnect, Waiting };

    // Why the Devices dialog runs: the first connection without an instrument chosen (the open
    // project is kept for the instrument chosen), or a switch to another instrument (it is closed).
    enum class DeviceChoiceFor { Connect, Switch };
    void ChooseDevice(DeviceChoiceFor purpose);

    StepEnd StepLinkSearch();
    StepEnd StepIdle();
    StepEnd StepIdentify();
    StepEnd StepSynchronize();
    StepEnd StepDownload(bool manual);
    StepEnd StepReadRecordTime();
    StepEnd StepApplyMode();
    StepEnd StepSyncTime();
    void FailurePath();
    // The device went away: the port is closed, OFF-LINE, and the user told which device.
    void DeviceLost();
    bool RunSynchronization(RecordFetch* batch = nullptr);
    bool PumpWaitOver();
    bool NextRecordTimeStale(long secondsLeft);
    void MeasureClockOffset();
    bool FetchBatch(RecordFetch& batch);
    bool ReadBatchHere(RecordFetch& batch);
    bool ReadRecordLine(char* line);
    // What the requests for records the project never received brought.
    struct Recovery {
        RecordTime lastBefore;  // the project's newest record before the download
        int added = 0;
        int jumped = 0;         // of them, older than lastBefore and never told as not confirmed
        long missing = 0;       // what the instrument still holds more than the project received
        bool allTaken = true;   // the last request's records were all confirmed
    };
    bool CheckForHoles(int held, const RecordTime& lastBefore, std::size_t olderRecords, int home);
    bool RecoverFrom(const CalendarTime& from, std::size_t older, Recovery& recovery);
    bool TellRecovered(const Recovery& recovery);
    void ReportUnconfirmed();
    void NoteUnreadDownload(std::size_t recordsBefore);
    void ActOnStatusChange();

    void ShowConnectProgress();
    void StepConnectProgress(int position);
    void HideConnectProgress();
    void SetTimerPeriod(unsigned ms);
    void UpdateViews(int hint);
    void AfterProjectChange();
    int Ask(int id, PromptIcon icon, PromptButtons buttons, const std::string& text);
    int Tell(int id, PromptIcon icon, std::initializer_list<std::string_view> args = {});

    CProjectDoc& doc_;
    ConnectionState& state_;  // the document's connection state, which this object writes
    ConnectionSeams seams_;
    int portIndex_ = 0;
    std::string devicePath_;
    bool autoDownload_ = false;
    mutable std::atomic<int> busy_{0};
    std::unique_ptr<CPacketLink> link_;
    std::unique_ptr<CDeviceCommands> commands_;
    bool progressShown_ = false;
    int progressPos_ = 0;
    unsigned periodMs_ = kPeriodMs;
    bool ownsViewUpdates_ = false;
    bool fileFailed_ = false;  // a record could not be written to the project file in this step
    int unreadDownloads_ = 0;  // downloads in a row that failed while the instrument answered
    bool unreadTold_ = false;
    bool deviceLost_ = false;
    // The instrument was sending lines nobody asked for (the rest of a batch): the next ticks read
    // them away and ask nothing until it has stopped.
    bool lineBusy_ = false;
    RecordConfirmation confirmation_ = RecordConfirmation::Auto;
    bool lineNoisy_ = false;  // a record line of this line could not be read
    std::optional<std::time_t> pumpWaitSince_;  // the automatic download began waiting for the pump
    bool pumpWaitTold_ = false;
    // The instrument holds this many records more than the project received that even a request
    // from the start of its memory did not bring (lines that cannot be read): no reason to ask again.
    long unexplainedRecords_ = 0;
    std::vector<RecordTime> unconfirmed_;       // of the download under way
    std::vector<RecordTime> toldUnconfirmed_;   // told as not confirmed, not found since
    bool jumpTold_ = false;  // the clock jump was told; again once a download found nothing missing
    std::time_t nextTimeCheck_ = 0;  // when a next record time that lies too far ahead is read again
};

}  // namespace vrx
