#include "commands/reply_parsing.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "records/vocabulary.h"
#include "platform/c_number.h"

namespace vrx {
namespace {

constexpr std::size_t kMaxCommandChars = 8191;
constexpr int kSensorFields = 14;
constexpr int kShortChamberFields = 8;   // up to the time constant
constexpr int kLongChamberFields = 11;   // plus cover, coefficient, LT-LC input
constexpr double kShortLineCover = 1.0;
constexpr double kShortLineDfuRes = 2.2;

// A reply line ends at its CR or its terminator; nothing behind either belongs to it.
std::string_view restOfLine(const char* p) {
    std::size_t n = 0;
    while (p[n] != '\0' && p[n] != '\r') ++n;
    return {p, n};
}

const char* nextSemicolon(const char* p) {
    std::string_view line = restOfLine(p);
    std::size_t at = line.find(';');
    return at == std::string_view::npos ? nullptr : p + at;
}

// Like one "%d" of scanf: blanks, sign, digits; fails without digits or outside the int range.
bool readInt(const char*& p, int& out) {
    long value = 0;
    std::size_t used = parseCLong(restOfLine(p), value);
    if (used == 0 || value < INT_MIN || value > INT_MAX) return false;
    out = int(value);
    p += used;
    return true;
}

bool matchLiteral(const char*& p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

template <std::size_t N>
int matchKeyword(const char* field, const std::array<std::string_view, N>& keywords) {
    if (field == nullptr) return -1;
    std::string_view line = restOfLine(field);
    for (std::size_t value = 0; value < N; ++value) {
        if (line.starts_with(keywords[value])) return int(value);
    }
    return -1;
}

// The quoted text of a field and the position of its closing quote; nullptr when ill-formed.
const char* quotedText(const char* field, std::size_t limit, std::string_view& text) {
    const char* fieldEnd = nextSemicolon(field);
    std::string_view head = restOfLine(field);
    std::size_t open = head.find('"');
    if (open == std::string_view::npos || (fieldEnd != nullptr && field + open > fieldEnd)) return nullptr;
    std::size_t close = head.find('"', open + 1);
    if (close == std::string_view::npos) return nullptr;
    std::size_t length = close - open - 1;
    if (length >= limit) return nullptr;
    text = head.substr(open + 1, length);
    return field + close;
}

void storeText(char* out, std::size_t capacity, std::string_view text) {
    std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Walks the ";"-separated fields of a SENSOR or CHAMBER reply. A quoted field moves the position to
// its closing quote, so a ";" inside the quotes does not split it; an ill-formed one leaves the
// position at the field's start and marks the line rejected.
class FieldWalker {
public:
    explicit FieldWalker(const char* start) : field_(start), position_(start) {}

    // Moves to the next field; false when no ";" follows (the line ends early).
    bool next() {
        const char* semi = nextSemicolon(position_);
        if (semi == nullptr) return false;
        field_ = position_ = semi + 1;
        return true;
    }

    const char* field() const { return field_; }
    bool rejected() const { return rejected_; }
    void reject() { rejected_ = true; }

    void text(char* out, std::size_t capacity, std::size_t storedChars) {
        std::string_view text;
        const char* close = quotedText(field_, 32, text);
        if (close == nullptr) {
            reject();
            return;
        }
        position_ = close;
        storeText(out, capacity, text.substr(0, storedChars));
    }

    // An integer field that is not a number gives 0; one outside the int range rejects the line
    // and leaves `out` as it was (the result is then false).
    bool integer(std::int32_t& out) {
        long value = 0;
        if (parseCLong(restOfLine(field_), value) == 0) {
            out = 0;
        } else if (value < INT32_MIN || value > INT32_MAX) {
            reject();
            return false;
        } else {
            out = std::int32_t(value);
        }
        return true;
    }

    // A real field that is not a number gives 0; an overflowing one rejects the line.
    void real(double& out) {
        double value = 0;
        if (parseCDouble(restOfLine(field_), value) == 0) {
            out = 0;
        } else if (!std::isfinite(value)) {
            reject();
        } else {
            out = value;
        }
    }

    void keyword(std::int32_t& out, int (*match)(const char*)) {
        int value = match(field_);
        if (value < 0) reject();
        else out = value;
    }

private:
    const char* field_;
    const char* position_;
    bool rejected_ = false;
};

using DateTimeNumbers = std::array<int, 6>;
enum BlankRule { BlankMatchesAnyRun, EverySeparatorExact };

// year-month-day hour:minute:second as six numbers, each from 0 to its highest value. As in a
// scanf format, the blank may match any run of blanks (also none); every other separator is exact.
bool scanDateTime(const char* text, BlankRule blank, const DateTimeNumbers& highest, DateTimeNumbers& v) {
    if (text == nullptr) return false;
    static constexpr char kSeparators[5] = {'-', '-', ' ', ':', ':'};
    const char* p = text;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) {
            const char separator = kSeparators[i - 1];
            if (separator == ' ' && blank == BlankMatchesAnyRun) {
                while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
            } else if (!matchLiteral(p, separator)) {
                return false;
            }
        }
        if (!readInt(p, v[i]) || v[i] < 0 || v[i] > highest[i]) return false;
    }
    return true;
}

}  // namespace

int MatchOperatingMode(const char* field) { return matchKeyword(field, kOperatingModeKeywords); }
int MatchChamberState(const char* field) { return matchKeyword(field, kChamberStateKeywords); }
int MatchChamberKind(const char* field) { return matchKeyword(field, kChamberKindKeywords); }
int MatchSensorMode(const char* field) { return matchKeyword(field, kSensorModeKeywords); }

bool FindReplyData(const char*& cursor, const char* command, int keyLength) {
    if (cursor == nullptr || command == nullptr) return false;
    std::size_t length = strnlen(command, kMaxCommandChars + 1);
    if (length < 1 || length > kMaxCommandChars) return false;
    std::string key(command, length);
    if (key.back() == '\r') key.pop_back();
    if (keyLength > 0 && std::size_t(keyLength) < key.size()) key.resize(std::size_t(keyLength));
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    const char* found = std::strstr(cursor, key.c_str());
    if (found == nullptr) return false;
    cursor = found + key.size();
    if (*cursor != ';') return false;
    ++cursor;
    return true;
}

bool ExtractQuoted(char* out, const char* field, std::size_t limit) {
    if (out == nullptr || field == nullptr || limit == 0) return false;
    std::string_view text;
    if (quotedText(field, limit, text) == nullptr) return false;
    storeText(out, limit, text);
    return true;
}

bool ParseDateTime(const char* text, CalendarTime& out) {
    DateTimeNumbers v;
    // A 16-bit field would wrap a wild number into a plausible one; such a line is not a time.
    if (!scanDateTime(text, BlankMatchesAnyRun, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, v)) return false;
    out.year = std::uint16_t(v[0]);
    out.month = std::uint16_t(v[1]);
    out.day = std::uint16_t(v[2]);
    out.hour = std::uint16_t(v[3]);
    out.minute = std::uint16_t(v[4]);
    out.second = std::uint16_t(v[5]);
    return true;
}

bool ParseConfigTime(const char* text, RecordTime& out) {
    DateTimeNumbers v;
    if (!scanDateTime(text, EverySeparatorExact, {0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, v)) return false;
    out = RecordTime{std::uint16_t(v[0]), std::uint8_t(v[1]), std::uint8_t(v[2]), std::uint8_t(v[3]),
                     std::uint8_t(v[4]), std::uint8_t(v[5]), 0};
    return true;
}

bool ParseModuleInfo(const char*& cursor, char (&name)[32], char (&id)[32], std::uint32_t& version) {
    if (cursor == nullptr) return false;
    const char* semi = nextSemicolon(cursor);
    if (semi == nullptr || std::size_t(semi - cursor) >= sizeof name) return false;
    storeText(name, sizeof name, std::string_view(cursor, std::size_t(semi - cursor)));

    const char* p = semi + 1;
    if (restOfLine(p).empty()) return false;

    int numbers[4] = {0, 0, 0, 0};
    const char* scan = p;
    if (!readInt(scan, numbers[0])) return false;
    for (int i = 1; i < 4 && matchLiteral(scan, '.') && readInt(scan, numbers[i]); ++i) {
    }
    version = PackVersion(numbers[0], numbers[1], numbers[2], numbers[3]);

    if (const char* behind = nextSemicolon(p)) p = behind + 1;
    if (restOfLine(p).empty()) return false;

    if (!ExtractQuoted(id, p, sizeof id)) return false;
    const char* after = nextSemicolon(p);
    cursor = after == nullptr ? nullptr : after + 1;
    return true;
}

bool ParseSensorLine(SensorDef& out, const char* cursor) {
    if (cursor == nullptr) return false;
    FieldWalker walk(cursor);
    for (int field = 0; field < kSensorFields; ++field) {
        if (field > 0 && !walk.next()) {
            walk.reject();
            break;
        }
        switch (field) {
            case 0: walk.text(out.id, sizeof out.id, sizeof out.id - 1); break;
            case 1: walk.text(out.description, sizeof out.description, sizeof out.description - 1); break;
            case 2: walk.text(out.units, sizeof out.units, sizeof out.units - 1); break;
            case 3:
                walk.integer(out.decimals);
                // The views print with this many decimals; keep it to what they can show.
                if (out.decimals < 0) out.decimals = 0;
                if (out.decimals > kMaxDecimals) out.decimals = kMaxDecimals;
                break;
            case 4: walk.real(out.minimum); break;
            case 5: walk.real(out.maximum); break;
            case 6: walk.keyword(out.mode, MatchSensorMode); break;
            case 7: walk.real(out.maxVolts); break;
            default: walk.real(out.coef[field - 8]); break;
        }
    }
    if (out.id[0] == '=') {
        std::memmove(out.id, out.id + 1, sizeof out.id - 1);
        out.id[sizeof out.id - 1] = '\0';
    }
    return !walk.rejected();
}

bool ParseChamberLine(ChamberDef& out, int chamber, ProjectParams& params, const char* cursor,
                      std::uint32_t deviceVersion) {
    if (cursor == nullptr || chamber < 0 || chamber >= kChambers) return false;
    const bool longLine = UsesLongChamberLine(deviceVersion);
    const int fields = longLine ? kLongChamberFields : kShortChamberFields;
    FieldWalker walk(cursor);
    for (int field = 0; field < fields; ++field) {
        if (field > 0 && !walk.next()) return false;
        switch (field) {
            case 0: walk.text(out.name, sizeof out.name, sizeof out.name - 1); break;
            case 1: walk.keyword(out.kind, MatchChamberKind); break;
            case 2: walk.real(out.square); break;
            case 3: walk.integer(out.tOpen); break;
            case 4: walk.integer(out.tClose); break;
            case 5: walk.real(out.flowMin); break;
            case 6: walk.real(out.flowMax); break;
            case 7: walk.real(out.tau); break;
            case 8: {
                double cover = params.cover[chamber];
                walk.real(cover);
                params.cover[chamber] = float(cover);
                break;
            }
            case 9: walk.real(out.dfuRes); break;
            case 10: {
                std::int32_t input = 0;
                // 0 means no input (255); anything but 1..8 would name a slot that is no user input.
                if (walk.integer(input))
                    params.ltInput[chamber] = input >= 1 && input <= kUserInputs ? std::uint8_t(input - 1) : kNoLtInput;
                break;
            }
        }
    }
    if (!longLine) {
        params.cover[chamber] = float(kShortLineCover);
        if (out.kind == ChamberStd || out.kind == ChamberAvg) out.dfuRes = kShortLineDfuRes;
    }
    return !walk.rejected();
}

bool ParseRecordCount(const char* data, int& count) {
    if (data == nullptr || restOfLine(data).empty()) return false;
    if (std::strncmp(data, "Empty", 5) == 0) {
        count = 0;
        return true;
    }
    const char* p = data;
    return readInt(p, count);
}

bool ParsePeriod(const char* data, int& first, int& interval) {
    if (data == nullptr) return false;
    const char* p = data;
    if (!readInt(p, first)) return false;
    if (matchLiteral(p, ';')) readInt(p, interval);
    return true;
}

}  // namespace vrx
