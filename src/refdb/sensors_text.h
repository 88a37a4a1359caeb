#pragma once
// The readable text form of the sensors database, kept in the repository and used by
// `vrxtool sensors export/import`: one "[sensor]" block per sensor with every field of SensorDef,
// texts in double quotes (UTF-8), numbers in the C locale. Reserved bytes appear only when not zero.
// What the export writes, the import reads back to the same bytes; a sensor whose values the import
// would refuse is refused by the export too.
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace vrx {

struct SensorsTextError {
    int line = 0;  // 1-based; 0 when the problem is the file (or the database) as a whole
    std::string message;
};

// The maxVolts values a sensor may have (0 = not applicable).
inline constexpr double kMaxVoltsValues[] = {0.0, 1.0, 2.5, 5.0, 10.0, 20.0};

// The first value of the sensor that the database does not hold, as "field: why"; empty when every
// value is one it holds: decimals 0 to 5, a known mode, a listed maxVolts, finite coefficients and
// range ends, the minimum not above the maximum.
std::string sensorValueProblem(const SensorDef& s);

// False (with the sensor's number and ID in the message) for a sensor that the text cannot carry
// whole: a value sensorValueProblem refuses, a text field with a control character, bytes after its
// end or no end within the field.
bool formatSensorsText(const std::vector<SensorDef>& sensors, std::string& text, SensorsTextError& error);
// Reads the whole text before giving anything: on the first bad entry it returns false with its line,
// and `out` is left as it was. A sensor whose ID an earlier one has is kept (the first one is found
// first, as in the database); duplicates then names each later one with its line and the first one's.
bool parseSensorsText(std::string_view text, std::vector<SensorDef>& out, SensorsTextError& error,
                      std::vector<SensorsTextError>* duplicates = nullptr);

}  // namespace vrx
