#include "project/line_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"
#include "project/document.h"
#include "project/line_scan.h"
#include "project/record_cells.h"
#include "project/validity.h"

namespace vrx {
namespace {

using linescan::scanDouble;
using linescan::scanLong;

constexpr std::string_view kChamberValueKeywords[] = {"CO2c2", "CO2o2", "CO2o", "CO2c", "AF",   "H",
                                                      "TRSP",  "TR",    "VCD",  "SC",   "DRSP", "RSP",
                                                      "PRSP",  "BPHS",  "RA",   "EX"};
constexpr int kChamberValuePositions[] = {10, 11, 0, 1, 2, 3, 9, 4, 12, 13, 5, 5, 6, 7, 7, 8};
constexpr int kPhotoRespirationKeyword = 12;  // "PRSP"
constexpr int kDarkRespirationCell = 5;
constexpr int kTotalRespirationCell = 9;

constexpr std::string_view kDeviceFlagKeywords[] = {"RTH-LW", "RTH-FAN", "RTH-MFAN", "RTH-SHT", "RTH-HSHT", "RTH-SMTE",
                                              "RTH",    "FM-AL",   "T-AL",     "FM",      "GA-AL",    "GA",
                                              "SHT",    "HSHT",    "JR",       "PUMP",    "BL",       "BF",
                                              "SGA-W",  "SLOW",    "FAST"};
constexpr std::string_view kChamberStates[] = {"OFF", "OPEN", "CLOSE"};
constexpr std::string_view kDeviceModes[] = {"INIT", "MANUAL", "START", "STOP"};
constexpr std::string_view kTimerKeyword = "CH";
constexpr std::string_view kAnalyzerKeyword = "GA";
constexpr int kCalibratedSlot = 13;

static_assert(std::size(kChamberValueKeywords) == std::size(kChamberValuePositions));
static_assert(std::size(kDeviceFlagKeywords) == kFlagKeywords);

template <std::size_t N>
int matchKeyword(std::string_view field, const std::string_view (&table)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        const std::string_view entry = table[i];
        // The first character decides for most entries, so test it before comparing the rest.
        if (entry.size() <= field.size() && entry[0] == field[0] &&
            std::memcmp(entry.data(), field.data(), entry.size()) == 0) {
            return int(i);
        }
    }
    return -1;
}

// One line being read: p walks from the start to end; failures return false and leave p where the
// fault was found.
class LineReader {
public:
    LineReader(const char* begin, const char* end, const CProjectDoc& doc, DataRecord& r, DeviceStatus* status)
        : p(begin), end_(end), doc_(doc), r_(r), status_(status) {}

    bool readTime() {
        long year, month, day, hour, minute, second;
        if (!integer(year) || !expect('-') || !integer(month) || !expect('-') || !integer(day) || !expect(' ') ||
            !integer(hour) || !expect(':') || !integer(minute) || !expect(':') || !integer(second)) {
            return false;
        }
        r_.time.year = static_cast<std::uint16_t>(year);
        r_.time.month = static_cast<std::uint8_t>(month);
        r_.time.day = static_cast<std::uint8_t>(day);
        r_.time.hour = static_cast<std::uint8_t>(hour);
        r_.time.minute = static_cast<std::uint8_t>(minute);
        r_.time.second = static_cast<std::uint8_t>(second);
        r_.time.reserved = 0;
        return true;
    }

    bool readFields() {
        while (p != end_ && *p == ';') {
            ++p;
            if (end_ - p < 2) return false;  // the field letter and the character after it
            const char letter = *p++;
            bool ok;
            switch (letter) {
                case 'C': ok = *p == 'H' ? chamberState() : chamberValue(); break;
                case 'F': ok = deviceFlag(); break;
                case 'P': ok = presence(); break;
                case 'M': ok = deviceMode(); break;
                case 'S': ok = inputSlot(); break;
                case 'T': ok = timer(); break;
                case 'X': ok = analyzerText(); break;
                default: ok = false; break;
            }
            if (!ok) return false;
        }
        return true;
    }

    // Records stop at the carriage return after the last number; status lines are used up.
    bool atEnd() const { return status_ ? p == end_ : p != end_ && *p == '\r'; }

    const char* p;

private:
    bool expect(char c) {
        if (p == end_ || *p != c) return false;
        ++p;
        return true;
    }
    bool integer(long& v) {
        const char* next = scanLong(p, end_, v);
        if (!next) return false;
        p = next;
        return true;
    }
    bool value(double& v) {
        const char* next = scanDouble(p, end_, v);
        if (!next) return false;
        p = next;
        return true;
    }
    // The keyword text up to the next ";", which must be there with something after it; p then
    // stands after that ";".
    bool keywordThenSemicolon(std::string_view& field) {
        const void* semicolon = std::memchr(p, ';', std::size_t(end_ - p));
        if (!semicolon) return false;
        const char* stop = static_cast<const char*>(semicolon);
        field = std::string_view(p, std::size_t(stop - p));
        p = stop + 1;
        return p != end_;
    }
    // A trailing keyword: the text up to the next ";" (or the end); p moves to that ";".
    std::string_view keywordToSemicolon() {
        const void* semicolon = std::memchr(p, ';', std::size_t(end_ - p));
        const char* stop = semicolon ? static_cast<const char*>(semicolon) : end_;
        std::string_view field(p, std::size_t(stop - p));
        p = stop;
        return field;
    }
    template <std::size_t N>
    static int match(std::string_view field, const std::string_view (&table)[N]) {
        return field.empty() ? -1 : matchKeyword(field, table);
    }

    // "CH;n;STATE"
    bool chamberState() {
        ++p;  // the "H"
        long chamber;
        if (!expect(';') || !integer(chamber) || !expect(';') || p == end_) return false;
        const int state = match(keywordToSemicolon(), kChamberStates);
        if (status_) {
            status_->activeChamber = static_cast<std::int32_t>(chamber - 1);
            status_->chamberState = state < 0 ? 3 : state;
        }
        return true;
    }

    // "Cd:KEY;value"
    bool chamberValue() {
        const char digit = *p++;
        if (!linescan::isDigit(digit) || !expect(':')) return false;  // one digit only
        std::string_view field;
        double v;
        if (!keywordThenSemicolon(field) || !value(v)) return false;
        const int chamber = digit - '1';
        const int keyword = match(field, kChamberValueKeywords);
        // A chamber beyond the four of the record has nowhere to go: the field is skipped.
        if (keyword < 0 || chamber < 0 || chamber >= kChambers) return true;
        DataValue* cells = r_.chamber[chamber].cell;
        // A missing photo respiration means the dark respiration read so far is the total one.
        if (keyword == kPhotoRespirationKeyword && !(v >= 0.01)) {
            cells[kTotalRespirationCell].value = cells[kDarkRespirationCell].value;
        }
        cells[kChamberValuePositions[keyword]].value = v;
        return true;
    }

    // "F:KEY;v"
    bool deviceFlag() {
        std::string_view field;
        long reported;
        if (!expect(':') || !keywordThenSemicolon(field) || !integer(reported)) return false;
        const int flag = match(field, kDeviceFlagKeywords);
        std::int32_t* stored = flagAddress(r_, flag);
        if (!stored) return true;
        const auto v = static_cast<std::int32_t>(reported);
        if (!status_) {
            *stored = v;
            return true;
        }
        std::int32_t& run = status_->flagRun[flag];
        if (faultRule(r_, flag, v, status_)) {
            const int threshold = confirmationThreshold(flag);
            if (run < threshold) ++run;
            if (run >= threshold) {
                run = threshold;
                *stored = v;
            }
        } else {
            run = 0;
            *stored = v;
        }
        return true;
    }

    // "P:KEY;v"
    bool presence() {
        std::string_view field;
        long reported;
        if (!expect(':') || !keywordThenSemicolon(field) || !integer(reported)) return false;
        if (!status_) return true;
        const auto v = static_cast<std::int32_t>(reported);
        switch (match(field, kDeviceFlagKeywords)) {
            case FlagRth: status_->rthPresent = v; break;
            case FlagFm: status_->fmPresent = v; break;
            case FlagGa: status_->gaPresent = v; break;
            case FlagJr: status_->jrPresent = v; break;
            case FlagSlow: status_->slowPresent = v; break;
            case FlagFast: status_->fastPresent = v; break;
            default: break;
        }
        return true;
    }

    // "MODE;KEY". Anything else after the "M" leaves the cursor there for the loop to judge.
    bool deviceMode() {
        if (end_ - p < 3 || std::memcmp(p, "ODE", 3) != 0) return true;
        p += 3;
        if (!expect(';') || p == end_) return false;
        const int mode = match(keywordToSemicolon(), kDeviceModes);
        if (status_ && mode >= 0) status_->mode = mode;
        return true;
    }

    // "Sn;x"
    bool inputSlot() {
        long input;
        double x;
        if (!integer(input) || !expect(';') || !value(x)) return false;
        if (input < 1 || input > kSlots) return true;
        const int slot = int(input - 1);
        r_.slot[slot].value = slot == kCalibratedSlot ? calibrated(x) : x;
        return true;
    }

    // The soil channel of slot 13 is calibrated on the PC with its sensor's polynomial.
    double calibrated(double x) const {
        const ReferenceLookup* refs = doc_.references();
        const SensorDef* sensor = refs ? refs->findSensor(fieldText(doc_.params.slotId[kCalibratedSlot])) : nullptr;
        if (!sensor) return x;
        double y = sensor->coef[5];
        for (int i = 4; i >= 0; --i) y = y * x + sensor->coef[i];
        return y;
    }

    // "T:KEY;x"
    bool timer() {
        std::string_view field;
        double x;
        if (!expect(':') || !keywordThenSemicolon(field) || !value(x)) return false;
        if (status_ && field.starts_with(kTimerKeyword)) {
            // Out-of-range readings are held at the field's limits instead of overflowing it.
            const double whole = std::isnan(x) ? 0.0 : std::trunc(std::clamp(x, -32768.0, 32767.0));
            status_->chamberTimer = static_cast<std::int16_t>(whole);
        }
        return true;
    }

    // "X:KEY;"text"" - the cursor then moves to the first ";" after the keyword's ";".
    bool analyzerText() {
        std::string_view field;
        if (!expect(':') || !keywordThenSemicolon(field)) return false;
        const char* afterKeyword = p;
        const auto* open = static_cast<const char*>(std::memchr(p, '"', std::size_t(end_ - p)));
        if (!open) return false;
        const auto* close = static_cast<const char*>(std::memchr(open + 1, '"', std::size_t(end_ - open - 1)));
        if (!close) return false;
        const std::size_t length = std::size_t(close - open - 1);
        if (length >= sizeof(DeviceStatus::gaInfo)) return false;
        if (status_ && field.starts_with(kAnalyzerKeyword)) {
            setField(status_->gaInfo, std::string_view(open + 1, length));
        }
        const auto* semicolon = static_cast<const char*>(std::memchr(afterKeyword, ';', std::size_t(end_ - afterKeyword)));
        p = semicolon ? semicolon : end_;
        return true;
    }

    const char* const end_;
    const CProjectDoc& doc_;
    DataRecord& r_;
    DeviceStatus* const status_;
};

}  // namespace

int decodeLine(const CProjectDoc& doc, DataRecord& target, std::string_view& text, DeviceStatus* status) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (const void* nul = std::memchr(begin, '\0', text.size())) end = static_cast<const char*>(nul);
    LineReader reader(begin, end, doc, target, status);
    const bool accepted = reader.readTime() && reader.readFields() && reader.atEnd();
    text.remove_prefix(std::size_t(reader.p - begin));
    return accepted ? 1 : 0;
}

int chamberValueKeyword(std::string_view field) {
    return field.empty() ? -1 : matchKeyword(field, kChamberValueKeywords);
}

int chamberValuePosition(int keywordIndex) {
    return keywordIndex >= 0 && keywordIndex < int(std::size(kChamberValuePositions))
               ? kChamberValuePositions[keywordIndex]
               : -1;
}

int flagKeywordIndex(std::string_view field) { return field.empty() ? -1 : matchKeyword(field, kDeviceFlagKeywords); }
int chamberStateKeyword(std::string_view field) { return field.empty() ? -1 : matchKeyword(field, kChamberStates); }
int deviceModeKeyword(std::string_view field) { return field.empty() ? -1 : matchKeyword(field, kDeviceModes); }

}  // namespace vrx
