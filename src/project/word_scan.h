#pragma once
// Eight bytes of a data line at a time: loads that never reach past the end of the text, and the
// byte tests and digit conversion the line scanner builds on. The first byte of the text is the
// lowest byte of a word.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vrx::wordscan {

static_assert(std::endian::native == std::endian::little);

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
inline constexpr std::uint64_t kZeroDigits = kOnes * '0';

// The eight bytes from p; those at or past end read as NUL, which ends a line anyway.
inline std::uint64_t load(const char* p, const char* end) {
    std::uint64_t w = 0;
    if (end - p >= 8) {
        std::memcpy(&w, p, 8);
    } else {
        std::memcpy(&w, p, std::size_t(end - p));
    }
    return w;
}

// The eight bytes from p, which the caller knows to be inside the text.
inline std::uint64_t loadFull(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline char byteAt(std::uint64_t w, int i) { return static_cast<char>(w >> (8 * i)); }

// The high bit of every byte that is not a decimal digit. Carries out of a non-digit byte only
// disturb the bytes after it, so the lowest flagged byte is exact; a "." makes no carry either, so
// after one the next flagged byte is exact too.
inline std::uint64_t nonDigits(std::uint64_t w) {
    const std::uint64_t x = w ^ kZeroDigits;
    return ((x + kOnes * 0x76) | x) & kHighBits;
}

// The position of the lowest flagged byte of a nonDigits mask, 8 when there is none.
inline int firstFlagged(std::uint64_t flags) { return std::countr_zero(flags) >> 3; }

// How many decimal digits the word starts with (0 to 8).
inline int digitRun(std::uint64_t w) { return firstFlagged(nonDigits(w)); }

// Position of the first byte equal to c (0 to 7), or 8 when there is none. As above, only bytes
// after the first match can be flagged wrongly.
inline int find(std::uint64_t w, char c) {
    const std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
    return std::countr_zero((x - kOnes) & ~x & kHighBits) >> 3;
}

// The value of eight digits, each byte 0 to 9, the first (lowest) byte the most significant: pairs,
// quads and the two halves are combined with three multiplications.
inline std::uint32_t digitsOfWord(std::uint64_t x) {
    x = x * 10 + (x >> 8);
    constexpr std::uint64_t kPairs = 0x000000FF000000FFull;
    x = ((x & kPairs) * (100 + (1000000ull << 32)) + ((x >> 16) & kPairs) * (1 + (10000ull << 32))) >> 32;
    return static_cast<std::uint32_t>(x);
}

// The value of the first n digits of w (n from 1 to 8, at most digitRun(w)). The digits are moved
// to the top of the word so that the bytes below act as leading zeros.
inline std::uint32_t digitsValue(std::uint64_t w, int n) { return digitsOfWord((w ^ kZeroDigits) << (64 - 8 * n)); }

}  // namespace vrx::wordscan
