#pragma once
// Identification, one rule for every program (the polling loop, the download, vrxtool probe and
// sync): who answers "info" and what the program makes of it, how an identity enters the document's
// connection state, and how far the instrument's clock may be from the PC's before the program asks.
#include <ctime>
#include <vector>

#include "commands/command_identification.h"
#include "commands/device_commands.h"
#include "platform/problem.h"
#include "project/document.h"
#include "records/records.h"

namespace vrx {

struct Identification {
    InstrumentIdentity identity;
    bool foreign = false;        // the controller is no VRX-30C: 10065, and the connection ends
    bool newerFirmware = false;  // a firmware newer than the program knows: 10068, a warning only

    // What the program tells of it, in its order: 10065 (an error), then 10068 (a warning; told for
    // a foreign controller too).
    std::vector<Problem> findings() const;
};

// The rules alone, for an identity already read.
Identification JudgeIdentity(const InstrumentIdentity& identity);

// Identification as the polling loop asks for it: the monitor switched off and the record check,
// then "info". A problem (the instrument did not identify itself) when one of them went unanswered or
// the info reply does not parse; the loop counts that as an unsuccessful tick.
Result<Identification> IdentifyInstrument(CDeviceCommands& commands);
// Only the "info" question of it and the rules (what a program that changes nothing may ask).
Result<Identification> ReadIdentity(CDeviceCommands& commands);

// The document's connection state after identification: the controller's identification text and
// version always; for a VRX-30C also the RTH unit's when one is fitted, and online. (A foreign
// controller's connection ends next, which clears them again.)
void ApplyIdentity(CProjectDoc& doc, const Identification& identification);

// An instrument clock this far from the PC's, or farther, gives question 10030.
inline constexpr long kClockQuestionSeconds = 60;

struct ClockCheck {
    bool plausible = false;  // a date-time at all (year 1900-2099 ...); an implausible clock is set without asking
    long offsetSeconds = 0;  // PC minus instrument, when plausible
    bool askToSet = false;   // plausible and |offset| >= kClockQuestionSeconds: question 10030
};

// The instrument's clock `instrument` read at the PC's time `now` (both as local wall-clock time).
ClockCheck CheckClock(const CalendarTime& instrument, std::time_t now);

}  // namespace vrx
