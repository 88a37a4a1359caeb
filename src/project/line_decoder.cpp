#include "project/line_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"
#include "project/document.h"
#include "project/line_scan.h"
#include "project/separator_index.h"
#include "records/record_cells.h"
#include "records/slot_roles.h"
#include "project/validity.h"
#include "project/word_scan.h"

namespace vrx {
namespace {

using linescan::scanDouble;
using linescan::scanLong;

// The first eight bytes of a keyword field (NUL past the end of the line) and its length up to the
// next ";" or the end.
struct FieldText {
    std::uint64_t bytes;
    std::size_t length;
};

// The first multiplier of a fixed sequence under which the top Bits bits of key * multiplier differ
// for the first `count` keys: a perfect hash for a table built at compile time.
template <int Bits, std::size_t N>
consteval std::uint64_t distinctMultiplier(const std::array<std::uint64_t, N>& keys, std::size_t count) {
    for (std::uint64_t m = 0x9E3779B97F4A7C15ull;; m = m * 6364136223846793005ull + 1442695040888963407ull) {
        const std::uint64_t multiplier = m | 1;
        std::array<bool, std::size_t(1) << Bits> taken{};
        bool distinct = true;
        for (std::size_t i = 0; i < count && distinct; ++i) {
            bool& slot = taken[std::size_t((keys[i] * multiplier) >> (64 - Bits))];
            distinct = !slot;
            slot = true;
        }
        if (distinct) return multiplier;
    }
}

// A keyword table: the first entry that is a prefix of the field text wins. Keywords are at most
// eight characters, so an entry is compared with the field's first eight bytes at once under the
// entry's mask; an entry longer than the field meets the field's ";" or the end (read as NUL),
// neither of which is in a keyword. A field that is exactly one of the entries, as the instrument
// sends them, is found by a perfect hash of its bytes; others are compared with the entries that
// begin with their first character (bit i = entry i), in table order.
template <std::size_t N>
class KeywordTable {
    static_assert(N <= 32);
    static constexpr int kHashBits = 6;
    static constexpr std::uint64_t kNoKeyword = ~std::uint64_t(0);  // eight 0xFF: never a field under 8

public:
    consteval explicit KeywordTable(const std::array<std::string_view, N>& entries) {
        for (std::size_t i = 0; i < N; ++i) {
            const std::string_view e = entries[i];
            if (e.empty() || e.size() > 8) throw "a keyword has one to eight characters";
            for (std::size_t k = 0; k < e.size(); ++k) {
                if (e[k] == ';' || e[k] == '\0' || static_cast<unsigned char>(e[k]) >= 128) throw "not a keyword";
                bytes_[i] |= std::uint64_t(static_cast<unsigned char>(e[k])) << (8 * k);
                masks_[i] |= std::uint64_t(0xFF) << (8 * k);
            }
            candidates_[static_cast<unsigned char>(e[0])] |= 1u << i;
        }
        // Entries of eight characters are always compared; the others have their own hash slots.
        std::array<std::uint64_t, N> hashed{};
        std::size_t count = 0;
        for (std::size_t i = 0; i < N; ++i) {
            if (masks_[i] != kNoKeyword) hashed[count++] = bytes_[i];
        }
        multiplier_ = distinctMultiplier<kHashBits>(hashed, count);
        slotKey_.fill(kNoKeyword);
        for (std::size_t i = 0; i < count; ++i) {
            slotKey_[hash(hashed[i])] = hashed[i];
            slotResult_[hash(hashed[i])] = static_cast<std::int8_t>(prefixMatch(hashed[i]));
        }
    }
    int match(FieldText field) const {
        if (field.length < 8) {
            const std::uint64_t key = field.bytes & ((std::uint64_t(1) << (8 * field.length)) - 1);
            const std::size_t slot = hash(key);
            if (slotKey_[slot] == key) return slotResult_[slot];
        }
        return prefixMatch(field.bytes);
    }
    int match(std::string_view field) const {
        return prefixMatch(wordscan::load(field.data(), field.data() + field.size()));
    }
    static constexpr std::size_t size() { return N; }

private:
    constexpr std::size_t hash(std::uint64_t key) const { return std::size_t((key * multiplier_) >> (64 - kHashBits)); }
    constexpr int prefixMatch(std::uint64_t field) const {
        const auto first = static_cast<unsigned char>(field);
        if (first >= 128) return -1;
        for (std::uint32_t bits = candidates_[first]; bits != 0; bits &= bits - 1) {
            const int i = std::countr_zero(bits);
            if ((field & masks_[std::size_t(i)]) == bytes_[std::size_t(i)]) return i;
        }
        return -1;
    }

    std::array<std::uint64_t, N> bytes_{};
    std::array<std::uint64_t, N> masks_{};
    std::array<std::uint32_t, 128> candidates_{};
    std::uint64_t multiplier_ = 0;
    std::array<std::uint64_t, std::size_t(1) << kHashBits> slotKey_{};
    std::array<std::int8_t, std::size_t(1) << kHashBits> slotResult_{};
};

constexpr std::array<std::string_view, 16> kChamberValueNames{
    "CO2c2", "CO2o2", "CO2o", "CO2c", "AF", "H", "TRSP", "TR", "VCD", "SC", "DRSP", "RSP", "PRSP", "BPHS", "RA", "EX"};
constexpr KeywordTable<16> kChamberValueKeywords(kChamberValueNames);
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
constexpr std::uint64_t kTimerKeyword = 'C' | 'H' << 8;  // the first two bytes of the field
constexpr std::uint64_t kAnalyzerKeyword = 'G' | 'A' << 8;

static_assert(kChamberValueKeywords.size() == std::size(kChamberValuePositions));

// The chamber values as the instrument sends them, "d:KEY;" with d from 1 to the record's
// chambers and KEY exactly a keyword, looked up as one word: a perfect hash of the eight bytes
// after ";C" up to and including the ";" gives the chamber and cell, verified by one compare.
class ChamberValueCells {
    static constexpr int kHashBits = 9;

public:
    static constexpr std::uint8_t kPhotoRespiration = 0x10;  // with the chamber (x 0x20) and the cell
    static constexpr std::uint8_t kPositionBits = 0x0F;
    static_assert(std::ranges::max(kChamberValuePositions) <= kPositionBits);

    // The chamber and cell of a chamber-value keyword, as find() gives them.
    static constexpr int cellCode(int chamber, int keyword) {
        return chamber * 0x20 + (keyword == kPhotoRespirationKeyword ? kPhotoRespiration : 0) +
               kChamberValuePositions[keyword];
    }

    template <std::size_t N>
    consteval explicit ChamberValueCells(const std::array<std::string_view, N>& keywords) {
        std::array<std::uint64_t, N * kChambers> keys{};
        std::array<std::uint8_t, N * kChambers> results{};
        for (std::size_t k = 0; k < N; ++k) {
            const std::string_view e = keywords[k];
            if (e.size() > 5) throw "a keyword, its chamber and the colons fit in a word";
            std::size_t winner = 0;  // the first keyword that is a prefix, as the tables match
            while (!e.starts_with(keywords[winner])) ++winner;
            for (int c = 0; c < kChambers; ++c) {
                std::uint64_t key = std::uint64_t('1' + c) | std::uint64_t(':') << 8;
                for (std::size_t i = 0; i < e.size(); ++i) {
                    key |= std::uint64_t(static_cast<unsigned char>(e[i])) << (8 * (i + 2));
                }
                key |= std::uint64_t(';') << (8 * (e.size() + 2));
                keys[k * kChambers + std::size_t(c)] = key;
                results[k * kChambers + std::size_t(c)] = static_cast<std::uint8_t>(cellCode(c, int(winner)));
            }
        }
        multiplier_ = distinctMultiplier<kHashBits>(keys, keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            slotKey_[hash(keys[i])] = keys[i];
            slotResult_[hash(keys[i])] = results[i];
        }
    }
    // The chamber and cell of key, the word after ";C" through its first ";"; -1 when it is not
    // one of the common fields.
    int find(std::uint64_t key) const {
        const std::size_t slot = hash(key);
        return slotKey_[slot] == key ? slotResult_[slot] : -1;
    }

private:
    constexpr std::size_t hash(std::uint64_t key) const { return std::size_t((key * multiplier_) >> (64 - kHashBits)); }

    std::uint64_t multiplier_ = 0;
    std::array<std::uint64_t, std::size_t(1) << kHashBits> slotKey_{};
    std::array<std::uint8_t, std::size_t(1) << kHashBits> slotResult_{};
};

constexpr ChamberValueCells kChamberValueCells(kChamberValueNames);

// Where the keyword that starts at p ends: the next ";", or end. first: the eight bytes from p.
inline const char* nextSemicolon(const char* p, const char* end, std::uint64_t first) {
    for (int at = wordscan::find(first, ';');; at = wordscan::find(wordscan::load(p, end), ';')) {
        if (at < 8) return p + at;  // NUL padding is no ";", so this is inside the text
        if (end - p <= 8) return end;
        p += 8;
    }
}

// One line being read: p walks from the start to end; failures return false and leave p where the
// fault was found.
class LineReader {
public:
    LineReader(const char* begin, const char* end, const CProjectDoc& doc, DataRecord& r, DeviceStatus* status)
        : p(begin), end_(end), doc_(doc), r_(r), status_(status) {}

    bool readTime() {
        long year, month, day, hour, minute, second;
        if (commonTime(year, month, day, hour, minute, second)) {
            p += kTimeLength;
        } else if (!integer(year) || !expect('-') || !integer(month) || !expect('-') || !integer(day) || !expect(' ') ||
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
        const SeparatorIndex index(p, end_);
        const char* const lastIndexed = std::min(index.last(), end_ - kIndexedRoom);
        for (;;) {
            // The common fields, each found from where the one before ends by the index.
            const char* at = p;
            while (at <= lastIndexed) {
                // A separator far beyond any common field stands in for one the index has not found.
                constexpr std::uint64_t kFar = std::uint64_t(1) << 63;
                const std::uint64_t after = index.after(at) | kFar;
                const char* keyEnd = at + (std::size_t(__builtin_ctzll(after)) + 1);
                const char* valueEnd = at + (std::size_t(__builtin_ctzll((after & (after - 1)) | kFar)) + 1);
                if (!indexedField(at, keyEnd, valueEnd)) break;
                at = valueEnd;
            }
            p = at;
            if (p == end_ || *p != ';') return true;
            if (!field()) return false;
        }
    }

    // The field at "at" with its key ending at the ";" at keyEnd and its value at valueEnd (either may
    // lie beyond the field when the index found no separator), when it is one of the common fields
    // in the form the instrument sends it. Anything else returns false before storing anything, and
    // field() reads it the general way.
    static constexpr std::ptrdiff_t kIndexedRoom = 11;  // the longest word read from "at" on
    [[gnu::always_inline]] bool indexedField(const char* at, const char* keyEnd, const char* valueEnd) {
        const std::uint64_t w = wordscan::loadFull(at);
        const std::size_t keyLength = std::size_t(keyEnd - at);  // with the field's ";" and letter
        double v;
        if ((w & 0xFFFF) == (';' | 'C' << 8)) {
            // "d:KEY;" as one word, looked up with its ";"
            if (keyLength > 9) return false;
            const int cell = kChamberValueCells.find(wordscan::loadFull(at + 2) & kLowBytes[keyLength - 2]);
            if (cell < 0 || !linescan::valueFilling(keyEnd + 1, valueEnd, v)) return false;
            storeChamberCell(cell, v);
            return true;
        }
        if ((w & 0xFFFF) == (';' | 'S' << 8)) {
            // The slot numbers the instrument sends: one or two digits.
            const long first = long(wordscan::byteAt(w, 2) - '0');
            const long second = long(wordscan::byteAt(w, 3) - '0');
            long input;
            if (keyLength == 3 && first >= 0 && first <= 9) {
                input = first;
            } else if (keyLength == 4 && first >= 0 && first <= 9 && second >= 0 && second <= 9) {
                input = first * 10 + second;
            } else {
                return false;
            }
            if (!linescan::valueFilling(keyEnd + 1, valueEnd, v)) return false;
            storeInput(input, v);
            return true;
        }
        if ((w & 0xFFFFFF) == (';' | 'F' << 8 | ':' << 16)) {
            // A keyword of up to eight characters and a one-digit flag.
            if (keyLength > 11 || valueEnd - keyEnd != 2 || !linescan::isDigit(keyEnd[1])) return false;
            storeFlag({wordscan::loadFull(at + 3), keyLength - 3}, keyEnd[1] - '0');
            return true;
        }
        return false;
    }
    // The low n bytes of a word at index n - 1.
    static constexpr std::uint64_t kLowBytes[8] = {0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF,
                                                   0xFFFFFFFFFFFFFF, ~std::uint64_t(0)};

    // The time stamp as the instrument writes it, "YYYY-MM-DD hh:mm:ss" followed by a byte that is
    // no digit, read in three words; anything else is read number by number.
    static constexpr std::ptrdiff_t kTimeLength = 19;
    bool commonTime(long& year, long& month, long& day, long& hour, long& minute, long& second) const {
        if (end_ - p <= kTimeLength) return false;
        using wordscan::byteAt;
        using wordscan::nonDigits;
        constexpr std::uint64_t kByte = 0x80;
        const std::uint64_t date = wordscan::loadFull(p);       // "YYYY-MM-"
        const std::uint64_t middle = wordscan::loadFull(p + 8);  // "DD hh:mm"
        const std::uint64_t last = wordscan::loadFull(p + 12);   // "h:mm:ss" and the byte after
        if (nonDigits(date) != (kByte << 32 | kByte << 56) || byteAt(date, 4) != '-' || byteAt(date, 7) != '-' ||
            nonDigits(middle) != (kByte << 16 | kByte << 40) || byteAt(middle, 2) != ' ' || byteAt(middle, 5) != ':' ||
            nonDigits(last) != (kByte << 8 | kByte << 32 | kByte << 56) || byteAt(last, 4) != ':') {
            return false;
        }
        year = wordscan::digitsValue(date, 4);
        month = wordscan::digitsValue(date >> 40, 2);
        day = wordscan::digitsValue(middle, 2);
        hour = wordscan::digitsValue(middle >> 24, 2);
        minute = wordscan::digitsValue(middle >> 48, 2);
        second = wordscan::digitsValue(last >> 40, 2);
        return true;
    }

    // Records stop at the carriage return after the last number; status lines are used up.
    bool atEnd() const { return status_ ? p == end_ : p != end_ && *p == '\r'; }

    const char* p;

private:
    // One field at p, which stands on its ";".
    bool field() {
        ++p;
        if (end_ - p < 2) return false;  // the field letter and the character after it
        switch (*p++) {
            case 'C': return *p == 'H' ? chamberState() : chamberValue();
            case 'F': return deviceFlag();
            case 'P': return presence();
            case 'M': return deviceMode();
            case 'S': return inputSlot();
            case 'T': return timer();
            case 'X': return analyzerText();
            default: return false;
        }
    }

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
    bool keywordThenSemicolon(FieldText& field) {
        field.bytes = wordscan::load(p, end_);
        const char* stop = nextSemicolon(p, end_, field.bytes);
        if (stop == end_) return false;
        field.length = std::size_t(stop - p);
        p = stop + 1;
        return p != end_;
    }
    // A trailing keyword: the text up to the next ";" (or the end); p moves to that ";".
    FieldText keywordToSemicolon() {
        FieldText field{wordscan::load(p, end_), 0};
        const char* stop = nextSemicolon(p, end_, field.bytes);
        field.length = std::size_t(stop - p);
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
        FieldText field;
        double v;
        if (!keywordThenSemicolon(field) || !value(v)) return false;
        storeChamberValue(digit, field, v);
        return true;
    }
    void storeChamberValue(char digit, FieldText field, double v) {
        const int chamber = digit - '1';
        const int keyword = kChamberValueKeywords.match(field);
        // A chamber beyond the four of the record has nowhere to go: the field is skipped.
        if (keyword < 0 || chamber < 0 || chamber >= kChambers) return;
        storeChamberCell(ChamberValueCells::cellCode(chamber, keyword), v);
    }

    // cell: as ChamberValueCells finds it.
    void storeChamberCell(int cell, double v) {
        DataValue* cells = r_.chamber[cell >> 5].cell;
        // A missing photo respiration means the dark respiration read so far is the total one.
        if ((cell & ChamberValueCells::kPhotoRespiration) && !(v >= 0.01)) {
            cells[kTotalRespirationCell].value = cells[kDarkRespirationCell].value;
        }
        cells[cell & ChamberValueCells::kPositionBits].value = v;
    }

    // "F:KEY;v"
    bool deviceFlag() {
        FieldText field;
        long reported;
        if (!expect(':') || !keywordThenSemicolon(field) || !integer(reported)) return false;
        storeFlag(field, reported);
        return true;
    }
    [[gnu::always_inline]] void storeFlag(FieldText field, long reported) {
        const int flag = kDeviceFlagKeywords.match(field);
        const int slot = storedFlagIndex(flag);
        if (slot < 0) return;
        std::int32_t* stored = &r_.flag[slot];
        const auto v = static_cast<std::int32_t>(reported);
        if (!status_) {
            *stored = v;
            return;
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
    }

    // "P:KEY;v"
    bool presence() {
        FieldText field;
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
        storeInput(input, x);
        return true;
    }
    void storeInput(long input, double x) {
        if (input < 1 || input > kSlots) return;
        const int slot = int(input - 1);
        r_.slot[slot].value = slot == kCalibratedSlot ? calibrated(x) : x;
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
        FieldText field;
        double x;
        if (!expect(':') || !keywordThenSemicolon(field) || !value(x)) return false;
        if (status_ && (field.bytes & 0xFFFF) == kTimerKeyword) {
            // Out-of-range readings are held at the field's limits instead of overflowing it.
            const double whole = std::isnan(x) ? 0.0 : std::trunc(std::clamp(x, -32768.0, 32767.0));
            status_->chamberTimer = static_cast<std::int16_t>(whole);
        }
        return true;
    }

    // "X:KEY;"text"" - the cursor then moves to the first ";" after the keyword's ";".
    bool analyzerText() {
        FieldText field;
        if (!expect(':') || !keywordThenSemicolon(field)) return false;
        const char* afterKeyword = p;
        const auto* open = static_cast<const char*>(std::memchr(p, '"', std::size_t(end_ - p)));
        if (!open) return false;
        const auto* close = static_cast<const char*>(std::memchr(open + 1, '"', std::size_t(end_ - open - 1)));
        if (!close) return false;
        const std::size_t length = std::size_t(close - open - 1);
        if (length >= sizeof(DeviceStatus::gaInfo)) return false;
        if (status_ && (field.bytes & 0xFFFF) == kAnalyzerKeyword) {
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
    if (text.empty()) return 0;  // no time stamp; and an empty view may have no address to read from
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (const void* nul = std::memchr(begin, '\0', text.size())) end = static_cast<const char*>(nul);
    LineReader reader(begin, end, doc, target, status);
    const bool accepted = reader.readTime() && reader.readFields() && reader.atEnd();
    text.remove_prefix(std::size_t(reader.p - begin));
    return accepted ? 1 : 0;
}

int chamberValueKeyword(std::string_view field) {
    return kChamberValueKeywords.match(field);
}

int chamberValuePosition(int keywordIndex) {
    return keywordIndex >= 0 && keywordIndex < int(std::size(kChamberValuePositions))
               ? kChamberValuePositions[keywordIndex]
               : -1;
}

int flagKeywordIndex(std::string_view field) { return kDeviceFlagKeywords.match(field); }
int chamberStateKeyword(std::string_view field) { return kChamberStates.match(field); }
int deviceModeKeyword(std::string_view field) { return kDeviceModes.match(field); }

}  // namespace vrx
