/*
 * Runs typed texts through readTypedNumber and readTypedInterval and compares the problem each
 * reports, and the value when there is none. Numbers depend on the user's decimal form, so those
 * tests put a Qt locale in force for their own scope; the interval tests set none. The last test
 * passes the results on to typedNumberProblem and typedIntervalProblem and checks the message, its
 * id and its severity.
 */
#include <gtest/gtest.h>
#include <QLocale>
#include <memory>
#include <string>

#include "platform/qt_user_locale.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "models/typed_numbers.h"
#include "test_support.h"

namespace vrx {
namespace {

// The value counts only when the problem is None; the 0 in the other rows is never compared.
struct NumberCase {
    QLocale::Language language;
    const char* text;
    TypedNumberProblem problem;
    double value;
};

class TypedNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(TypedNumbers, AreReadOnlyWhenWholeAndInTheUsersDecimalForm) {
    const NumberCase& c = GetParam();
    // Must be in place before the text is read, because the same text can be a number in one
    // language and a problem in the other.
    test::ScopedUserLocale locale(std::make_unique<QtUserLocale>(QLocale(c.language)));
    TypedNumber n = readTypedNumber(c.text);
    EXPECT_EQ(n.problem, c.problem) << c.text;
    if (c.problem == TypedNumberProblem::None) {
        EXPECT_DOUBLE_EQ(n.value, c.value) << c.text;
    }
}

constexpr auto E = QLocale::English;
constexpr auto G = QLocale::German;
// A text in the other decimal form is told apart from one that is no number at all: in German
// "0.45" and "1.000,5" are the former, so grouping marks are refused too, while "1,5,0" is the
// latter. Spaces around a number are dropped, but a line break or vertical tab makes it invalid.
INSTANTIATE_TEST_SUITE_P(Table, TypedNumbers, testing::Values(
    NumberCase{E, "0.45", TypedNumberProblem::None, 0.45},
    NumberCase{G, "0,45", TypedNumberProblem::None, 0.45},
    NumberCase{E, "  -12.5 ", TypedNumberProblem::None, -12.5},
    NumberCase{G, "1,00000e+00", TypedNumberProblem::None, 1.0},  // a coefficient as the dialog shows it
    NumberCase{E, "-2.5E-3", TypedNumberProblem::None, -0.0025},
    NumberCase{E, "7", TypedNumberProblem::None, 7},
    NumberCase{E, "", TypedNumberProblem::Empty, 0},
    NumberCase{G, "   ", TypedNumberProblem::Empty, 0},
    NumberCase{E, "abc", TypedNumberProblem::NotANumber, 0},
    NumberCase{E, "12x", TypedNumberProblem::NotANumber, 0},  // not silently 12
    NumberCase{E, "1.2.3", TypedNumberProblem::NotANumber, 0},
    NumberCase{E, "nan", TypedNumberProblem::NotANumber, 0},
    NumberCase{E, "\v.0", TypedNumberProblem::NotANumber, 0},  // not blanks, before the number as after it
    NumberCase{G, "\n7", TypedNumberProblem::NotANumber, 0},
    NumberCase{E, "7\n", TypedNumberProblem::NotANumber, 0},
    NumberCase{G, "1,5,0", TypedNumberProblem::NotANumber, 0},
    NumberCase{E, "0,45", TypedNumberProblem::OtherDecimalForm, 0},  // not silently 0
    NumberCase{G, "0.45", TypedNumberProblem::OtherDecimalForm, 0},
    NumberCase{G, "1.000,5", TypedNumberProblem::OtherDecimalForm, 0},
    NumberCase{E, "1e999", TypedNumberProblem::OutOfRange, 0}));

struct IntervalCase {
    const char* text;
    TypedNumberProblem problem;
    int seconds;
};

class TypedIntervals : public testing::TestWithParam<IntervalCase> {};

// The parts are folded from the left: "01:30:00" gives 1, then 1 * 60 + 30 = 90, then 90 * 60 + 0
// = 5400. A single number is therefore plain seconds, and "1:30" is 90 seconds rather than 90
// minutes.
TEST_P(TypedIntervals, AddEachNumberToSixtyTimesTheTotalBefore) {
    const IntervalCase& c = GetParam();
    TypedInterval i = readTypedInterval(c.text);
    EXPECT_EQ(i.problem, c.problem) << c.text;
    if (c.problem == TypedNumberProblem::None) {
        EXPECT_EQ(i.seconds, c.seconds) << c.text;
    }
}

// The accepted range runs from above zero up to 86400 seconds, with the upper end included. Eleven
// nines would not fit a 32-bit int, so the reader must notice the excess instead of wrapping
// round. Empty parts, signs and a fourth part are refused as not a number.
INSTANTIATE_TEST_SUITE_P(Table, TypedIntervals, testing::Values(
    IntervalCase{"1:30", TypedNumberProblem::None, 90},
    IntervalCase{"02:00:00", TypedNumberProblem::None, 7200},
    IntervalCase{"01:30:00", TypedNumberProblem::None, 5400},
    IntervalCase{"90", TypedNumberProblem::None, 90},
    IntervalCase{" 00:15:00 ", TypedNumberProblem::None, 900},
    IntervalCase{"24:00:00", TypedNumberProblem::None, 86400},
    IntervalCase{"", TypedNumberProblem::Empty, 0},
    IntervalCase{"00:00:00", TypedNumberProblem::OutOfRange, 0},
    IntervalCase{"24:00:01", TypedNumberProblem::OutOfRange, 0},
    IntervalCase{"99999999999", TypedNumberProblem::OutOfRange, 0},
    IntervalCase{"abc", TypedNumberProblem::NotANumber, 0},
    IntervalCase{"1:xx", TypedNumberProblem::NotANumber, 0},
    IntervalCase{"1::30", TypedNumberProblem::NotANumber, 0},
    IntervalCase{"1:30:", TypedNumberProblem::NotANumber, 0},
    IntervalCase{"-5", TypedNumberProblem::NotANumber, 0},
    IntervalCase{"1,5", TypedNumberProblem::NotANumber, 0},
    IntervalCase{"1:02:03:04", TypedNumberProblem::NotANumber, 0}));

// The German locale is what puts the comma into the advice about the separator. A value out of
// range, such as "1e999", shares the message of a text that is no number, and " abc " is quoted
// without its blanks.
TEST(TypedNumberMessages, NameTheFieldTheTextAndTheDecimalSeparatorToUse) {
    test::ScopedUserLocale locale(std::make_unique<QtUserLocale>(QLocale(QLocale::German)));
    const struct {
        const char* text;
        int id;
        const char* message;
    } numbers[] = {
        {"", text_id::kNumberEmpty, "Please enter a number for Minimum."},
        {" abc ", text_id::kNumberInvalid, "\"abc\" is not a number.\nPlease enter a number for Minimum."},
        {"0.5", text_id::kNumberOtherDecimal,
         "\"0.5\" is not written in your decimal form.\nPlease enter Minimum with \",\" as the decimal separator."},
        {"1e999", text_id::kNumberInvalid, "\"1e999\" is not a number.\nPlease enter a number for Minimum."},
    };
    for (const auto& c : numbers) {
        // The text goes in beside the result because the message quotes what was typed.
        const Problem p = typedNumberProblem(readTypedNumber(c.text), c.text, "Minimum");
        EXPECT_EQ(p.id, c.id) << c.text;
        EXPECT_EQ(p.text(), c.message) << c.text;
        EXPECT_EQ(p.severity, Severity::Error) << c.text;
    }

    const Problem invalid = typedIntervalProblem(readTypedInterval("1:xx"), "1:xx");
    EXPECT_EQ(invalid.id, text_id::kIntervalInvalid);
    EXPECT_NE(invalid.text().find("\"1:xx\" is not a time interval."), std::string::npos);
    const Problem range = typedIntervalProblem(readTypedInterval("0"), "0");
    EXPECT_EQ(range.id, text_id::kIntervalRange);
    // A bad interval is a warning, unlike the bad numbers above, which are errors.
    for (const Problem& p : {invalid, range}) EXPECT_EQ(p.severity, Severity::Warning);
}

}  // namespace
}  // namespace vrx
