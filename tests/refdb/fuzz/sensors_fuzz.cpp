// libFuzzer target: sensors.dat images and the readable sensors text. Whatever loads from an image
// saves back to the same bytes; whatever exports imports back to the same image, and whatever the
// import accepts the export writes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "refdb/sensors_db.h"
#include "refdb/sensors_text.h"

namespace {

// The export of sensors, when it writes them, imports back to the same file image.
bool exportRoundTrips(const std::vector<vrx::SensorDef>& sensors, bool mustWrite) {
    std::string text;
    vrx::SensorsTextError error;
    if (!vrx::formatSensorsText(sensors, text, error)) return !mustWrite && !error.message.empty();
    std::vector<vrx::SensorDef> back;
    return vrx::parseSensorsText(text, back, error) && vrx::sensorsImage(back) == vrx::sensorsImage(sensors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);

    std::vector<vrx::SensorDef> sensors;
    vrx::LoadReport report;
    if (vrx::parseSensorsImage(input, sensors, &report)) {
        // What loads saves back to the same magic, version, count and sensor bytes (the rest of the
        // head is written as zeros).
        const std::string image = vrx::sensorsImage(sensors);
        const std::string_view saved(image);
        if (input.compare(0, 12, saved.substr(0, 12)) != 0) std::abort();
        if (input.compare(64, saved.size() - 64, saved.substr(64)) != 0) std::abort();
        if (!report.loaded()) std::abort();
        if (!sensors.empty() && !exportRoundTrips(sensors, false)) std::abort();
    } else if (report.loaded()) {
        std::abort();
    }

    std::vector<vrx::SensorDef> fromText;
    vrx::SensorsTextError error;
    if (vrx::parseSensorsText(input, fromText, error)) {
        if (!exportRoundTrips(fromText, true)) std::abort();
    } else if (error.message.empty()) {
        std::abort();
    }
    return 0;
}
