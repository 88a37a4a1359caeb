#pragma once
// Where the ";" of a data line stand, as one bit per byte, found 64 bytes at a time before any
// field is read. The next field's start then comes from two bit searches instead of from reading
// the field before to its end, so the processor reads several fields at once.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vrx {

class SeparatorIndex {
public:
    // A full record line is about 1200 bytes; a longer line has its first kSpan bytes indexed and
    // is read the general way beyond them.
    static constexpr std::ptrdiff_t kSpan = 4096;
    // How far after a position after() sees.
    static constexpr std::ptrdiff_t kReach = 57;

    // Indexes the ";" in [begin, end). When the whole line fits, the end of the line counts as one
    // too: its last byte when that is a carriage return (where a record's last value stops), else
    // end itself.
    SeparatorIndex(const char* begin, const char* end) : begin_(begin) {
        const std::ptrdiff_t length = end - begin < kSpan ? end - begin : kSpan;
        std::ptrdiff_t i = 0;
        for (; length - i >= 64; i += 64) {
            const std::uint64_t bits = semicolonsOf16(begin + i) | semicolonsOf16(begin + i + 16) << 16 |
                                       semicolonsOf16(begin + i + 32) << 32 | semicolonsOf16(begin + i + 48) << 48;
            std::memcpy(bits_ + i / 8, &bits, 8);
        }
        // The rest of the last part, the end's bit and the word after() may read past them.
        std::memset(bits_ + i / 8, 0, kTail);
        for (; length - i >= 16; i += 16) {
            const auto bits = std::uint16_t(semicolonsOf16(begin + i));
            std::memcpy(bits_ + i / 8, &bits, 2);
        }
        for (; i != length; ++i) {
            if (begin[i] == ';') mark(i);
        }
        if (length == end - begin) mark(length - (length != 0 && end[-1] == '\r'));
        // Past the end there are none, but past a cut-off part there may be some after() misses.
        last_ = length == end - begin ? end : begin + length - kReach;
    }

    // Bit i set when position + 1 + i is a separator, for i < kReach.
    std::uint64_t after(const char* position) const {
        const auto i = std::size_t(position + 1 - begin_);
        std::uint64_t w;
        std::memcpy(&w, bits_ + i / 8, 8);
        return w >> (i % 8);
    }
    // The last position whose after() sees every separator in its reach.
    const char* last() const { return last_; }

private:
    // Bit i set when p[i] is ";".
    static std::uint64_t semicolonsOf16(const char* p) {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'))));
#else
        std::uint64_t bits = 0;
        for (int i = 0; i < 16; ++i) bits |= std::uint64_t(p[i] == ';') << i;
        return bits;
#endif
    }
    void mark(std::ptrdiff_t i) { bits_[i / 8] = std::uint8_t(bits_[i / 8] | 1u << (i % 8)); }

    const char* const begin_;
    const char* last_;
    // One bit per byte, then room for the last part of under 64 bytes, the end's bit and a word of
    // zeros for after() to read past them.
    static constexpr std::size_t kTail = 8 + 1 + 8;
    std::uint8_t bits_[kSpan / 8 + kTail];
};

}  // namespace vrx
