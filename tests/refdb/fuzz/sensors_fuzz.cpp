// libFuzzer target: sensors.dat images and the readable sensors text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "refdb/sensors_db.h"
#include "refdb/sensors_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);

    std::vector<vrx::SensorDef> sensors;
    if (vrx::parseSensorsImage(input, sensors)) {
        // What loads saves back to the same magic, version, count and sensor bytes (the rest of the
        // head is written as zeros).
        const std::string image = vrx::sensorsImage(sensors);
        const std::string_view saved(image);
        if (input.compare(0, 12, saved.substr(0, 12)) != 0) std::abort();
        if (input.compare(64, saved.size() - 64, saved.substr(64)) != 0) std::abort();
    }

    std::vector<vrx::SensorDef> fromText, again;
    vrx::SensorsTextError error;
    if (vrx::parseSensorsText(input, fromText, error)) {
        if (!vrx::parseSensorsText(vrx::formatSensorsText(fromText), again, error)) std::abort();
        if (again.size() != fromText.size()) std::abort();
        for (std::size_t i = 0; i < again.size(); ++i) {
            if (std::strcmp(again[i].id, fromText[i].id) != 0) std::abort();
        }
    } else if (error.message.empty()) {
        std::abort();
    }
    return 0;
}
