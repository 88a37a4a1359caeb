#include "project/line_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "project/document.h"
#include "project/validity.h"
#include "records/record_cells.h"
#include "records/slot_roles.h"
#include "records/vocabulary.h"

namespace vrx {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A keyword table of the vocabulary read by its prefix rule: per first character it knows the
// entries that begin with it (bit i = entry i), so a field is compared only with its few
// candidates, still in table order; keywords are a few characters, compared in place.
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

private:
    static constexpr bool startsWith(std::string_view field, std::string_view entry) {
        if (entry.size() > field.size()) return false;
        for (std::size_t k = 0; k < entry.size(); ++k) {
            if (field[k] != entry[k]) return false;
        }
        return true;
    }

    std::array<std::string_view, N> entries_;
    std::array<std::uint32_t, 128> candidates_{};
};

constexpr KeywordTable kChamberValues(kChamberValueKeywords);
constexpr KeywordTable kDeviceFlags(kFlagKeywordTexts);
constexpr KeywordTable kChamberStates(kChamberStateKeywords);
constexpr KeywordTable kOperatingModes(kOperatingModeKeywords);

// One line being read: p walks from the start to end; failures return false and leave p where the
// fault was found.
class LineReader {
public:
    LineReader(const char* begin, const char* end, const ProjectParams& params, const ReferenceLookup* refs,
               DataRecord& r, DeviceStatus* status)
        : p(begin), end_(end), params_(params), refs_(refs), r_(r), status_(status) {}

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
            bool ok;
            switch (*p++) {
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
    std::string_view rest() const { return {p, std::size_t(end_ - p)}; }

    bool expect(char c) {
        if (p == end_ || *p != c) return false;
        ++p;
        return true;
    }
    bool integer(long& v) {
        const std::size_t used = parseCLong(rest(), v);
        p += used;
        return used != 0;
    }
    // A value out of the range of a double is no reading the instrument can have made: it rejects
    // the line instead of reaching a record as infinity.
    bool value(double& v) {
        const std::size_t used = parseCDouble(rest(), v);
        if (used == 0 || !std::isfinite(v)) return false;
        p += used;
        return true;
    }
    // Where the keyword that starts at p ends: the next ";", or the end.
    const char* nextSemicolon() const {
        const char* stop = p;
        while (stop != end_ && *stop != ';') ++stop;  // a keyword is short: no library call
        return stop;
    }
    // The keyword text up to the next ";", which must be there with something after it; p then
    // stands after that ";".
    bool keywordThenSemicolon(std::string_view& field) {
        const char* stop = nextSemicolon();
        if (stop == end_) return false;
        field = std::string_view(p, std::size_t(stop - p));
        p = stop + 1;
        return p != end_;
    }
    // A trailing keyword: the text up to the next ";" (or the end); p moves to that ";".
    std::string_view keywordToSemicolon() {
        const char* stop = nextSemicolon();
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
        if (!isDigit(digit) || !expect(':')) return false;  // one digit only
        std::string_view field;
        double v;
        if (!keywordThenSemicolon(field) || !value(v)) return false;
        const int chamber = digit - '1';
        const int keyword = kChamberValues.match(field);
        // A chamber beyond the four of the record has nowhere to go: the field is skipped.
        if (keyword < 0 || chamber < 0 || chamber >= kChambers) return true;
        DataValue* cells = r_.chamber[chamber].cell;
        // A missing photo respiration means the dark respiration read so far is the total one.
        if (keyword == kPhotoRespirationKeyword && !(v >= 0.01)) {
            cells[CellTotalRespiration].value = cells[CellDarkRespiration].value;
        }
        cells[kChamberValueCells[std::size_t(keyword)]].value = v;
        return true;
    }

    // "F:KEY;v"
    bool deviceFlag() {
        std::string_view field;
        long reported;
        if (!expect(':') || !keywordThenSemicolon(field) || !integer(reported)) return false;
        const int flag = kDeviceFlags.match(field);
        std::int32_t* stored = flagAddress(r_, flag);
        if (!stored) return true;  // not kept in a record, or no flag at all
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
        switch (kDeviceFlags.match(field)) {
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
        const int mode = kOperatingModes.match(keywordToSemicolon());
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
        const double stored = slot == kCalibratedSlot ? calibrated(x) : x;
        if (!std::isfinite(stored)) return false;  // the polynomial ran out of range: as an overflowing value
        r_.slot[slot].value = stored;
        return true;
    }

    // The soil channel in S14 is calibrated on the PC with its sensor's polynomial.
    double calibrated(double x) const {
        const SensorDef* sensor = refs_ ? refs_->findSensor(fieldText(params_.slotId[kCalibratedSlot])) : nullptr;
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
            status_->chamberTimer = static_cast<std::int16_t>(std::trunc(std::clamp(x, -32768.0, 32767.0)));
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
        if (status_ && field.starts_with(kAnalyzerTextKeyword)) {
            setField(status_->gaInfo, std::string_view(open + 1, length));
        }
        p = afterKeyword;
        p = nextSemicolon();
        return true;
    }

    const char* const end_;
    const ProjectParams& params_;
    const ReferenceLookup* const refs_;
    DataRecord& r_;
    DeviceStatus* const status_;
};

}  // namespace

int decodeLine(const ProjectParams& params, const ReferenceLookup* refs, DataRecord& target, std::string_view& text,
               DeviceStatus* status) {
    if (text.empty()) return 0;  // no time stamp; and an empty view may have no address to read from
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (const void* nul = std::memchr(begin, '\0', text.size())) end = static_cast<const char*>(nul);
    LineReader reader(begin, end, params, refs, target, status);
    const bool accepted = reader.readTime() && reader.readFields() && reader.atEnd();
    text.remove_prefix(std::size_t(reader.p - begin));
    return accepted ? 1 : 0;
}

int decodeLine(const CProjectDoc& doc, DataRecord& target, std::string_view& text, DeviceStatus* status) {
    return decodeLine(doc.params, doc.references(), target, text, status);
}

}  // namespace vrx
