/*
 * Builds display texts for values, times and sensors out of small pieces. Numbers go through
 * cformat and then toLocaleDecimal, and times through the user's locale, except in isoTimeText and
 * intervalText, whose forms are fixed. The sensor texts share sensorLabel, so a sensor carries the
 * same label in each of them.
 */
#include "project/value_texts.h"

#include <algorithm>
#include <initializer_list>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/user_locale.h"

namespace vrx {
namespace {

// Texts joined piece by piece.
std::string joined(std::initializer_list<std::string_view> pieces) {
    // The pieces are only views; temporary strings passed by a caller live until this call
    // returns, and by then their text has been copied.
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

std::string withUnitsAppended(std::string text, const SensorDef& sensor, bool withUnits) {
    if (withUnits) {
        text += ", ";
        text += fieldText(sensor.units);
    }
    return text;
}

}  // namespace

std::string valueText(const DataValue& cell, bool mark) {
    return joined({mark && cell.invalid ? "*" : "", numberText(cell.value, cell.decimals)});
}

// The clamp matters below 0 too: printf takes a negative precision as none given and would print
// six decimals.
std::string numberText(double x, int decimals) {
    return toLocaleDecimal(cformat("%1.*f", std::clamp(decimals, 0, kMaxDecimals), x));
}

std::string sciText(double x) { return toLocaleDecimal(cformat("%.5e", x)); }

std::string timeText(const RecordTime& time, bool noSeconds) {
    if (time.year == 0) return {};
    UserLocale& locale = userLocale();
    return joined({locale.ShortDate(time.year, time.month, time.day), "  ",
                   locale.TimeText(time.hour, time.minute, time.second, !noSeconds)});
}

// Zero-padded fields from the year down make these texts sort in time order.
std::string isoTimeText(const RecordTime& t, char between) {
    if (t.year == 0) return {};
    return cformat("%04d-%02d-%02d%c%02d:%02d:%02d", t.year, t.month, t.day, between, t.hour, t.minute, t.second);
}

// Hours do not wrap into days: 3725 gives "01:02:05" and 90000 gives "25:00:00".
std::string intervalText(int seconds) {
    return cformat("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// "RTH/SMTE" must be tested before "RTH/", which is also a prefix of such IDs and would label them
// "RTH". n is used only when no family matches.
std::string sensorLabel(int n, std::string_view id) {
    if (id.starts_with("RTH/SMTE")) return "SMTE";
    if (id.starts_with("RTH/")) return "RTH";
    if (id.starts_with("CV/")) return "CV";
    if (id.starts_with("VRX/")) return "VRX";
    std::string label = "S";
    label += std::to_string(n);
    return label;
}


std::string sensorTitle(const SensorDef& sensor, int n, bool withUnits) {
    const std::string id = fieldText(sensor.id);
    return withUnitsAppended(joined({fieldText(sensor.description), " (", sensorLabel(n, id), ":", id, ")"}), sensor,
                             withUnits);
}

std::string sensorTitleShort(const SensorDef& sensor, bool withUnits) {
    return withUnitsAppended(joined({fieldText(sensor.description), "-", fieldText(sensor.id)}), sensor, withUnits);
}

std::string sensorRef(int n, std::string_view id) { return joined({sensorLabel(n, id), " (", id, ")"}); }

}  // namespace vrx
