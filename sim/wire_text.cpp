/*
 * Converts between text on the line and values: local date-times, quoted fields and ASCII case.
 * The functions keep no state, and those that can fail set their result only on success.
 * splitFields leaves the quotes in place, and unquote takes them off.
 */
#include "wire_text.h"

#include "platform/c_number.h"

namespace vrx::sim {

std::string formatDateTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return cformat("%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min, tm.tm_sec);
}

bool parseDateTime(std::string_view text, std::time_t& out) {
    static constexpr char kSeparators[] = {'-', '-', ' ', ':', ':'};
    long parts[6] = {};
    for (int i = 0; i < 6; ++i) {
        // The count of characters used moves the text on, and 0 means no number was found. Leading
        // zeros are not needed: "2024-3-5 7:08:09" is read too. What follows the seconds is not
        // examined.
        std::size_t used = parseCLong(text, parts[i]);
        if (used == 0) return false;
        text.remove_prefix(used);
        if (i < 5) {
            if (text.empty() || text.front() != kSeparators[i]) return false;
            text.remove_prefix(1);
        }
    }
    // Checked before mktime, which would carry minute 75 into the next hour; the comparison of day
    // and month afterwards would not notice that.
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 || parts[3] < 0 || parts[3] > 23 ||
        parts[4] < 0 || parts[4] > 59 || parts[5] < 0 || parts[5] > 59 || parts[0] < 1970 || parts[0] > 9999)
        return false;
    std::tm tm{};
    tm.tm_year = int(parts[0]) - 1900;
    tm.tm_mon = int(parts[1]) - 1;
    tm.tm_mday = int(parts[2]);
    tm.tm_hour = int(parts[3]);
    tm.tm_min = int(parts[4]);
    tm.tm_sec = int(parts[5]);
    // -1 leaves it to mktime to work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = mktime(&tm);
    // mktime moves 30 February to March: such a day does not exist.
    if (t == std::time_t(-1) || tm.tm_mday != int(parts[2]) || tm.tm_mon != int(parts[1]) - 1) return false;
    out = t;
    return true;
}

// The fields are views into line, which must outlive them. Empty fields count: 1;"a;b"; gives
// three, the last one empty, and an empty line gives one.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ';' && !quoted) {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Text outside the pair of quotes is ignored. For "LT 1" the quotes are at 0 and 5, so the length
// is 5 - 0 - 1 = 4.
bool unquote(std::string_view field, std::size_t maxChars, std::string& out) {
    std::size_t open = field.find('"');
    if (open == std::string_view::npos) return false;
    std::size_t close = field.find('"', open + 1);
    if (close == std::string_view::npos || close - open - 1 > maxChars) return false;
    out.assign(field.substr(open + 1, close - open - 1));
    return true;
}

// ASCII only: the process locale must not change what goes on the wire.
namespace {
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

std::string upperCase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = asciiUpper(c);
    return s;
}

std::string lowerCase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = asciiLower(c);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Equal lengths are what allow the loop to index b by the size of a.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

}  // namespace vrx::sim
