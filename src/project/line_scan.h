#pragma once
// Number scanning for the instrument's data lines, in the C locale whatever the process locale is.
// Integers: blanks, optional sign, decimal digits. Values: blanks, optional sign, digits, optional
// "." and fraction, optional exponent. Nothing else ("inf", "nan", hexadecimal) is a number.
// Inline because a full record line holds about a hundred numbers. The numbers the instrument sends
// (a sign, a few digits, a short fraction) are read eight bytes at a time; every other form goes the
// general, byte by byte way.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "project/word_scan.h"

namespace vrx::linescan {

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Blanks as the C library's isspace sees them in the C locale.
inline bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const char* skipBlanks(const char* p, const char* end) {
    while (p != end && isBlank(*p)) ++p;
    return p;
}

// Returns the position after the number, or nullptr when no number starts at p. Out of range
// saturates like strtol. The general ways stay out of line so that the common one inlines small.
[[gnu::noinline]] inline const char* scanLongGeneral(const char* p, const char* end, long& out) {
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

inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Returns the position after the value, or nullptr when no value starts at p.
[[gnu::noinline]] inline const char* scanDoubleGeneral(const char* p, const char* end, double& out) {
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

// The sign at q, if any: whether it is "-", and q moved past it.
[[gnu::always_inline]] inline bool takeSign(const char*& q, const char* end) {
    const bool negative = q != end && *q == '-';
    if (q != end && (*q == '-' || *q == '+')) ++q;
    return negative;
}

// A sign and one to seven digits; longer numbers and leading blanks go the general way.
[[gnu::always_inline]] inline const char* scanLong(const char* p, const char* end, long& out) {
    const char* q = p;
    const bool negative = takeSign(q, end);
    const std::uint64_t w = wordscan::load(q, end);
    const int digits = wordscan::digitRun(w);
    if (digits == 0 || digits == 8) return scanLongGeneral(p, end, out);
    const long magnitude = long(wordscan::digitsValue(w, digits));
    out = negative ? -magnitude : magnitude;
    return q + digits;
}

// A sign, one to seven digits and optionally "." with up to seven more: fourteen digits at most,
// so the mantissa is exact and one division by a power of ten rounds correctly, as in the general
// way. Exponents, blanks and longer digit runs go the general way.
[[gnu::always_inline]] inline const char* scanDouble(const char* p, const char* end, double& out) {
    static constexpr std::uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    const char* q = p;
    const bool negative = takeSign(q, end);
    const std::uint64_t w = wordscan::load(q, end);
    const std::uint64_t flags = wordscan::nonDigits(w);
    const int digits = wordscan::firstFlagged(flags);
    if (digits == 0 || digits == 8) return scanDoubleGeneral(p, end, out);
    char next = wordscan::byteAt(w, digits);
    std::uint64_t mantissa;
    int fraction = 0;
    if (next != '.') {
        mantissa = wordscan::digitsValue(w, digits);
        q += digits;
    } else if (const int stop = wordscan::firstFlagged(flags & (flags - 1)); stop < 8) {
        // The whole number is in this word: the fraction digits are moved down over the point
        // and both parts are converted at once.
        fraction = stop - digits - 1;
        const std::uint64_t whole = (std::uint64_t(1) << (8 * digits)) - 1;
        mantissa = wordscan::digitsValue((w & whole) | ((w >> 8) & ~whole), stop - 1);
        q += stop;
        next = wordscan::byteAt(w, stop);
    } else {
        q += digits + 1;
        const std::uint64_t g = wordscan::load(q, end);
        fraction = wordscan::digitRun(g);
        if (fraction == 8) return scanDoubleGeneral(p, end, out);
        mantissa = wordscan::digitsValue(w, digits) * kScale[fraction];
        if (fraction != 0) mantissa += wordscan::digitsValue(g, fraction);
        q += fraction;
        next = wordscan::byteAt(g, fraction);
    }
    if (next == 'e' || next == 'E') return scanDoubleGeneral(p, end, out);
    // Fourteen digits at most: the signed conversion, one instruction without an unsigned one, is exact.
    const double value = double(static_cast<std::int64_t>(mantissa)) / kPow10[fraction];
    out = negative ? -value : value;
    return q;
}

// The value that fills [from, to) exactly, in the form the instrument sends: an optional "-", then
// up to eight digits with at most one "." among them, ending in a digit. Returns false for anything
// else (the caller then scans the general way). What it accepts, scanDouble reads to the same end
// and value. The eight bytes before to are read, so they must lie inside the text.
[[gnu::always_inline]] inline bool valueFilling(const char* from, const char* to, double& out) {
    // keep[n]: the top n bytes of a word, where the n characters before to stand.
    static constexpr std::uint64_t kKeep[9] = {0,
                                               0xFF00000000000000ull,
                                               0xFFFF000000000000ull,
                                               0xFFFFFF0000000000ull,
                                               0xFFFFFFFF00000000ull,
                                               0xFFFFFFFFFF000000ull,
                                               0xFFFFFFFFFFFF0000ull,
                                               0xFFFFFFFFFFFFFF00ull,
                                               ~std::uint64_t(0)};
    const bool negative = *from == '-';
    const std::size_t length = std::size_t(to - from) - negative;  // digits and point
    if (length - 1 > 7) return false;  // none, more than eight, or to before from
    // The digits as the values 0 to 9 in the top bytes, the bytes before them 0 (leading zeros).
    const std::uint64_t x = (wordscan::loadFull(to - 8) ^ wordscan::kZeroDigits) & kKeep[length];
    const std::uint64_t nonDigit = ((x + wordscan::kOnes * 0x76) | x) & wordscan::kHighBits;
    std::uint64_t digits = x;
    int fraction = 0;
    if (nonDigit != 0) {
        // One non-digit, a ".", not the last character. As nonDigits() says, the lowest flagged
        // byte is exact.
        const int at = std::countr_zero(nonDigit) - 7;  // bit position of the flagged byte
        if ((nonDigit & (nonDigit - 1)) != 0 || at == 56 || ((x >> at) & 0xFF) != ('.' ^ '0')) return false;
        // The bytes below the point move up over it.
        const std::uint64_t fromPoint = ~std::uint64_t(0) << at;
        digits = (x & fromPoint << 8) | (x & ~fromPoint) << 8;
        fraction = 7 - (at >> 3);
    }
    const double value = double(static_cast<std::int64_t>(wordscan::digitsOfWord(digits))) / kPow10[fraction];
    out = negative ? -value : value;
    return true;
}

}  // namespace vrx::linescan
