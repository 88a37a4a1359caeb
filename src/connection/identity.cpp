/*
 * Finds out which instrument answers, judges it and carries the outcome into the document's
 * connection state. IdentifyInstrument sends two preparing commands and then shares ReadIdentity
 * with callers that want just the question; both end in JudgeIdentity, which needs no link.
 * Nothing reaches the document until ApplyIdentity is called with the result. CheckClock stands
 * apart and compares two times without sending anything.
 */
#include "connection/identity.h"

#include <cstdlib>
#include <cstring>

#include "commands/reply_parsing.h"
#include "connection/calendar.h"
#include "connection/connection_writer.h"
#include "platform/text_ids.h"

namespace vrx {

std::vector<Problem> Identification::findings() const {
    std::vector<Problem> told;
    if (foreign) told.emplace_back(text_id::kForeignInstrument, Severity::Error);
    if (newerFirmware) told.emplace_back(text_id::kNewerFirmware, Severity::Warning);
    return told;
}

Identification JudgeIdentity(const InstrumentIdentity& identity) {
    Identification judged;
    judged.identity = identity;
    judged.foreign = IsForeignController(identity.controller);
    judged.newerFirmware = IsNewerFirmware(identity.controller.version);
    return judged;
}

Result<Identification> IdentifyInstrument(CDeviceCommands& commands) {
    const Problem unanswered(text_id::kNotIdentified, Severity::Error);
    // The first failure ends the sequence: when SetMonitor goes unanswered, CheckRecords is not
    // sent.
    if (!commands.SetMonitor(0) || !commands.CheckRecords()) return unanswered;
    return ReadIdentity(commands);
}

Result<Identification> ReadIdentity(CDeviceCommands& commands) {
    const Problem unanswered(text_id::kNotIdentified, Severity::Error);
    char info[kReplyBufferSize];
    if (!commands.GetInfo(info, sizeof info)) return unanswered;
    InstrumentIdentity identity;
    if (!ParseInstrumentInfo(info, identity)) return unanswered;
    return JudgeIdentity(identity);
}

void ApplyIdentity(CProjectDoc& doc, const Identification& identification) {
    ConnectionWriter state(doc);
    const InstrumentIdentity& identity = identification.identity;
    std::memcpy(state->deviceId, identity.controller.id, sizeof state->deviceId);
    state->deviceVersion = identity.controller.version;
    // The controller's id and version are already stored here, but a foreign controller must not
    // set online or the RTH fields.
    if (identification.foreign) return;
    if (identity.rthFitted) {
        std::memcpy(state->rthId, identity.rth.id, sizeof state->rthId);
        state->rthVersion = identity.rth.version;
    }
    state->online = true;
}

ClockCheck CheckClock(const CalendarTime& instrument, std::time_t now) {
    ClockCheck check;
    check.plausible = PlausibleTime(instrument);
    if (!check.plausible) return check;
    // Positive when the PC is ahead. Instrument 12:00:00 and PC 12:01:00 give 60, which asks; 59
    // either way does not.
    check.offsetSeconds = long(now - LocalSeconds(instrument));
    check.askToSet = std::labs(check.offsetSeconds) >= kClockQuestionSeconds;
    return check;
}

}  // namespace vrx
