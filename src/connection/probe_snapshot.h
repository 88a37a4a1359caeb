#pragma once
// What a probe of one connected instrument gathers: who it is, its mode and clock (with the offset to
// the PC's), the project it holds, its chambers and sensor slots, its record count and one status
// line. Every question is asked even when an earlier one went unanswered; `unanswered` names those.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "commands/device_commands.h"
#include "connection/identity.h"
#include "project/document.h"
#include "records/records.h"

namespace vrx {

struct ProbeSnapshot {
    std::optional<Identification> identification;  // with the program's findings (10065, 10068)

    std::optional<int> mode;

    std::optional<CalendarTime> clock;
    bool clockPlausible = false;
    std::optional<long> clockOffsetSeconds;  // PC minus instrument, when the clock is plausible
    bool clockOffsetTooLarge = false;        // the program's question 10030 (|offset| >= kClockQuestionSeconds)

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

// Asks everything through `commands`, the identification as the polling loop asks it (and taken into
// the document's connection state, which chooses the chamber line form); the status line lands in
// the document's current values.
ProbeSnapshot TakeProbeSnapshot(CDeviceCommands& commands, CProjectDoc& doc);

}  // namespace vrx
