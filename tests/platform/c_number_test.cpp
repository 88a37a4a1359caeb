/*
 * Checks number reading and printing that must not depend on the process locale. parseCDouble and
 * parseCLong return how many characters they used and leave the output alone when that is 0, while
 * cToDouble and cToLong give 0 in that case; both forms are run over the same tables. cformat and
 * csnprintf must print a dot even in a run whose locale has a decimal comma, and
 * test::decimalCommaRun tells the tests which result to expect from plain snprintf.
 */
#include <clocale>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "platform/c_number.h"
#include "test_support.h"

namespace vrx {
namespace {

// The used count starts at the beginning of the text and includes leading blanks: " 12abc" uses 3,
// one blank and two digits. A count of 0 means that there is no number.
struct DoubleCase {
    const char* text;
    std::size_t used;
    double value;
};

class ParseCDouble : public testing::TestWithParam<DoubleCase> {};

TEST_P(ParseCDouble, ReadsOnlyThePlainDecimalForm) {
    const auto& c = GetParam();
    // A start value that no row expects, so a write to the output on failure would show.
    double out = -12345.0;
    EXPECT_EQ(parseCDouble(c.text, out), c.used) << '"' << c.text << '"';
    if (c.used > 0) EXPECT_DOUBLE_EQ(out, c.value) << '"' << c.text << '"';
    else EXPECT_EQ(out, -12345.0) << "untouched when there is no number";
    EXPECT_DOUBLE_EQ(cToDouble(c.text), c.used ? c.value : 0.0);
}

// An exponent without digits is given back, so "1e+" uses 1 character and reads as 1. Overflow and
// underflow still count as numbers: "1e400" uses all 5 characters and gives HUGE_VAL, and "1e-400"
// uses 6 and gives 0, which the count tells apart from no number.
INSTANTIATE_TEST_SUITE_P(Table, ParseCDouble, testing::Values(
    DoubleCase{"0.0020", 6, 0.002},
    DoubleCase{"-.5", 3, -0.5},
    DoubleCase{"+7.", 3, 7.0},
    DoubleCase{" 12abc", 3, 12.0},
    DoubleCase{"\t 3.25;", 6, 3.25},
    DoubleCase{"1e", 1, 1.0},
    DoubleCase{"+-5", 0, 0.0},
    DoubleCase{"-+.5", 0, 0.0},
    DoubleCase{"inf", 0, 0.0},
    DoubleCase{"-nan", 0, 0.0},
    DoubleCase{"1e+", 1, 1.0},
    DoubleCase{"1E-3x", 4, 0.001},
    DoubleCase{"2.5e2", 5, 250.0},
    DoubleCase{".e5", 0, 0},
    DoubleCase{".", 0, 0},
    DoubleCase{"-", 0, 0},
    DoubleCase{"", 0, 0},
    DoubleCase{"   ", 0, 0},
    DoubleCase{"inf", 0, 0},
    DoubleCase{"-infinity", 0, 0},
    DoubleCase{"nan", 0, 0},
    DoubleCase{"NAN(1)", 0, 0},
    DoubleCase{"0x10", 1, 0.0},
    DoubleCase{"1,5", 1, 1.0},
    DoubleCase{"1e400", 5, HUGE_VAL},
    DoubleCase{"-1e400", 6, -HUGE_VAL},
    DoubleCase{"1e-400", 6, 0.0},
    DoubleCase{"00012.50", 8, 12.5}));

struct LongCase {
    const char* text;
    std::size_t used;
    long value;
};

class ParseCLong : public testing::TestWithParam<LongCase> {};

TEST_P(ParseCLong, ReadsDecimalDigitsOnly) {
    const auto& c = GetParam();
    long out = -777;
    EXPECT_EQ(parseCLong(c.text, out), c.used) << '"' << c.text << '"';
    EXPECT_EQ(out, c.used ? c.value : -777) << '"' << c.text << '"';
    EXPECT_EQ(cToLong(c.text), c.used ? c.value : 0);
}

// A value too large for long becomes the nearest limit, yet its digits are all used: twenty nines
// give 20 and the maximum. The text "0x10" stops after its first 0, as there is no hexadecimal
// form.
INSTANTIATE_TEST_SUITE_P(Table, ParseCLong, testing::Values(
    LongCase{"42", 2, 42},
    LongCase{"  -17 px", 5, -17},
    LongCase{"+3", 2, 3},
    LongCase{"0x10", 1, 0},
    LongCase{"1.9", 1, 1},
    LongCase{"abc", 0, 0},
    LongCase{"-", 0, 0},
    LongCase{"+-5", 0, 0},
    LongCase{"-+5", 0, 0},
    LongCase{"--5", 0, 0},
    LongCase{"", 0, 0},
    LongCase{"9223372036854775807", 19, std::numeric_limits<long>::max()},
    LongCase{"-9223372036854775808", 20, std::numeric_limits<long>::min()},
    LongCase{"99999999999999999999", 20, std::numeric_limits<long>::max()},
    LongCase{"-99999999999999999999", 21, std::numeric_limits<long>::min()}));

// The view covers two characters of a longer run of digits. A parser that looked for a terminator
// instead of the view's length would return 12345.
TEST(ParseCDouble, StopsAtTheEndOfAViewThatIsNotTerminated) {
    std::string backing = "12345";
    double out = 0;
    EXPECT_EQ(parseCDouble(std::string_view(backing).substr(0, 2), out), 2u);
    EXPECT_EQ(out, 12.0);
}

// The test main sets the process locale from the environment, as the programs' Qt application
// object does; in the decimal-comma run plain printf really writes a comma, which is exactly what
// cformat must never do.
TEST(CFormat, UsesADotWhateverTheProcessLocale) {
    char plain[32];
    std::snprintf(plain, sizeof plain, "%.4f", 0.002);
    if (test::decimalCommaRun()) {
        EXPECT_STREQ(plain, "0,0020") << "the run is not really in a comma locale";
    }

    EXPECT_EQ(cformat("%.4f", 0.002), "0.0020");
    EXPECT_EQ(cformat("%g;%d;%s", 1.5, 7, "x"), "1.5;7;x");
    char buf[16];
    EXPECT_EQ(csnprintf(buf, sizeof buf, "%1.2f", -3.14159), 5);
    EXPECT_STREQ(buf, "-3.14");
}

// Two checks are needed: setlocale reports the process-wide locale, while snprintf follows the
// thread's own locale if one is set. The name is copied because a later setlocale call may
// overwrite the string it returned.
TEST(CFormat, LeavesTheThreadLocaleAsItWas) {
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = before ? before : "";
    cformat("%f", 1.0);
    char plain[16];
    std::snprintf(plain, sizeof plain, "%.1f", 0.5);
    EXPECT_EQ(std::string(plain), test::decimalCommaRun() ? "0,5" : "0.5");
    EXPECT_EQ(saved, std::setlocale(LC_NUMERIC, nullptr));
}

TEST(CFormat, LongOutputIsComplete) {
    std::string big(1000, 'a');
    std::string out = cformat("[%s|%.3f]", big.c_str(), 2.5);
    EXPECT_EQ(out, "[" + big + "|2.500]");
}

// The full text "12.500" has 6 characters. The buffer of 4 holds three of them and the terminator,
// and a result not below the buffer size tells the caller that text was cut.
TEST(CFormat, TruncatesIntoASmallBufferAndReportsTheFullLength) {
    char buf[4];
    EXPECT_EQ(csnprintf(buf, sizeof buf, "%.3f", 12.5), 6);
    EXPECT_STREQ(buf, "12.");
}

}  // namespace
}  // namespace vrx
