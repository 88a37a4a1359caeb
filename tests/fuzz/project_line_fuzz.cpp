// libFuzzer target: data lines in both modes. The first byte picks record or status mode; the rest
// is the line. Besides crashes and sanitizer reports it checks that the cursor stays inside the
// line, that an accepted record stops at its CR, that no value is stored as infinity, and that
// every input value of an accepted record is what the C library's strtod (in the C locale) reads
// from the field's text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

#include "project/line_decoder.h"

namespace {

class SoilSensor final : public vrx::ReferenceLookup {
public:
    SoilSensor() {
        sensor_.coef[0] = 1;
        sensor_.coef[1] = 2;
        sensor_.coef[5] = 1e-3;
    }
    const vrx::SensorDef* findSensor(std::string_view) const override { return &sensor_; }
    const vrx::ChamberDef* findChamber(std::string_view) const override { return nullptr; }

private:
    vrx::SensorDef sensor_{};
};

bool finite(const vrx::DataRecord& r) {
    for (const vrx::DataValue& v : r.slot)
        if (!std::isfinite(v.value)) return false;
    for (const vrx::ChamberValues& c : r.chamber)
        for (const vrx::DataValue& v : c.cell)
            if (!std::isfinite(v.value)) return false;
    return true;
}

// Re-reads the "S<n>;<x>" fields of an accepted record line on its own: the last field of each
// uncalibrated slot gives the slot's value, as strtod reads x. An accepted record has no "S" field
// that is not one of these, and no field text contains ";S" but its own start, except inside an
// analyzer text, which a record line that is checked here has none of.
void checkInputsAgainstStrtod(std::string_view line, const vrx::DataRecord& r) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (line.find('"') != std::string_view::npos) return;
    double expected[vrx::kSlots];
    bool seen[vrx::kSlots] = {};
    for (std::size_t at = line.find(";S"); at != std::string_view::npos; at = line.find(";S", at + 1)) {
        const std::string field(line.substr(at + 2));
        char* afterNumber = nullptr;
        const long n = std::strtol(field.c_str(), &afterNumber, 10);
        if (afterNumber == field.c_str() || *afterNumber != ';' || n < 1 || n > vrx::kSlots) continue;
        char* afterValue = nullptr;
        const double x = strtod_l(afterNumber + 1, &afterValue, c);
        if (afterValue == afterNumber + 1) continue;
        expected[n - 1] = x;
        seen[n - 1] = true;
    }
    for (int k = 0; k < vrx::kSlots; ++k) {
        if (!seen[k] || k == 13) continue;  // slot 13 holds its calibrated value
        if (std::memcmp(&expected[k], &r.slot[k].value, sizeof(double)) != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SoilSensor refs;
    static const vrx::ProjectParams params{};
    if (size == 0) return 0;
    const bool status = data[0] & 1;
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

    vrx::DataRecord record{};
    vrx::DeviceStatus block{};
    block.gaPresent = 1;  // so that the analyzer alarm's confirmation count takes part
    std::string_view text = line;
    const int accepted = vrx::decodeLine(params, &refs, record, text, status ? &block : nullptr);
    if (text.data() < line.data() || text.data() + text.size() != line.data() + line.size()) std::abort();
    if (accepted && !status && (text.empty() || text.front() != '\r')) std::abort();
    if (accepted && status && !text.empty() && text.front() != '\0') std::abort();
    if (!finite(record)) std::abort();
    if (accepted && !status && line.find('\0') == std::string::npos) {
        checkInputsAgainstStrtod(std::string_view(line).substr(0, line.size() - text.size()), record);
    }
    return 0;
}
