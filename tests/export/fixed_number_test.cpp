#include "export/fixed_number.h"

#include "platform/c_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace vrx {
namespace {

std::string printed(double value, int decimals) {
    char buf[kFixedNumberRoom];
    csnprintf(buf, sizeof buf, "%.*f", decimals, value);  // whatever the process locale is
    return buf;
}

std::string fixed(double value, int decimals) {
    char buf[kFixedNumberRoom];
    return std::string(buf, fixedNumber(value, decimals, buf));
}

TEST(FixedNumber, PrintsAsPrintfDoes) {
    struct Case {
        double value;
        int decimals;
    };
    // Exact ties go to the even digit; values just beside a tie go to their side; small negative
    // values keep their sign; the largest scaled values leave the quick way.
    for (Case c : {Case{0.5, 0}, Case{1.5, 0}, Case{2.5, 0}, Case{-0.5, 0}, Case{0.125, 2}, Case{0.375, 2},
                   Case{1.005, 2}, Case{2.675, 2}, Case{-0.001, 2}, Case{-0.0, 1}, Case{0.0, 0}, Case{0.05, 2},
                   Case{12.5, 1}, Case{99999.999996, 5}, Case{21474.83648, 5}, Case{2147483647.5, 0},
                   Case{1e300, 3}, Case{-1e-300, 5}, Case{std::nextafter(0.5, 1.0), 0},
                   Case{std::nextafter(0.5, 0.0), 0}, Case{123456789.123, 3}})
        EXPECT_EQ(fixed(c.value, c.decimals), printed(c.value, c.decimals)) << c.value << " with " << c.decimals;

    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> wide(-1e7, 1e7), narrow(-3, 3);
    for (int i = 0; i < 200000; ++i) {
        const double value = i % 2 ? wide(random) : narrow(random);
        const int decimals = i % 6;
        ASSERT_EQ(fixed(value, decimals), printed(value, decimals)) << value << " with " << decimals;
        // Values on a grid of the decimals, the way instruments round, lie on or next to ties.
        const double grid = std::round(value * 1000) / 1000 + 0.0005;
        ASSERT_EQ(fixed(grid, decimals), printed(grid, decimals)) << grid << " with " << decimals;
    }
}

TEST(FixedNumber, DecimalsOutsideTheRangeAreClampedAndNonFiniteValuesGiveNothing) {
    EXPECT_EQ(fixed(1.25, -3), "1");
    EXPECT_EQ(fixed(1.123456789, 9), "1.12346");
    char buf[kFixedNumberRoom];
    EXPECT_EQ(fixedNumber(std::numeric_limits<double>::infinity(), 2, buf), 0u);
    EXPECT_EQ(fixedNumber(std::nan(""), 2, buf), 0u);
}

}  // namespace
}  // namespace vrx
