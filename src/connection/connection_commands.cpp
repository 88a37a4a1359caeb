// The device control commands: the handler of each menu command.
#include <cstring>

#include "records/vocabulary.h"
#include "connection/connection.h"
#include "connection/pump_flag.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "refdb/sensors_db.h"

namespace vrx {
namespace {

}  // namespace

bool CConnection::Run(int id) {
    switch (id) {
    case CmdConnect: ConnectDevice(); break;
    case CmdSwitchDevice: SelectDevice(); break;
    case CmdManualMode: SetDeviceMode(ModeManual, true); break;
    case CmdAutomaticMode: SetDeviceMode(ModeStart, true); break;
    case CmdStopRecord: SetDeviceMode(ModeStop, true); break;
    case CmdDownload: RequestDownload(true); break;
    case CmdAutoDownload: ToggleAutoDownload(); break;
    case CmdLogging: ToggleLogging(); break;
    case CmdSyncTime: SynchronizeTime(); break;
    case CmdZeroGa: ZeroGa(); break;
    case CmdLinkSetup: {
        // No busy flag: the ticks go on while the dialog is open.
        LinkSetupChoice choice = linkSetup();
        if (seams_.linkSetupDialog && seams_.linkSetupDialog(choice)) ApplyLinkSetup(choice);
        break;
    }
    case CmdClearMemory: ClearMemory(); break;
    case CmdModify: {
        const BusyScope dialog(*this);
        if (EditDescriptor()) {
            CheckProjectSensors();
            seams_.frame.RefreshControlPanel();
        }
        break;
    }
    case CmdSensorsDb: EditSensorsDatabase(); break;
    default: return false;
    }
    return true;
}

void CConnection::ConnectDevice() {
    deviceLost_ = false;
    const InstrumentSelection& sel = doc_.selection;
    if (!state_.online) {
        if (sel.deviceName[0] == '\0' && sel.deviceAddress == 0 && seams_.devices.size() > 1) {
            // The first choice connects by itself once an instrument was chosen.
            ChooseDevice(DeviceChoiceFor::Connect);
        } else if (!portOpen() && !link_->OpenLink(portIndex_ + 1)) {
            Ask(text_id::kSerialPortError, PromptIcon::Error, PromptButtons::Ok, SerialOpenMessage(portName(), link_->openError()));
            return;
        }
    }
    const BusyScope request(*this);
    SetPollState(PollState::Identify);
}

void CConnection::SetDeviceMode(int mode, bool send) {
    if (send && (mode == doc_.status.lastMode || mode < ModeInit || mode > ModeStop)) return;
    doc_.status.lastMode = mode == ModeInit ? ModeManual : mode;
    if (send) {
        SetPollState(PollState::ApplyMode);
        if (doc_.status.lastMode == ModeManual) seams_.frame.ShowControlPanel(true);
    } else {
        seams_.frame.ShowControlPanel(true);
    }
    seams_.frame.RefreshControlPanel();
}

void CConnection::SelectDevice() { ChooseDevice(DeviceChoiceFor::Switch); }

void CConnection::ChooseDevice(DeviceChoiceFor purpose) {
    const BusyScope dialog(*this);
    SetPollState(PollState::Idle);
    DeviceChoice choice{doc_.selection.deviceName, doc_.selection.deviceAddress};
    if (!seams_.devicesDialog || !seams_.devicesDialog(choice)) return;
    if (!choice.name.empty() && choice.name == doc_.selection.deviceName) return;
    if (state_.online) {
        // The user kept the instrument in manual mode connected: nothing is switched.
        if (!DisconnectDevice(true)) return;
        UpdateOnlineIndicator();
    }
    if (purpose == DeviceChoiceFor::Switch) {
        // The open project was the other instrument's; a transfer asked for it goes with it.
        doc_.reset();
        state_.transferPending = false;
    }
    // No instrument was chosen before: the open project (perhaps the one to transfer) is meant for
    // the instrument chosen now, and stays open.
    std::memset(doc_.selection.deviceName, 0, sizeof doc_.selection.deviceName);
    std::strncpy(doc_.selection.deviceName, choice.name.c_str(), sizeof doc_.selection.deviceName - 1);
    doc_.selection.deviceAddress = choice.address;
    ConnectDevice();
    AfterProjectChange();
}

void CConnection::SynchronizeTime() {
    const BusyScope dialog(*this);
    if (Ask(text_id::kTimeQuestion, PromptIcon::Question, PromptButtons::YesNo, FormatMessage(text_id::kTimeQuestion)) ==
        AnswerYes)
        SetPollState(PollState::SyncTime);
}

void CConnection::ZeroGa() { commands_->SetPower(PowerZero, true); }

bool CConnection::logging() const { return link_->logging; }

void CConnection::ToggleLogging() {
    link_->logging = !link_->logging;
    if (state_.online && doc_.hasProject()) GetData(1);
}

void CConnection::ApplyLinkSetup(const LinkSetupChoice& choice) {
    portIndex_ = choice.portIndex;
    devicePath_ = choice.devicePath;
    if (seams_.settings != nullptr) WriteLinkSetup(*seams_.settings, choice);
}

void CConnection::ClearMemory() {
    if (Ask(text_id::kClearMemoryQuestion, PromptIcon::Question, PromptButtons::YesNo, FormatMessage(text_id::kClearMemoryQuestion)) !=
        AnswerYes)
        return;
    if (doc_.hasProject()) {
        const int saved = doc_.save();
        if (saved != FileOk) {
            // The instrument's records may be the only copy left of what the file lacks: keep them.
            ShowProblem(seams_.prompts, CProjectDoc::fileProblem(saved, doc_.path()));
            return;
        }
    }
    seams_.frame.UpdateTitle();
    if (state_.online) {
        commands_->ClearSensors();
        DisconnectDevice(true);
    }
}

bool CConnection::ApplyDescriptor(const ProjectParams& edited) {
    const bool changed = std::memcmp(&doc_.params, &edited, sizeof edited) != 0;
    if (!changed) return true;
    doc_.params = edited;
    doc_.params.configTime = RecordTime{};
    if (doc_.hasProject()) {
        const int saved = doc_.save();
        if (saved != FileOk) ShowProblem(seams_.prompts, CProjectDoc::fileProblem(saved, doc_.path()));
    }
    seams_.frame.RefreshDataTable();
    seams_.frame.RefreshControlPanel();
    if (state_.online) {
        state_.transferPending = true;
        SetPollState(PollState::Synchronize);
        return true;
    }
    if (Ask(text_id::kTransferNow, PromptIcon::Question, PromptButtons::YesNo, FormatMessage(text_id::kTransferNow)) !=
        AnswerYes)
        return false;
    state_.transferPending = true;
    ConnectDevice();
    return true;
}

bool CConnection::EditDescriptor() {
    ProjectParams edited = doc_.params;
    if (!seams_.descriptorDialog || !seams_.descriptorDialog(edited)) return false;
    return ApplyDescriptor(edited);
}

void CConnection::ProjectChosen(bool created) {
    const bool result = created ? EditDescriptor() : true;
    if (state_.online) DisconnectDevice(true);
    CheckProjectSensors();
    if (result && !state_.transferPending &&
        Ask(text_id::kTransferNow, PromptIcon::Question, PromptButtons::YesNo, FormatMessage(text_id::kTransferNow)) ==
            AnswerYes)
        state_.transferPending = true;
    if (state_.transferPending) ConnectDevice();
}

void CConnection::EditSensorsDatabase() {
    const BusyScope dialog(*this);
    std::vector<SensorDef> list = seams_.sensors.Sensors();
    if (seams_.sensorsDialog) seams_.sensorsDialog(list);
    // A failed save says so, keeps the previous file whole and may be tried again.
    PromptAsker retry(seams_.prompts);
    saveEditedSensors(seams_.sensors, std::move(list), retry);
    if (doc_.hasProject()) {
        CheckProjectSensors();
        seams_.frame.RefreshControlPanel();
        seams_.frame.RefreshDataTable();
    }
}

bool CConnection::PanelAction(int kind) {
    if (!state_.online) return false;
    // Each press acts on the state the instrument reports now: a press given while a step ran, or
    // right after another press, must not repeat the previous one from a stale status line (two
    // presses of Mode switch to automatic and back, two of Switch Chamber move on two chambers).
    // Without an answer the state last known decides.
    GetData(0);
    const DeviceStatus& status = doc_.status;
    const bool manual = status.mode == ModeManual;
    const int chamber = status.activeChamber + 1;  // 1..4
    switch (kind) {
    case PanelNextChamber:
        if (!manual) return false;
        return commands_->SetChamber(chamber % kChambers + 1, status.chamberState);
    case PanelOpenClose:
        if (!manual) return false;
        return commands_->SetChamber(chamber, status.chamberState == ChamberOpen ? ChamberClose : ChamberOpen);
    case PanelPump:
        if (!manual) return false;
        return commands_->SetPower(PowerPump, !PumpRunning(doc_.current));
    case PanelMode: return commands_->SetMode(manual ? ModeStart : ModeManual);
    default: return false;
    }
}

}  // namespace vrx
