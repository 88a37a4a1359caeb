#include "models/typed_numbers.h"

#include <string>

#include "platform/c_number.h"
#include "platform/text_ids.h"
#include "platform/user_locale.h"

namespace vrx {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The user's decimal separator as the text the user types (UTF-8, possibly several bytes).
std::string separatorText() {
    std::string separator = userLocale().DecimalSeparator();
    if (separator.empty()) return ".";
    auto b = static_cast<unsigned char>(separator[0]);
    std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    return separator.substr(0, n);
}

// The decimal mark a user of the other convention would type: "," for a decimal point, "." otherwise.
std::string otherSeparatorText(const std::string& separator) { return separator == "." ? "," : "."; }

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

TypedNumber readTypedNumber(std::string_view text) {
    TypedNumber result;
    std::string_view body = trimmed(text);
    if (body.empty()) {
        result.problem = TypedNumberProblem::Empty;
        return result;
    }
    std::string separator = separatorText();
    std::string number(body);
    if (number.find(otherSeparatorText(separator)) != std::string::npos) {
        result.problem = TypedNumberProblem::OtherDecimalForm;
        return result;
    }
    if (separator != ".") {
        if (number.find('.') != std::string::npos) {
            result.problem = TypedNumberProblem::OtherDecimalForm;
            return result;
        }
        auto at = number.find(separator);
        if (at != std::string::npos) {
            std::string c = number.substr(0, at);
            c += '.';
            c.append(number, at + separator.size());
            number = std::move(c);
        }
    }
    double value = 0;
    std::size_t used = parseCDouble(number, value);
    // The C reading would skip a leading line break or form feed as well; only the blanks trimmed
    // above may stand around the number, as a line break after it is refused too.
    const bool hiddenBlank = std::string_view("\n\v\f\r").find(number.front()) != std::string_view::npos;
    if (used == 0 || used != number.size() || hiddenBlank) {
        result.problem = TypedNumberProblem::NotANumber;
        return result;
    }
    // Beyond the range of a double the reader gives infinity; no field of the system holds that.
    if (value - value != 0) {
        result.problem = TypedNumberProblem::OutOfRange;
        return result;
    }
    result.value = value;
    return result;
}

Problem typedNumberProblem(const TypedNumber& number, std::string_view text, std::string_view field) {
    switch (number.problem) {
    case TypedNumberProblem::Empty: return Problem(text_id::kNumberEmpty, Severity::Error, {field});
    case TypedNumberProblem::OtherDecimalForm:
        return Problem(text_id::kNumberOtherDecimal, Severity::Error, {trimmed(text), field, separatorText()});
    default: return Problem(text_id::kNumberInvalid, Severity::Error, {trimmed(text), field});
    }
}

TypedInterval readTypedInterval(std::string_view text) {
    TypedInterval result;
    std::string_view rest = trimmed(text);
    if (rest.empty()) {
        result.problem = TypedNumberProblem::Empty;
        return result;
    }
    long total = 0;
    int parts = 0;
    while (true) {
        auto colon = rest.find(':');
        std::string_view part = trimmed(rest.substr(0, colon));
        if (!allDigits(part) || ++parts > 3) {
            result.problem = TypedNumberProblem::NotANumber;
            return result;
        }
        if (part.size() > 6 || (total = total * 60 + cToLong(part)) > kMaxInterval) {
            result.problem = TypedNumberProblem::OutOfRange;
            return result;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (total < 1) {
        result.problem = TypedNumberProblem::OutOfRange;
        return result;
    }
    result.seconds = int(total);
    return result;
}

Problem typedIntervalProblem(const TypedInterval& interval, std::string_view text) {
    if (interval.problem == TypedNumberProblem::OutOfRange) return Problem(text_id::kIntervalRange, Severity::Warning);
    return Problem(text_id::kIntervalInvalid, Severity::Warning, {trimmed(text)});
}

}  // namespace vrx
