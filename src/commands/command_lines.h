#pragma once
// The command lines sent to the instrument, each ended by its CR and formatted in the C locale.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "records/records.h"

namespace vrx {

std::string MonitorLine(int n);               // "monitor;off" for 0, else "monitor;%d"
std::string ModeLine(int mode);               // MANUAL for 1 and every value outside 0..3
std::string ClockLine(const LocalTime& now);  // "time;YYYY-MM-DD hh:mm:ss"
std::string PeriodQueryLine(int index);
std::string PeriodLine(const ProjectParams& params, int index);
std::string ExactTimeLine(const ProjectParams& params);
std::string PowerLine(int device, bool on);     // device taken modulo 13
std::string ChamberSwitchLine(int chamber, int state);  // chamber 1..4 as given, state modulo 3
std::string RecordsFromLine(const CalendarTime& from);  // year 0 asks from 1980-01-01 00:00:01

// The project name line; nullopt when the name cannot travel between quotes on one line.
std::optional<std::string> ProjectIdLine(const std::string& name);

// The line for an input slot without a definition: the default sensor of slots 8 and 11, the
// clear line for every other slot.
std::string SensorDefaultLine(int slot);
// The definition line of a sensor; nullopt when one of its texts cannot travel (a double quote,
// a control character, or no terminator in its field).
std::optional<std::string> SensorDefinitionLine(const SensorDef& sensor, int slot);

// The default chamber line, short or long by the firmware version.
std::string ChamberDefaultLine(int chamber, std::uint32_t deviceVersion);
// The definition line of a chamber, with the project's cover and LT-LC input in the long form;
// nullopt when its name cannot travel or the chamber is not 0..3.
std::optional<std::string> ChamberDefinitionLine(const ChamberDef& def, int chamber, const ProjectParams& params,
                                                 std::uint32_t deviceVersion);

}  // namespace vrx
