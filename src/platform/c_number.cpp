#include "platform/c_number.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace vrx {
namespace {

// The C locale object, made once; uselocale() switches only the calling thread, so formatting here
// never races with a setlocale() elsewhere and never disturbs the rest of the process.
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

int vformatC(char* buf, std::size_t size, const char* fmt, va_list args) {
    CLocaleScope scope;
    return std::vsnprintf(buf, size, fmt, args);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::size_t skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return i;
}


}  // namespace

void appendShortestNumber(double v, std::string& out) {
    char buffer[32];
    // to_chars never looks at the locale.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

std::string shortestNumber(double v) {
    std::string text;
    appendShortestNumber(v, text);
    return text;
}

std::string cformat(const char* fmt, ...) {
    char small[256];
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int n = vformatC(small, sizeof small, fmt, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(again);
        return out;
    }
    if (std::size_t(n) < sizeof small) {
        out.assign(small, std::size_t(n));
    } else {
        out.resize(std::size_t(n) + 1);
        vformatC(out.data(), out.size(), fmt, again);
        out.resize(std::size_t(n));
    }
    va_end(again);
    return out;
}

int csnprintf(char* buf, std::size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = vformatC(buf, size, fmt, args);
    va_end(args);
    return n;
}

std::size_t parseCDouble(std::string_view text, double& out) {
    const std::size_t start = skipBlanks(text);
    std::size_t i = start;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t numberStart = i;
    // A mantissa digit must come first, before or right after the point: that keeps out the
    // "inf", "nan" and sign forms from_chars would read, so its reading is the plain decimal one.
    const bool digitFirst = i < text.size() && isDigit(text[i]);
    const bool pointFirst = !digitFirst && i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1]);
    if (!digitFirst && !pointFirst) return 0;
    const char* const begin = text.data() + numberStart;
    double value = 0;
    auto result = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value unset on overflow and underflow; strtod's ±HUGE_VAL or 0 is what
        // callers expect. The span is already known to be a plain decimal number.
        std::string span(begin, result.ptr);
        value = strtod_l(span.c_str(), nullptr, cLocale());
    } else if (result.ec != std::errc()) {
        return 0;
    }
    out = negative ? -value : value;
    return std::size_t(result.ptr - text.data());
}

std::size_t parseCLong(std::string_view text, long& out) {
    std::size_t i = skipBlanks(text);
    // One sign at most; from_chars reads a "-" itself but no "+".
    const bool plus = i < text.size() && text[i] == '+';
    if (plus) ++i;
    const std::size_t signStart = i;
    if (!plus && i < text.size() && text[i] == '-') ++i;
    if (i == text.size() || !isDigit(text[i])) return 0;
    long value = 0;
    auto result = std::from_chars(text.data() + signStart, text.data() + text.size(), value);
    // Out of range saturates as strtol does; from_chars has then still read every digit.
    if (result.ec == std::errc::result_out_of_range) value = text[signStart] == '-' ? LONG_MIN : LONG_MAX;
    out = value;
    return std::size_t(result.ptr - text.data());
}

double cToDouble(std::string_view text) {
    double v = 0;
    return parseCDouble(text, v) ? v : 0.0;
}

long cToLong(std::string_view text) {
    long v = 0;
    return parseCLong(text, v) ? v : 0;
}

}  // namespace vrx
