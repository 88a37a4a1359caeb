// Build-time tool: turns the readable sensors text of the repository into sensors.dat.
// Usage: vrx-mksensors SENSORS.txt OUT/sensors.dat
#include <cstdio>
#include <string>
#include <vector>

#include "platform/safe_file.h"
#include "refdb/sensors_db.h"
#include "refdb/sensors_text.h"

// The exit code is 2 for wrong usage and 1 for a failed step. The output is replaced only after
// the whole text has parsed, so a bad text leaves the old sensors.dat alone. Repeated IDs are kept
// without a message, because no duplicates list is passed to parseSensorsText.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vrx-mksensors SENSORS.txt OUT/sensors.dat\n");
        return 2;
    }
    std::string text;
    if (!vrx::readFile(argv[1], text)) {
        std::fprintf(stderr, "vrx-mksensors: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<vrx::SensorDef> sensors;
    vrx::SensorsTextError error;
    if (!vrx::parseSensorsText(text, sensors, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", argv[1], error.line, error.message.c_str());
        return 1;
    }
    if (!vrx::replaceFile(argv[2], vrx::sensorsImage(sensors))) {
        std::fprintf(stderr, "vrx-mksensors: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
