#pragma once
// The readable text form of the sensors database, kept in the repository and used by
// `vrxtool sensors export/import`: one "[sensor]" block per sensor with every field of SensorDef,
// texts in double quotes (UTF-8), numbers in the C locale. Reserved bytes appear only when not zero.
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace vrx {

struct SensorsTextError {
    int line = 0;  // 1-based; 0 when the problem is the file as a whole
    std::string message;
};

std::string formatSensorsText(const std::vector<SensorDef>& sensors);
// Reads the whole text before giving anything: on the first bad entry it returns false with its line,
// and `out` is left as it was.
bool parseSensorsText(std::string_view text, std::vector<SensorDef>& out, SensorsTextError& error);

}  // namespace vrx
