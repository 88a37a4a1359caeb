// Fuzz target: numbers and intervals as a user types them into the dialogs, under the C locale, a
// decimal comma and a separator of several bytes. The first byte picks the locale (bits 0-1) and the
// descriptor's exact-time box (bit 2); the rest holds up to four texts split at NUL bytes: a number
// (the sensor's minimum too), the sensor's maximum, the interval and chamber 1's cover.
//
// Each text is checked against a reference conversion of the harness's own: a number is blanks
// (space, tab), an optional sign, digits with at most one separator of the user's locale and at least
// one digit, an optional exponent, blanks; its value is what strtod reads in the C locale once the
// separator is a point; the other convention's mark is refused as such. An interval is one to three
// numbers of at most six digits split at ":", each adding to 60 times the total before it, from 1 s to
// 24 h. What the dialogs show of an accepted value reads back as the same value, and the dialogs'
// own readers (the descriptor's interval and cover, the sensor editor's range) keep exactly the
// reference values.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QLocale>

#include "platform/problem.h"
#include "platform/qt_user_locale.h"
#include "platform/user_locale.h"
#include "models/descriptor_rules.h"
#include "models/sensor_editor_rules.h"
#include "models/typed_numbers.h"
#include "project/value_texts.h"
#include "records/records.h"

namespace {

using vrx::TypedNumberProblem;

[[noreturn]] void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "typed numbers: %s for \"%.*s\"\n", what, int(text.size()), text.data());
    std::abort();
}

// Answers Yes to every question, so that the dialogs' checks run to their end.
class Answers final : public vrx::Asker {
public:
    bool Confirm(const vrx::Question&) override { return true; }
};

// Whether an operation of the dialogs' rules did what it was asked (a refusal is a problem).
bool done(const vrx::Result<bool>& result) { return result.ok() && *result; }

std::string_view blanksTrimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Expected {
    TypedNumberProblem problem = TypedNumberProblem::None;
    double value = 0;
};

double cStrtod(const std::string& text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text.c_str(), nullptr, c);
}

Expected referenceNumber(std::string_view typed, const std::string& separator) {
    const std::string_view text = blanksTrimmed(typed);
    if (text.empty()) return {TypedNumberProblem::Empty};
    const std::string_view other = separator == "." ? "," : ".";
    if (text.find(other) != std::string_view::npos) return {TypedNumberProblem::OtherDecimalForm};
    std::size_t i = 0, digits = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
    if (text.substr(i).starts_with(separator)) {
        i += separator.size();
        for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
    }
    if (digits == 0) return {TypedNumberProblem::NotANumber};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1, exponent = 0;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        for (; j < text.size() && isDigit(text[j]); ++j) ++exponent;
        if (exponent == 0) return {TypedNumberProblem::NotANumber};
        i = j;
    }
    if (i != text.size()) return {TypedNumberProblem::NotANumber};
    std::string c(text);
    if (const auto at = c.find(separator); at != std::string::npos) c.replace(at, separator.size(), ".");
    const double value = cStrtod(c);
    if (!std::isfinite(value)) return {TypedNumberProblem::OutOfRange};
    return {TypedNumberProblem::None, value};
}

// Seconds, or nothing when the text is no interval.
std::optional<int> referenceInterval(std::string_view typed) {
    std::string_view rest = blanksTrimmed(typed);
    long total = 0;
    for (int part = 0;; ++part) {
        const std::size_t colon = rest.find(':');
        const std::string_view number = blanksTrimmed(rest.substr(0, colon));
        if (part == 3 || number.empty() || number.size() > 6) return std::nullopt;
        for (char c : number)
            if (!isDigit(c)) return std::nullopt;
        total = total * 60 + std::strtol(std::string(number).c_str(), nullptr, 10);
        if (total > vrx::kMaxInterval) return std::nullopt;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (total < 1) return std::nullopt;
    return int(total);
}

bool sameValue(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void checkNumber(std::string_view text, const std::string& separator) {
    const Expected expected = referenceNumber(text, separator);
    const vrx::TypedNumber read = vrx::readTypedNumber(text);
    if (read.ok() != (expected.problem == TypedNumberProblem::None)) fail("accepted against the reference, or refused", text);
    if (!read.ok()) {
        if ((read.problem == TypedNumberProblem::Empty) != (expected.problem == TypedNumberProblem::Empty) ||
            (read.problem == TypedNumberProblem::OtherDecimalForm) !=
                (expected.problem == TypedNumberProblem::OtherDecimalForm))
            fail("refused for another reason than the reference's", text);
        return;
    }
    if (!sameValue(read.value, expected.value)) fail("a value other than strtod's", text);
    if (text.size() <= 255 && !sameValue(vrx::fromLocaleDecimal(text), read.value))
        fail("the lenient reading differs on a well-formed number", text);
    // What the dialogs show of the value reads back as the value the text shows.
    for (int decimals = 0; decimals <= vrx::kMaxDecimals; ++decimals) {
        const std::string shown = vrx::numberText(read.value, decimals);
        const vrx::TypedNumber again = vrx::readTypedNumber(shown);
        if (!again.ok() || !sameValue(again.value, referenceNumber(shown, separator).value))
            fail("a shown number does not read back", shown);
    }
    const std::string scientific = vrx::sciText(read.value);
    const vrx::TypedNumber again = vrx::readTypedNumber(scientific);
    if (!again.ok() || !sameValue(again.value, referenceNumber(scientific, separator).value))
        fail("a shown coefficient does not read back", scientific);
}

void checkInterval(std::string_view text) {
    const std::optional<int> expected = referenceInterval(text);
    const vrx::TypedInterval read = vrx::readTypedInterval(text);
    if (read.ok() != expected.has_value()) fail("an interval accepted against the reference, or refused", text);
    if (!read.ok()) {
        if ((read.problem == TypedNumberProblem::Empty) != blanksTrimmed(text).empty()) fail("an interval's refusal", text);
        return;
    }
    if (read.seconds != *expected) fail("an interval of other seconds", text);
    const vrx::TypedInterval again = vrx::readTypedInterval(vrx::intervalText(read.seconds));
    if (!again.ok() || again.seconds != read.seconds) fail("a shown interval does not read back", text);
}

float referenceCover(double cover) { return cover < 0.49999 || cover > 1 ? 1.0f : float(cover); }

// The descriptor dialog's OK with chamber 1 in use: it closes exactly when the interval (and the exact
// time rule) and the cover pass, and keeps their reference values.
void checkDescriptor(std::string_view interval, std::string_view cover, bool exactTime, const std::string& separator) {
    Answers answers;
    vrx::DescriptorMembers members;
    members.slotId[0] = "T1";
    members.chamberType[0] = "LC4";
    vrx::SensorDef sensor{};
    std::strcpy(sensor.id, "T1");
    vrx::ChamberDef chamber{};
    std::strcpy(chamber.name, "LC4");
    vrx::DescriptorRules rules(members, {sensor}, {chamber});
    rules.Open();
    rules.controls().intervalText = interval;
    rules.controls().coverText[0] = cover;
    rules.controls().exactTime = exactTime;
    const std::optional<int> seconds = referenceInterval(interval);
    const Expected coverValue = referenceNumber(cover, separator);
    const bool passes = seconds && (!exactTime || 7200 % *seconds == 0) && coverValue.problem == TypedNumberProblem::None;
    if (done(rules.Ok(answers)) != passes) fail("the descriptor's OK against the reference", interval);
    if (passes && (rules.members().interval != *seconds || rules.members().cover[0] != referenceCover(coverValue.value)))
        fail("the descriptor keeps other numbers", interval);
}

// The sensor editor's Save of a new sensor: it saves exactly when both range ends read and the
// minimum lies below the maximum, and keeps the reference values.
void checkSensorRange(std::string_view minimum, std::string_view maximum, const std::string& separator) {
    vrx::SensorDef model{};
    std::strcpy(model.id, "T Sample");
    std::strcpy(model.type, "T");
    std::strcpy(model.units, "u");
    model.coef[1] = 1;
    vrx::SensorEditorRules rules({model}, true);
    rules.Open();
    rules.New();
    rules.ChooseType("T");
    rules.controls().shortId = "fuzz";
    rules.controls().minimum = minimum;
    rules.controls().maximum = maximum;
    const Expected low = referenceNumber(minimum, separator), high = referenceNumber(maximum, separator);
    const bool passes =
        low.problem == TypedNumberProblem::None && high.problem == TypedNumberProblem::None && low.value < high.value;
    if (done(rules.Save()) != passes) fail("the sensor editor's Save against the reference", minimum);
    if (passes && (!sameValue(rules.work().minimum, low.value) || !sameValue(rules.work().maximum, high.value)))
        fail("the sensor editor keeps other numbers", minimum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QLocale kLocales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                       QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::French, QLocale::France)};
    if (size == 0) return 0;
    const QLocale& locale = kLocales[data[0] & 3];
    vrx::setUserLocale(std::make_unique<vrx::QtUserLocale>(locale));
    const std::string separator = locale.decimalPoint().toStdString();

    std::vector<std::string_view> texts;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    while (texts.size() < 3) {
        const std::size_t nul = rest.find('\0');
        if (nul == std::string_view::npos) break;
        texts.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    texts.push_back(rest);
    texts.resize(4);

    for (std::string_view text : texts) {
        checkNumber(text, separator);
        checkInterval(text);
    }
    checkDescriptor(texts[2], texts[3], data[0] & 4, separator);
    checkSensorRange(texts[0], texts[1], separator);
    vrx::setUserLocale(nullptr);
    return 0;
}
