// libFuzzer target: data lines in both modes. The first byte picks record or status mode; the rest
// is the line. Besides crashes and sanitizer reports it checks that the cursor stays inside the
// line, that an accepted record stops at its CR, that the decoder agrees in every stored byte,
// the cursor and the result with the reference copy of its previous version, and that the value
// scanner agrees with the C library's strtod (in the C locale) wherever both read the same characters
// and with its reading of values of known extent.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

#include "project/document.h"
#include "project/line_decoder.h"
#include "project/line_scan.h"
#include "../project/reference_line_decoder.h"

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

void checkValueScanner(const std::string& text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    double ours = 0;
    const char* end = vrx::linescan::scanDouble(text.data(), text.data() + text.size(), ours);
    char* libraryEnd = nullptr;
    const double library = strtod_l(text.c_str(), &libraryEnd, c);
    if (!end || libraryEnd != end) return;  // forms outside the grammar (hex, inf, nan) or no number
    if (std::memcmp(&ours, &library, sizeof ours) != 0) std::abort();
}

// Whatever the reading of a value of known extent accepts, the value scanner reads to the same end
// and value.
void checkValueFilling(const std::string& text) {
    const char* begin = text.data();
    for (std::size_t to = 8; to <= text.size(); ++to) {
        for (std::size_t length = 0; length <= 10 && length <= to; ++length) {
            const char* from = begin + to - length;
            double filled = 0, scanned = 0;
            if (length == 0 || !vrx::linescan::valueFilling(from, begin + to, filled)) continue;
            if (vrx::linescan::scanDouble(from, begin + to, scanned) != begin + to ||
                std::memcmp(&filled, &scanned, sizeof filled) != 0) {
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SoilSensor refs;
    static vrx::CProjectDoc doc(&refs);
    if (size == 0) return 0;
    const bool status = data[0] & 1;
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

    vrx::DataRecord record{};
    vrx::DeviceStatus block{};
    block.gaPresent = 1;  // so that the analyzer alarm's confirmation count takes part
    vrx::DataRecord referenceRecord = record;
    vrx::DeviceStatus referenceBlock = block;
    std::string_view text = line;
    std::string_view referenceText = line;
    const int accepted = vrx::decodeLine(doc, record, text, status ? &block : nullptr);
    const int referenceAccepted =
        vrx::reference::decodeLine(doc, referenceRecord, referenceText, status ? &referenceBlock : nullptr);
    if (accepted != referenceAccepted || text.data() != referenceText.data() ||
        std::memcmp(&record, &referenceRecord, sizeof record) != 0 ||
        std::memcmp(&block, &referenceBlock, sizeof block) != 0) {
        std::abort();
    }
    if (text.data() < line.data() || text.data() + text.size() != line.data() + line.size()) std::abort();
    if (accepted && !status && (text.empty() || text.front() != '\r')) std::abort();
    if (accepted && status && !text.empty() && text.front() != '\0') std::abort();

    checkValueScanner(line);
    checkValueFilling(line);
    return 0;
}
