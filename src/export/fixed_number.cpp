#include "export/fixed_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vrx {
namespace {

constexpr double kPow10[] = {1, 10, 100, 1000, 10000, 100000};
constexpr int kMostDecimals = 5;
// Scaled values below this are whole numbers a double holds exactly, and the one rounding of the
// scaling moves them by less than kTieMargin.
constexpr double kLargestScaled = 2147483648.0;  // 2^31: the scaling errs by 2^-22 at most
constexpr double kTieMargin = 1.0 / (1 << 20);

}  // namespace

std::size_t fixedNumber(double value, int decimals, char* out) {
    if (!std::isfinite(value)) return 0;
    decimals = decimals < 0 ? 0 : (decimals > kMostDecimals ? kMostDecimals : decimals);
    const double scaled = std::fabs(value) * kPow10[decimals];
    const double fraction = scaled - std::floor(scaled);
    if (scaled < kLargestScaled && std::fabs(fraction - 0.5) > kTieMargin) {
        // Far from a tie the scaled value rounds as the exact decimal expansion does.
        auto digits = static_cast<std::uint64_t>(std::floor(scaled) + (fraction > 0.5 ? 1 : 0));
        char reversed[24];
        int n = 0;
        for (int i = 0; i <= decimals || digits != 0; ++i) {
            if (i == decimals && decimals > 0) reversed[n++] = '.';
            reversed[n++] = char('0' + digits % 10);
            digits /= 10;
        }
        char* at = out;
        if (std::signbit(value)) *at++ = '-';
        while (n > 0) *at++ = reversed[--n];
        return std::size_t(at - out);
    }
    // Near a tie, or large: the exact conversion decides.
    const auto done = std::to_chars(out, out + kFixedNumberRoom, value, std::chars_format::fixed, decimals);
    return done.ec == std::errc{} ? std::size_t(done.ptr - out) : 0;
}

}  // namespace vrx
