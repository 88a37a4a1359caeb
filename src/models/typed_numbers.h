#pragma once
// Numbers and intervals as the user types them into the dialogs. Unlike the lenient locale reading,
// which turns anything into a number (an empty text into 0, "0,9" under a decimal point into 0), these
// readers accept only a whole number in the user's decimal form and say what is wrong otherwise, so a
// typing slip never becomes a silently different coefficient, range or cover.
#include <string>
#include <string_view>

#include "platform/problem.h"

namespace vrx {

enum class TypedNumberProblem { None, Empty, NotANumber, OtherDecimalForm, OutOfRange };

struct TypedNumber {
    double value = 0;
    TypedNumberProblem problem = TypedNumberProblem::None;
    bool ok() const { return problem == TypedNumberProblem::None; }
};

// Reads a decimal number in the user's decimal form (blanks around it allowed, an exponent too).
TypedNumber readTypedNumber(std::string_view text);

// What to tell the user of `text` that could not be read as a number into `field` (a caption such
// as "Minimum"): 61701 empty, 61703 the other decimal form, 61702 otherwise.
[[nodiscard]] Problem typedNumberProblem(const TypedNumber& number, std::string_view text, std::string_view field);

// A measurement interval typed as up to three numbers separated by ":", each adding to 60 times the
// total before it ("1:30" is 90 s, "02:00:00" is 7200 s, "90" is 90 s).
inline constexpr int kMaxInterval = 24 * 3600;
struct TypedInterval {
    int seconds = 0;
    TypedNumberProblem problem = TypedNumberProblem::None;
    bool ok() const { return problem == TypedNumberProblem::None; }
};
TypedInterval readTypedInterval(std::string_view text);
// What to tell the user of an interval that could not be read: 61705 out of range, else 61704.
[[nodiscard]] Problem typedIntervalProblem(const TypedInterval& interval, std::string_view text);

}  // namespace vrx
