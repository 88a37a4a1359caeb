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

std::size_t skipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && isDigit(text[i])) ++i;
    return i;
}

}  // namespace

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
    std::size_t start = skipBlanks(text);
    std::size_t i = start;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t numberStart = i;
    std::size_t intEnd = skipDigits(text, i);
    std::size_t end = intEnd;
    std::size_t fracDigits = 0;
    if (end < text.size() && text[end] == '.') {
        std::size_t fracEnd = skipDigits(text, end + 1);
        fracDigits = fracEnd - (end + 1);
        if (intEnd > numberStart || fracDigits > 0) end = fracEnd;
    }
    if (intEnd == numberStart && fracDigits == 0) return 0;  // no mantissa digits at all
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        std::size_t expEnd = skipDigits(text, e);
        if (expEnd > e) end = expEnd;  // an exponent counts only when digits follow
    }
    double value = 0;
    auto result = std::from_chars(text.data() + numberStart, text.data() + end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value unset on overflow and underflow; strtod's ±HUGE_VAL or 0 is what
        // callers expect. The span is already known to be a plain decimal number.
        std::string span(text.substr(numberStart, end - numberStart));
        value = strtod_l(span.c_str(), nullptr, cLocale());
    } else if (result.ec != std::errc()) {
        return 0;
    }
    out = negative ? -value : value;
    return end;
}

std::size_t parseCLong(std::string_view text, long& out) {
    std::size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t digitsStart = i;
    std::size_t end = skipDigits(text, i);
    if (end == digitsStart) return 0;
    // Accumulate negatively so LONG_MIN fits; saturate on overflow as strtol does.
    long value = 0;
    bool overflow = false;
    for (std::size_t k = digitsStart; k < end; ++k) {
        int d = text[k] - '0';
        if (!overflow) {
            if (value < (LONG_MIN + d) / 10) overflow = true;
            else value = value * 10 - d;
        }
    }
    if (overflow) out = negative ? LONG_MIN : LONG_MAX;
    else if (!negative && value == LONG_MIN) out = LONG_MAX;
    else out = negative ? value : -value;
    return end;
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
