/*
 * Runs the connection to the instrument as a state machine. A tick takes at most one step: the
 * link search while connecting is set, otherwise the step of the current pollState. The step's
 * StepEnd then decides what follows: success clears pollTicks, while failures add up until the
 * link search takes over or, within the search, until the connection is given up. Identification
 * leads to synchronization, and that to a download or to reading the next record time; the idle
 * step asks for either again when a record is due. The steps share the document's connection state
 * and pass from one to the next through SetPollState, which needs an open port.
 */
#include "connection/connection.h"
#include "connection/pump_flag.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "commands/command_identification.h"
#include "records/vocabulary.h"
#include "connection/calendar.h"
#include "connection/connection_writer.h"
#include "connection/identity.h"
#include "connection/link_search.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

// So many failures in a row are borne by a requested state: the 32nd one starts the link search,
// and a success in between begins the count anew.
constexpr int kRequestedPollLimit = 32;
// What a tick reads away at most while the instrument sends lines nobody asked for.
constexpr unsigned kBusyLineDrainMs = 2000;

}  // namespace

// The link and the command set are built from seams_, because the parameter has been moved from by
// then. Members are initialized in the order of their declaration, so seams_ must stay declared
// before link_, and link_ before commands_.
CConnection::CConnection(CProjectDoc& document, ConnectionSeams seams)
    : doc_(document),
      state_(*ConnectionWriter(document)),
      seams_(std::move(seams)),
      link_(std::make_unique<CPacketLink>(seams_.device, doc_.selection, seams_.clock)),
      commands_(std::make_unique<CDeviceCommands>(*link_, doc_, seams_.clock)) {
    if (seams_.settings != nullptr) {
        const LinkSetupChoice port = ReadLinkSetup(*seams_.settings);
        portIndex_ = port.portIndex;
        devicePath_ = port.devicePath;
        confirmation_ = ReadRecordConfirmation(*seams_.settings);
    }
    // One road for every view update, the command set's and the synchronization's included.
    if (!doc_.onUpdateAllViews) {
        doc_.onUpdateAllViews = [&frame = seams_.frame](int hint) { frame.UpdateAllViews(hint); };
        ownsViewUpdates_ = true;
    }
}

CConnection::~CConnection() {
    // Only the callback installed by the constructor is taken back. It refers to the frame, which
    // a document that lives on must not call through it; one set by somebody else stays.
    if (ownsViewUpdates_) doc_.onUpdateAllViews = nullptr;
}

bool CConnection::portOpen() const { return seams_.device.IsOpen(); }

std::string CConnection::portName() const { return seams_.device.DevicePath(portIndex_ + 1); }

int CConnection::Ask(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) {
    return seams_.prompts.Show(id, icon, buttons, text);
}

int CConnection::Tell(int id, PromptIcon icon, std::initializer_list<std::string_view> args) {
    return ShowMessage(seams_.prompts, id, icon, PromptButtons::Ok, args);
}

// ---- status bar ----

void CConnection::ShowConnectProgress() {
    // A direct line has no instrument name: the bar names the instrument on its port instead.
    seams_.frame.ShowConnectProgress(text_id::kConnecting, kConnectTicks,
                                     std::string(LoadText(text_id::kTo)) + ConnectTarget(doc_.selection, portName()));
    progressShown_ = true;
    progressPos_ = 1;
}

void CConnection::StepConnectProgress(int position) {
    // The bar only moves forward. As it starts at 1, the positions 0 and 1 change nothing, and
    // neither does a position that has wrapped round.
    if (!progressShown_ || position <= progressPos_) return;
    seams_.frame.StepConnectProgress(position);
    progressPos_ = position;
}

void CConnection::HideConnectProgress() {
    if (progressShown_) seams_.frame.HideConnectProgress();
    progressShown_ = false;
    seams_.frame.SetStatusText(text_id::kReady);
}

void CConnection::UpdateOnlineIndicator() {
    seams_.frame.UpdateOnlineIndicator(state_.online);
    UpdateViews(HintStatus);
}

void CConnection::SetTimerPeriod(unsigned ms) {
    periodMs_ = ms;
    seams_.frame.SetTimerPeriod(ms);
}

void CConnection::UpdateViews(int hint) { doc_.UpdateAllViews(hint); }

// ---- the tick ----

void CConnection::Tick() {
    if (busy()) return;
    if (!portOpen()) {
        if (progressShown_) HideConnectProgress();
        return;
    }
    // Held until the tick returns, messages included, so a timer that fires while one is open
    // cannot start a second step on the same line.
    const BusyScope running(*this);
    if (!link_->CheckDevice()) {
        DeviceLost();
        return;
    }
    if (lineBusy_) {
        // A question now would only be answered after all that, and a repeated request for records
        // would make the instrument send them all again.
        const CPacketLink::Drained drained = link_->Drain(kBusyLineDrainMs);
        if (link_->deviceGone()) {
            DeviceLost();
            return;
        }
        // Still sending: no step runs in this tick and the flag stays set. Only a drain that meets
        // no line from the instrument lets the polling go on.
        if (drained.instrumentLines > 0) return;
        lineBusy_ = false;
    }
    StepEnd end = StepEnd::Success;
    // The search runs in place of the requested step and leaves pollState alone, so that step gets
    // its turn on a later tick, once the instrument has been found.
    if (state_.connecting) {
        end = StepLinkSearch();
    } else {
        switch (state_.pollState) {
        case PollState::Idle: end = StepIdle(); break;
        case PollState::Identify: end = StepIdentify(); break;
        case PollState::Synchronize: end = StepSynchronize(); break;
        case PollState::DownloadManual: end = StepDownload(true); break;
        case PollState::DownloadAuto: end = StepDownload(false); break;
        case PollState::ReadRecordTime: end = StepReadRecordTime(); break;
        case PollState::ApplyMode: end = StepApplyMode(); break;
        case PollState::SyncTime: end = StepSyncTime(); break;
        default: break;  // the synchronization's own phases: nothing to do here
        }
    }
    // Nothing the step could try again brings back a device that is gone.
    if (link_->deviceGone()) {
        DeviceLost();
        return;
    }
    // A step that failed because the instrument was busy sending lines of its own (the rest of a
    // batch nobody reads any more) does not count: it is there, and is asked again once it is quiet.
    if (end == StepEnd::Failure && link_->Drain(kBusyLineDrainMs).instrumentLines > 0) end = StepEnd::Waiting;
    // The next tick then drains the line first. pollTicks is neither raised nor cleared by such a
    // step.
    if (end == StepEnd::Waiting) lineBusy_ = true;
    switch (end) {
    case StepEnd::Success: state_.pollTicks = 0; break;
    case StepEnd::Disconnect: DisconnectDevice(false); break;
    case StepEnd::Failure: FailurePath(); break;
    case StepEnd::Waiting: break;
    }
    // The data log started a new file during the step: its first line is a full data line.
    if (portOpen() && commands_->TakeFullDataRequest()) GetData(1);
}

void CConnection::WatchDevice() {
    if (busy() || !portOpen()) return;
    const BusyScope watching(*this);
    if (!link_->CheckDevice()) DeviceLost();
}

void CConnection::DeviceLost() {
    // Read before DisconnectDevice closes the link, as the message at the end names this device.
    const std::string device = link_->devicePath();
    HideConnectProgress();
    DisconnectDevice(false);
    deviceLost_ = true;
    ShowProblem(seams_.prompts, DeviceGoneProblem(device));
}

void CConnection::FailurePath() {
    // The limit depends on what failed: the search has its own, a requested state the one
    // SetPollState gave it. Reaching the first ends the connection, reaching the second only
    // starts the search.
    const int limit = state_.connecting ? kConnectTicks : state_.pollLimit;
    state_.pollTicks += 1;
    if (state_.pollTicks < limit) return;
    if (state_.connecting) {
        HideConnectProgress();
        ReportNoResponse();
        return;
    }
    // pollTicks stays at least the old limit, so this search ends at its first unsuccessful tick.
    state_.connecting = true;
    state_.connectTicks = 0;
    ShowConnectProgress();
}

CConnection::StepEnd CConnection::StepLinkSearch() {
    if (!progressShown_) ShowConnectProgress();
    // connectTicks also counts the ticks on which the search went on without a failure, so it can
    // pass kConnectTicks; the remainder keeps the position within the bar.
    StepConnectProgress(state_.connectTicks % kConnectTicks);
    seams_.frame.ShowStepProgress(StepProgress{StepProgress::Connecting, state_.connectTicks, kConnectTicks,
                                               cp1252ToUtf8(ConnectTarget(doc_.selection, portName()))});
    state_.connectTicks += 1;

    int mode = 0;
    switch (LinkSearchStep(*link_, *commands_, state_.pollTicks == 0, mode)) {
    case LinkSearchTick::Failed: return StepEnd::Failure;
    case LinkSearchTick::Continue: return StepEnd::Success;
    case LinkSearchTick::Talking: return StepEnd::Waiting;
    case LinkSearchTick::Found: break;
    }

    // For ApplyMode, lastMode holds the mode that is still to be sent. Storing the instrument's
    // present mode over it would lose the user's request.
    if (state_.pollState != PollState::ApplyMode) doc_.status.lastMode = mode;
    state_.connecting = false;
    state_.connectTicks = 0;
    HideConnectProgress();
    state_.online = true;
    UpdateOnlineIndicator();
    seams_.frame.RefreshControlPanel();
    return StepEnd::Success;
}

CConnection::StepEnd CConnection::StepIdle() {
    if (progressShown_) HideConnectProgress();
    // Without a synchronized project there is no record to wait for, and the instrument is not
    // polled either.
    if (!doc_.hasProject() || !state_.online || !state_.synchronized) return StepEnd::Success;
    if (doc_.status.lastMode == ModeStart) {
        // A next record time that has not been read yet gives 0 here and so counts as due.
        const long left = SecondsUntilRecord(state_.nextRecordTime, seams_.clock.Now(), state_.clockOffset);
        if (left <= kDueSeconds) {
            if (autoDownload_) RequestDownload(false);
            else SetPollState(PollState::ReadRecordTime);
        } else if (NextRecordTimeStale(left)) {
            // Records come every interval: one farther away means the instrument's clock was set
            // since it was read. Its clock and next record time are read again.
            MeasureClockOffset();
            SetPollState(PollState::ReadRecordTime);
        }
    }
    // This poll still belongs to the present tick, even when a download or a reading of the record
    // time was requested above: the new state is first looked at by the next tick.
    if (seams_.frame.IsControlPanelActive()) return GetData(0) ? StepEnd::Success : StepEnd::Failure;
    return StepEnd::Success;
}

CConnection::StepEnd CConnection::StepIdentify() {
    if (!state_.online) return StepEnd::Success;
    const Result<Identification> identified = IdentifyInstrument(*commands_);
    // pollState is still Identify, so the identification is tried again on a later tick.
    if (!identified) return StepEnd::Failure;
    for (const Problem& finding : identified->findings()) ShowProblem(seams_.prompts, finding);
    ApplyIdentity(doc_, *identified);
    if (identified->foreign) return StepEnd::Disconnect;

    // Moved on before the clock is read: if GetClock fails, the failure is counted, but
    // synchronization comes next without a second identification, and clockOffset keeps its value.
    SetPollState(PollState::Synchronize);
    CalendarTime instrument;
    if (!commands_->GetClock(instrument)) return StepEnd::Failure;
    const ClockCheck clock = CheckClock(instrument, seams_.clock.Now());
    // An implausible clock is set without a question; a plausible one is set only when CheckClock
    // wants the user asked and the answer is Yes.
    if (!clock.plausible) {
        commands_->SetClock();
        state_.clockOffset = 0;
        return StepEnd::Success;
    }
    state_.clockOffset = std::int32_t(clock.offsetSeconds);
    if (clock.askToSet &&
        Ask(text_id::kClockOffsetQuestion, PromptIcon::Question, PromptButtons::YesNo, FormatMessage(text_id::kClockOffsetQuestion)) ==
            AnswerYes) {
        commands_->SetClock();
        state_.clockOffset = 0;
    }
    return StepEnd::Success;
}

CConnection::StepEnd CConnection::StepSynchronize() {
    if (!state_.online) return StepEnd::Success;
    seams_.frame.SetStatusText(text_id::kPleaseWait);
    const bool synchronizedNow = RunSynchronization();
    // Done after a failed synchronization too, so that title, table and panel show the project as
    // the run left it.
    AfterProjectChange();
    // Must happen while the port is open. After the disconnection below, SetPollState would do
    // nothing and the state would stay at Synchronize.
    SetPollState(PollState::Idle);
    if (!synchronizedNow) {
        seams_.frame.SetStatusText(text_id::kReady);
        return StepEnd::Disconnect;
    }
    CheckProjectSensors();
    GetData(0);
    // Only this second poll decides how the step ends; a failure of the first has no effect on it.
    const bool polled = GetData(0);
    seams_.frame.UpdateTitle();
    UpdateOnlineIndicator();
    seams_.frame.RefreshControlPanel();
    if (autoDownload_) RequestDownload(false);
    else SetPollState(PollState::ReadRecordTime);
    seams_.frame.SetStatusText(text_id::kReady);
    // The next state has already been requested, so a failed poll does not repeat the
    // synchronization. It only counts as a failure of the state that follows.
    return polled ? StepEnd::Success : StepEnd::Failure;
}

void CConnection::AfterProjectChange() {
    seams_.frame.UpdateTitle();
    UpdateViews(HintRecords);
    seams_.frame.RefreshDataTable();
    seams_.frame.RefreshControlPanel();
}

CConnection::StepEnd CConnection::StepReadRecordTime() {
    CalendarTime next;
    const bool read = commands_->GetNextRecordTime(next);
    if (read) {
        state_.nextRecordTime = next;
        UpdateViews(HintRecords);
        seams_.frame.RefreshControlPanel();
        SetPollState(PollState::Idle);
        if (state_.recordsWaiting > 0) seams_.frame.RunGraph(false);
    }
    if (state_.pollState == PollState::DownloadManual) {
        const std::string text = cformat(std::string(LoadText(text_id::kRecordsDownloaded)).c_str(), state_.recordsWaiting);
        Ask(text_id::kRecordsDownloaded, PromptIcon::Information, PromptButtons::Ok, text);
    }
    if (read) return StepEnd::Success;
    // Asks for the time alone on the next attempt, even when a download state led here. It also
    // clears pollTicks, so repeated failures lead to the link search through the stale line test
    // in SetPollState and not through pollLimit.
    SetPollState(PollState::ReadRecordTime);
    return StepEnd::Failure;
}

CConnection::StepEnd CConnection::StepApplyMode() {
    // The state stays at ApplyMode on a failure, so the same mode is sent again on a later tick.
    if (!commands_->SetMode(doc_.status.lastMode)) return StepEnd::Failure;
    char line[kReplyBufferSize];
    // Reads away further MODE lines, which could otherwise be taken for the reply to the next
    // request. The loop ends when nothing more is received or at the first other line, which is
    // dropped.
    while (link_->RecvPacket(line) && std::strncmp(line, "MODE", 4) == 0) {
    }
    // The old time belongs to the mode just left. Only START has a next record, so in the other
    // modes the time stays cleared.
    state_.nextRecordTime = CalendarTime{};
    bool result = true;
    if (doc_.status.lastMode == ModeStart) {
        result = commands_->GetNextRecordTime(state_.nextRecordTime);
        if (result) UpdateViews(HintRecords);
    }
    seams_.frame.RefreshControlPanel();
    // Idle even if the next record time could not be read: the mode has been accepted and need not
    // be sent again.
    SetPollState(PollState::Idle);
    return result ? StepEnd::Success : StepEnd::Failure;
}

CConnection::StepEnd CConnection::StepSyncTime() {
    commands_->SetClock();
    // Read after the clock has been set, because the next record time goes by the instrument's
    // clock. On a failure the state stays, and a later tick sets the clock again as well.
    if (!commands_->GetNextRecordTime(state_.nextRecordTime)) return StepEnd::Failure;
    UpdateViews(HintRecords);
    SetPollState(PollState::Idle);
    Tell(text_id::kTimeSynchronized, PromptIcon::Information);
    state_.clockOffset = 0;
    return StepEnd::Success;
}

// ---- requests ----

void CConnection::SetPollState(int state) {
    if (!portOpen()) return;
    pumpWaitSince_.reset();  // a new request waits anew
    // Until the synchronization has succeeded, this keeps the idle step from polling and
    // RequestDownload from asking for records.
    if (state == PollState::Synchronize) state_.synchronized = false;
    state_.pollState = state;
    if (state == PollState::Idle) {
        state_.connecting = false;
        state_.connectTicks = 0;
    } else if (!state_.connecting &&
               (!state_.online || seams_.clock.Now() - doc_.selection.lastReceived >= kStaleLineSeconds)) {
        // An instrument that is off-line, or has been silent for kStaleLineSeconds, is searched
        // for first; the state set above waits until it is found.
        state_.connecting = true;
        state_.connectTicks = 0;
    }
    state_.pollLimit = kRequestedPollLimit;
    state_.pollTicks = 0;
}

void CConnection::RequestDownload(bool manual) {
    // The request is dropped without a message when one of these is lacking, and pollState stays
    // as it was.
    if (doc_.hasProject() && state_.online && state_.synchronized)
        SetPollState(manual ? PollState::DownloadManual : PollState::DownloadAuto);
}

bool CConnection::DisconnectDevice(bool confirm) {
    if (state_.online) {
        int mode = 0;
        // The question needs an instrument that answers and is in MANUAL mode. If GetMode fails,
        // the connection ends unasked, so a dead line cannot hold it open.
        if (confirm && doc_.hasProject() && commands_->GetMode(mode) && mode == ModeManual &&
            Ask(text_id::kManualDisconnectQuestion, PromptIcon::Question, PromptButtons::YesNo,
                FormatMessage(text_id::kManualDisconnectQuestion)) != AnswerYes)
            return false;
        state_.deviceId[0] = '\0';
        state_.deviceVersion = 0;
        state_.rthId[0] = '\0';
        state_.rthVersion = 0;
        state_.online = false;
        state_.synchronized = false;
    }
    // These counts belong to the line and not to the instrument's identity, so they are cleared
    // even when a search ends before anything was on-line.
    unreadDownloads_ = 0;
    unreadTold_ = false;
    lineBusy_ = false;
    if (portOpen()) link_->CloseLink();
    UpdateOnlineIndicator();
    return true;
}

void CConnection::ReportNoResponse() {
    // Closes the port first, so the connection has already ended while the message waits for its
    // OK.
    DisconnectDevice(false);
    Tell(text_id::kNoResponse, PromptIcon::Error);
}

bool CConnection::GetData(int full) {
    if (!commands_->GetData(full)) return false;
    ActOnStatusChange();
    return true;
}

void CConnection::ActOnStatusChange() {
    // Taken as a copy, so the pump test below still sees this poll's change whatever SetDeviceMode
    // does with the command set.
    const auto change = commands_->lastStatusChange;
    if (change.modeChanged) SetDeviceMode(change.mode, false);
    if (change.pumpChanged) seams_.frame.RefreshControlPanel();
}

}  // namespace vrx
