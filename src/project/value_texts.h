#pragma once
// Values, times, intervals and sensors as the user reads them: numbers in the user's decimal form,
// times in the user's short date and time format.
#include <string>
#include <string_view>

#include "records/records.h"

namespace vrx {

// The value with its decimals, "*" first when mark is asked for and the cell is invalid.
std::string valueText(const DataValue& cell, bool mark);
std::string numberText(double x, int decimals);  // 0..5 decimals
std::string sciText(double x);                   // "%.5e"
// Empty when the year is 0; else the short date, two blanks and the time.
std::string timeText(const RecordTime& time, bool noSeconds);
std::string intervalText(int seconds);  // "hh:mm:ss"
// ISO 8601 local time, the form files for other programs and the record stores take: "2026-12-18 20:30:00"
// with `between` (' ' or 'T') between date and time; empty when the year is 0.
std::string isoTimeText(const RecordTime& time, char between = ' ');

// "SMTE", "RTH", "CV", "VRX" by the ID's family, else "S" followed by n.
std::string sensorLabel(int n, std::string_view id);
// "description (label:ID)" with ", units" when asked.
std::string sensorTitle(const SensorDef& sensor, int n, bool withUnits);
// "description-ID" with ", units" when asked.
std::string sensorTitleShort(const SensorDef& sensor, bool withUnits);
// "label (ID)".
std::string sensorRef(int n, std::string_view id);

}  // namespace vrx
