#pragma once
// What a probe of one connected instrument gathers: who it is, its mode and clock (with the offset to
// the PC's), the project it holds, its chambers and sensor slots, its record count and one status
// line. Every question is asked even when an earlier one went unanswered; `unanswered` names those.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_identification.h"
#include "commands/device_commands.h"
#include "project/document.h"
#include "records/records.h"

namespace vrx {

// The offset from which the program offers to set the instrument's clock.
inline constexpr long kClockOffsetWarningSeconds = 60;

struct ProbeSnapshot {
    std::optional<InstrumentIdentity> identity;
    bool foreignController = false;  // the program's message 10065
    bool newerFirmware = false;      // the program's message 10068

    std::optional<int> mode;

    std::optional<CalendarTime> clock;
    bool clockPlausible = false;
    std::optional<long> clockOffsetSeconds;  // PC minus instrument, when the clock is plausible
    bool clockOffsetTooLarge = false;        // |offset| >= kClockOffsetWarningSeconds

    std::optional<std::string> projectName;  // the instrument's 8-bit text
    std::optional<RecordTime> configTime;
    std::optional<int> interval;
    std::optional<bool> exactTime;
    ProjectParams params{};  // covers and light inputs as the chamber replies gave them

    std::array<std::optional<ChamberDef>, kChambers> chambers;
    std::array<std::optional<SensorDef>, kSlots> sensors;

    std::optional<int> records;

    bool statusRead = false;  // doc.current and doc.status hold the status line
    std::vector<std::string> unanswered;
};

// The instrument's clock is a plausible date-time (year 1900-2099 and the usual ranges).
bool PlausibleClock(const CalendarTime& t);

// Asks everything through `commands`; the status line lands in the document's current values.
ProbeSnapshot TakeProbeSnapshot(CDeviceCommands& commands, CProjectDoc& doc);

}  // namespace vrx
