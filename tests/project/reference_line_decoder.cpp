// A verbatim copy of the data-line decoder and its number scanner before they were made faster.
// Only the tests and the fuzz target build it; do not change it.
#include "reference_line_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/codepage.h"
#include "project/document.h"
#include "records/record_cells.h"
#include "records/slot_roles.h"
#include "project/validity.h"

namespace vrx::reference {
namespace {

namespace linescan {

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Blanks as the C library's isspace sees them in the C locale.
inline bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const char* skipBlanks(const char* p, const char* end) {
    while (p != end && isBlank(*p)) ++p;
    return p;
}

// Returns the position after the number, or nullptr when no number starts at p. Out of range
// saturates like strtol.
inline const char* scanLong(const char* p, const char* end, long& out) {
    p = skipBlanks(p, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end || !isDigit(*p)) return nullptr;
    constexpr unsigned long kLimit = static_cast<unsigned long>(std::numeric_limits<long>::max()) + 1;
    unsigned long magnitude = 0;
    for (; p != end && isDigit(*p); ++p) {
        if (magnitude <= kLimit) magnitude = magnitude * 10 + static_cast<unsigned long>(*p - '0');
    }
    if (negative) {
        out = magnitude >= kLimit ? std::numeric_limits<long>::min() : -static_cast<long>(magnitude);
    } else {
        out = magnitude >= kLimit ? std::numeric_limits<long>::max() : static_cast<long>(magnitude);
    }
    return p;
}

// Returns the position after the value, or nullptr when no value starts at p.
inline const char* scanDouble(const char* p, const char* end, double& out) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    p = skipBlanks(p, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const body = p;
    std::uint64_t mantissa = 0;
    int scale = 0;          // power of ten applied to the mantissa
    bool dropped = false;   // digits beyond the mantissa's reach: the exact fast path does not apply
    bool anyDigit = false;
    constexpr std::uint64_t kRoom = 100000000000000000ull;  // 1e17: one more digit always fits
    for (; p != end && isDigit(*p); ++p) {
        anyDigit = true;
        if (mantissa < kRoom) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        } else {
            ++scale;
            dropped = true;
        }
    }
    if (p != end && *p == '.') {
        ++p;
        for (; p != end && isDigit(*p); ++p) {
            anyDigit = true;
            if (mantissa < kRoom) {
                mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
                --scale;
            } else {
                dropped = true;
            }
        }
    }
    if (!anyDigit) return nullptr;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q != end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
        if (q != end && isDigit(*q)) {  // otherwise the "e" is not part of the number
            int exponent = 0;
            for (; q != end && isDigit(*q); ++q) {
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
            }
            scale += negativeExponent ? -exponent : exponent;
            p = q;
        }
    }
    double value;
    if (!dropped && mantissa <= (std::uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
        // Both operands are exact doubles, so one multiplication or division rounds correctly.
        value = scale >= 0 ? double(mantissa) * kPow10[scale] : double(mantissa) / kPow10[-scale];
    } else {
        // The text is known to be a plain decimal number here; from_chars rounds it correctly.
        auto result = std::from_chars(body, p, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            value = scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    out = negative ? -value : value;
    return p;
}

}  // namespace linescan

using linescan::scanDouble;
using linescan::scanLong;

// Keywords are a few characters long: comparing them in place beats a library call per entry.
constexpr bool startsWith(std::string_view field, std::string_view entry) {
    if (entry.size() > field.size()) return false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (field[i] != entry[i]) return false;
    }
    return true;
}

// A keyword table: the first entry that is a prefix of the field text wins. Per first character it
// knows the entries that begin with it (bit i = entry i), so a field is compared only with its few
// candidates, still in table order.
template <std::size_t N>
class KeywordTable {
    static_assert(N <= 32);

public:
    constexpr explicit KeywordTable(const std::array<std::string_view, N>& entries) : entries_(entries) {
        for (std::size_t i = 0; i < N; ++i) candidates_[static_cast<unsigned char>(entries[i][0]) & 127] |= 1u << i;
    }
    int match(std::string_view field) const {
        if (field.empty() || static_cast<unsigned char>(field[0]) >= 128) return -1;
        for (std::uint32_t bits = candidates_[static_cast<unsigned char>(field[0])]; bits != 0; bits &= bits - 1) {
            const int i = std::countr_zero(bits);
            if (startsWith(field, entries_[std::size_t(i)])) return i;
        }
        return -1;
    }
    static constexpr std::size_t size() { return N; }

private:
    std::array<std::string_view, N> entries_;
    std::array<std::uint32_t, 128> candidates_{};
};

constexpr KeywordTable<16> kChamberValueKeywords({"CO2c2", "CO2o2", "CO2o", "CO2c", "AF", "H", "TRSP", "TR", "VCD",
                                                  "SC", "DRSP", "RSP", "PRSP", "BPHS", "RA", "EX"});
constexpr int kChamberValuePositions[] = {10, 11, 0, 1, 2, 3, 9, 4, 12, 13, 5, 5, 6, 7, 7, 8};
constexpr int kPhotoRespirationKeyword = 12;  // "PRSP"
constexpr int kDarkRespirationCell = 5;
constexpr int kTotalRespirationCell = 9;

constexpr KeywordTable<kFlagKeywords> kDeviceFlagKeywords({"RTH-LW", "RTH-FAN", "RTH-MFAN", "RTH-SHT", "RTH-HSHT",
                                                           "RTH-SMTE", "RTH", "FM-AL", "T-AL", "FM", "GA-AL", "GA",
                                                           "SHT", "HSHT", "JR", "PUMP", "BL", "BF", "SGA-W", "SLOW",
                                                           "FAST"});
constexpr KeywordTable<3> kChamberStates({"OFF", "OPEN", "CLOSE"});
constexpr KeywordTable<4> kDeviceModes({"INIT", "MANUAL", "START", "STOP"});
constexpr std::string_view kTimerKeyword = "CH";
constexpr std::string_view kAnalyzerKeyword = "GA";

static_assert(kChamberValueKeywords.size() == std::size(kChamberValuePositions));

// Where the keyword that starts at p ends: the next ";", or end.
inline const char* nextSemicolon(const char* p, const char* end) {
    while (p != end && *p != ';') ++p;
    return p;
}

// The stored-flag slot of each keyword, looked up once instead of per field.
const std::array<int, kFlagKeywords>& storedFlagSlots() {
    static const std::array<int, kFlagKeywords> slots = [] {
        std::array<int, kFlagKeywords> s{};
        for (int i = 0; i < kFlagKeywords; ++i) s[std::size_t(i)] = storedFlagIndex(i);
        return s;
    }();
    return slots;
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
        const char* stop = nextSemicolon(p, end_);
        if (stop == end_) return false;
        field = std::string_view(p, std::size_t(stop - p));
        p = stop + 1;
        return p != end_;
    }
    // A trailing keyword: the text up to the next ";" (or the end); p moves to that ";".
    std::string_view keywordToSemicolon() {
        const char* stop = nextSemicolon(p, end_);
        std::string_view field(p, std::size_t(stop - p));
        p = stop;
        return field;
    }
    // "CH;n;STATE"
    bool chamberState() {
        ++p;  // the "H"
        long chamber;
        if (!expect(';') || !integer(chamber) || !expect(';') || p == end_) return false;
        const int state = kChamberStates.match(keywordToSemicolon());
        if (status_) {
            // Any number the line carries wraps into the field instead of overflowing.
            status_->activeChamber = static_cast<std::int32_t>(static_cast<std::uint32_t>(chamber) - 1u);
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
        const int keyword = kChamberValueKeywords.match(field);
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
        const int flag = kDeviceFlagKeywords.match(field);
        const int slot = flag < 0 ? -1 : storedFlagSlots()[std::size_t(flag)];
        if (slot < 0) return true;
        std::int32_t* stored = &r_.flag[slot];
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
        switch (kDeviceFlagKeywords.match(field)) {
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
        const int mode = kDeviceModes.match(keywordToSemicolon());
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

}  // namespace vrx::reference
