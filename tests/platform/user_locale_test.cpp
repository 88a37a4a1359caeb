/*
 * Checks the conversion between decimal text of the C locale and the user's separator, and the
 * locale built on Qt. FixedSeparator is installed through a ScopedUserLocale, so toLocaleDecimal
 * and fromLocaleDecimal see a separator chosen by the test. One test leaves the locale of the run
 * in place and adapts its expectation to it. The QtUserLocale tests name their locale, so they do
 * not depend on the settings of the machine.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "platform/qt_user_locale.h"
#include "platform/user_locale.h"
#include "test_support.h"

namespace vrx {
namespace {

// Only the separator matters to the conversions tested with it, so dates and times are left empty.
class FixedSeparator final : public UserLocale {
public:
    explicit FixedSeparator(std::string sep) : sep_(std::move(sep)) {}
    std::string DecimalSeparator() override { return sep_; }
    std::string ShortDate(int, int, int) override { return {}; }
    std::string TimeText(int, int, int, bool) override { return {}; }

private:
    std::string sep_;
};

struct PrintCase {
    const char* separator;
    const char* in;
    const char* out;
};

class LocaleDecimalPrint : public testing::TestWithParam<PrintCase> {};

TEST_P(LocaleDecimalPrint, ReplacesOnlyTheFirstDot) {
    test::ScopedUserLocale user(std::make_unique<FixedSeparator>(GetParam().separator));
    EXPECT_EQ(toLocaleDecimal(GetParam().in), GetParam().out);
}

// A text without a dot passes unchanged, and later dots stay: 1.2.3 becomes 1,2.3. With an empty
// separator the dot is kept, since removing it would turn 3.5 into 35.
INSTANTIATE_TEST_SUITE_P(Table, LocaleDecimalPrint, testing::Values(
    PrintCase{",", "12.50", "12,50"},
    PrintCase{",", "1.2.3", "1,2.3"},
    PrintCase{",", "42", "42"},
    PrintCase{",", "-1.5e-03", "-1,5e-03"},
    PrintCase{".", "12.50", "12.50"},
    PrintCase{",;", "3.5", "3,5"},              // only the first character counts
    PrintCase{"\u066B", "3.5", "3\u066B5"},     // a separator of more than one byte stays whole
    PrintCase{"", "3.5", "3.5"}));

struct ReadCase {
    const char* separator;
    const char* in;
    double value;
};

class LocaleDecimalRead : public testing::TestWithParam<ReadCase> {};

TEST_P(LocaleDecimalRead, ConvertsTheLeadingNumberInTheCLocale) {
    test::ScopedUserLocale user(std::make_unique<FixedSeparator>(GetParam().separator));
    EXPECT_DOUBLE_EQ(fromLocaleDecimal(GetParam().in), GetParam().value) << GetParam().in;
}

// Only the first separator counts as the decimal point, so 1,5,7 ends at the second comma and
// gives 1.5. With a dot as separator a comma is just the end of the number, so 2,75 gives 2. The
// word inf gives 0, although strtod would take it as infinity.
INSTANTIATE_TEST_SUITE_P(Table, LocaleDecimalRead, testing::Values(
    ReadCase{",", "12,5", 12.5},
    ReadCase{",", "  -0,25 V", -0.25},
    ReadCase{",", "1,5,7", 1.5},
    ReadCase{",", "1.5", 1.5},       // a dot still reads as the C locale reads it
    ReadCase{",", "", 0.0},
    ReadCase{",", "abc", 0.0},
    ReadCase{",", "inf", 0.0},
    ReadCase{".", "2.75", 2.75},
    ReadCase{".", "2,75", 2.0},
    ReadCase{"\u066B", "3\u066B5", 3.5}));

TEST(LocaleDecimalRead, LooksAtTheFirst255CharactersOnly) {
    test::ScopedUserLocale user(std::make_unique<FixedSeparator>(","));
    // 253 blanks and "12" fill the 255 characters, so the fraction is cut off. With 252 blanks
    // "7,5" just fits, and 300 blanks leave no digit in reach.
    std::string blanks(253, ' ');
    EXPECT_DOUBLE_EQ(fromLocaleDecimal(blanks + "12,5"), 12.0) << "the comma is character 256";
    EXPECT_DOUBLE_EQ(fromLocaleDecimal(std::string(252, ' ') + "7,5"), 7.5) << "the last digit is character 255";
    EXPECT_DOUBLE_EQ(fromLocaleDecimal(std::string(300, ' ') + "9"), 0.0);
}

TEST(LocaleDecimal, TheRunLocaleIsTheOneTheEnvironmentAsks) {
    std::string printed = toLocaleDecimal("0.5");
    // No FixedSeparator is installed here. In a decimal comma run the comma is required outright;
    // otherwise the expected separator is asked from the system locale.
    if (test::decimalCommaRun()) {
        EXPECT_EQ(printed, "0,5");
        EXPECT_DOUBLE_EQ(fromLocaleDecimal("0,5"), 0.5);
    } else {
        EXPECT_EQ(printed, "0" + QLocale::system().decimalPoint().toStdString().substr(0, 1) + "5");
    }
}

TEST(QtUserLocale, GermanShortDateAndTime) {
    QtUserLocale de(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.DecimalSeparator(), ",");
    EXPECT_EQ(de.ShortDate(2013, 7, 15), "15.07.13");
    EXPECT_EQ(de.TimeText(8, 30, 5, true), "08:30:05");
    EXPECT_EQ(de.TimeText(8, 30, 5, false), "08:30");
}

TEST(QtUserLocale, EnglishTimeKeepsItsDayPeriod) {
    QtUserLocale us(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.DecimalSeparator(), ".");
    std::string withSeconds = us.TimeText(14, 5, 9, true);
    std::string without = us.TimeText(14, 5, 9, false);
    // Searched for instead of compared whole, because the blank before the day period differs
    // between versions of the locale data.
    EXPECT_NE(withSeconds.find("2:05:09"), std::string::npos) << withSeconds;
    EXPECT_NE(without.find("2:05"), std::string::npos) << without;
    // The seconds are 09, and neither hour nor minute contains that text, so finding it would mean
    // that the seconds were printed.
    EXPECT_EQ(without.find("09"), std::string::npos) << without;
    EXPECT_NE(without.find("PM"), std::string::npos) << without;
}

TEST(QtUserLocale, ImpossibleDatesAndTimesGiveEmptyTexts) {
    QtUserLocale de(QLocale(QLocale::German, QLocale::Germany));
    // The date does not exist in the calendar and the hour below is past 23. Callers get an empty
    // text, not a date or time moved to the nearest valid one.
    EXPECT_EQ(de.ShortDate(2013, 2, 30), "");
    EXPECT_EQ(de.ShortDate(0, 0, 0), "");
    EXPECT_EQ(de.TimeText(25, 0, 0, true), "");
}

}  // namespace
}  // namespace vrx
