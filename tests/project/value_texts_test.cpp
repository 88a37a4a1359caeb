/*
 * Checks the texts built for numbers, times, intervals and sensor names. Most number and time
 * tests first install a locale with fixed forms, so the expected strings do not depend on the
 * machine; one test leaves the run's own locale in place to cover its decimal separator. The
 * sensor texts are compared without installing a locale.
 */
#include "project/value_texts.h"

#include <gtest/gtest.h>
#include <memory>

#include "platform/codepage.h"
#include "test_support.h"

namespace vrx {
namespace {

// A user locale with fixed, recognisable forms, so the texts' own composition is what is tested.
class FixedLocale final : public UserLocale {
public:
    explicit FixedLocale(std::string separator) : separator_(std::move(separator)) {}
    std::string DecimalSeparator() override { return separator_; }
    // Day, month and year are joined by a character no ordinary date uses, so a swapped argument
    // or a bypassed locale shows up in the result.
    std::string ShortDate(int year, int month, int day) override {
        return std::to_string(day) + "|" + std::to_string(month) + "|" + std::to_string(year);
    }
    std::string TimeText(int hour, int minute, int second, bool withSeconds) override {
        return std::to_string(hour) + "h" + std::to_string(minute) + (withSeconds ? "m" + std::to_string(second) : "");
    }

private:
    std::string separator_;
};

TEST(ValueTexts, NumbersTakeTheUserDecimalSeparator) {
    struct Case {
        double x;
        int decimals;
        const char* point;
        const char* comma;
    };
    // Decimals are limited to 0 through 5: asking for 9 gives "7.00000" and asking for -1 gives
    // "7". The value -0.5 at 0 decimals rounds to zero but keeps its sign.
    for (Case c : {Case{3.14159, 2, "3.14", "3,14"}, Case{-0.5, 0, "-0", "-0"}, Case{2.5, 5, "2.50000", "2,50000"},
                   Case{1234.5678, 1, "1234.6", "1234,6"}, Case{7, 9, "7.00000", "7,00000"},
                   Case{7, -1, "7", "7"}}) {
        {
            // The enclosing braces end this locale's scope before the comma locale is installed.
            test::ScopedUserLocale point(std::make_unique<FixedLocale>("."));
            EXPECT_EQ(numberText(c.x, c.decimals), c.point);
        }
        test::ScopedUserLocale comma(std::make_unique<FixedLocale>(","));
        EXPECT_EQ(numberText(c.x, c.decimals), c.comma);
    }
}

TEST(ValueTexts, RunLocaleDecidesTheSeparator) {
    // The decimal-comma run plays a German user; the other run the environment's (C/English) one.
    EXPECT_EQ(numberText(0.25, 2), test::decimalCommaRun() ? "0,25" : "0.25");
    // The scientific form has six significant digits, and the separator changes there as well.
    EXPECT_EQ(sciText(12345.678), test::decimalCommaRun() ? "1,23457e+04" : "1.23457e+04");
}

TEST(ValueTexts, InvalidValueIsMarkedWhenAsked) {
    test::ScopedUserLocale point(std::make_unique<FixedLocale>("."));
    // The fields are value, decimals and invalid mark. The asterisk needs both the mark and the
    // request, as the three checks below show.
    const DataValue invalid{12.345, 1, 1};
    const DataValue valid{12.345, 2, 0};
    EXPECT_EQ(valueText(invalid, true), "*12.3");
    EXPECT_EQ(valueText(invalid, false), "12.3");
    EXPECT_EQ(valueText(valid, true), "12.35");
}

TEST(ValueTexts, TimeAndInterval) {
    test::ScopedUserLocale fixed(std::make_unique<FixedLocale>("."));
    const RecordTime t{2026, 3, 1, 12, 5, 9, 0};
    EXPECT_EQ(timeText(t, false), "1|3|2026  12h5m9");
    // Passing true drops the seconds. Date and time are joined by two spaces.
    EXPECT_EQ(timeText(t, true), "1|3|2026  12h5");
    // A year of 0 stands for no time and gives an empty text, whatever the other fields hold.
    EXPECT_EQ(timeText(RecordTime{0, 3, 1, 12, 5, 9, 0}, false), "");
    EXPECT_EQ(intervalText(1800), "00:30:00");
    // Hours do not roll over into days: 90061 seconds are 25 * 3600 + 61, hence 25:01:01.
    EXPECT_EQ(intervalText(90061), "25:01:01");
    EXPECT_EQ(intervalText(59), "00:00:59");
}

TEST(ValueTexts, SensorLabelsAndTitles) {
    struct Case {
        const char* id;
        const char* label;
    };
    // The more specific RTH/SMTE prefix wins over RTH. An ID with no known prefix falls back to
    // its slot number, and the match is case-sensitive, so "rth/AT" becomes "S3".
    for (Case c : {Case{"RTH/SMTE/VWC C1", "SMTE"}, Case{"RTH/R PAR", "RTH"}, Case{"RTH/AT", "RTH"},
                   Case{"CV/T1", "CV"}, Case{"VRX/BAT", "VRX"}, Case{"PT100 A", "S3"}, Case{"rth/AT", "S3"}}) {
        EXPECT_EQ(sensorLabel(3, c.id), c.label) << c.id;
    }
    SensorDef s{};
    setField(s.id, "RTH/AT");
    setField(s.description, "Air temperature");
    setField(s.units, "degC");
    // The slot number 10 does not appear, since the ID's prefix supplies the label RTH.
    EXPECT_EQ(sensorTitle(s, 10, false), "Air temperature (RTH:RTH/AT)");
    EXPECT_EQ(sensorTitle(s, 10, true), "Air temperature (RTH:RTH/AT), degC");
    EXPECT_EQ(sensorTitleShort(s, false), "Air temperature-RTH/AT");
    EXPECT_EQ(sensorTitleShort(s, true), "Air temperature-RTH/AT, degC");
    EXPECT_EQ(sensorRef(2, "PT100 A"), "S2 (PT100 A)");
}

}  // namespace
}  // namespace vrx
