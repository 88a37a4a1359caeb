#include "project/value_texts.h"

#include <algorithm>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/user_locale.h"

namespace vrx {

std::string valueText(const DataValue& cell, bool mark) {
    std::string text = mark && cell.invalid ? "*" : "";
    text += numberText(cell.value, cell.decimals);
    return text;
}

std::string numberText(double x, int decimals) {
    return toLocaleDecimal(cformat("%1.*f", std::clamp(decimals, 0, kMaxDecimals), x));
}

std::string sciText(double x) { return toLocaleDecimal(cformat("%.5e", x)); }

std::string timeText(const RecordTime& time, bool noSeconds) {
    if (time.year == 0) return {};
    UserLocale& locale = userLocale();
    return locale.ShortDate(time.year, time.month, time.day) + "  " +
           locale.TimeText(time.hour, time.minute, time.second, !noSeconds);
}

std::string intervalText(int seconds) {
    return cformat("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string sensorLabel(int n, std::string_view id) {
    if (id.starts_with("RTH/SMTE")) return "SMTE";
    if (id.starts_with("RTH/")) return "RTH";
    if (id.starts_with("CV/")) return "CV";
    if (id.starts_with("VRX/")) return "VRX";
    return "S" + std::to_string(n);
}

namespace {
std::string withUnitsAppended(std::string text, const SensorDef& sensor, bool withUnits) {
    if (withUnits) text += ", " + fieldText(sensor.units);
    return text;
}
}  // namespace

std::string sensorTitle(const SensorDef& sensor, int n, bool withUnits) {
    const std::string id = fieldText(sensor.id);
    return withUnitsAppended(fieldText(sensor.description) + " (" + sensorLabel(n, id) + ":" + id + ")", sensor, withUnits);
}

std::string sensorTitleShort(const SensorDef& sensor, bool withUnits) {
    return withUnitsAppended(fieldText(sensor.description) + "-" + fieldText(sensor.id), sensor, withUnits);
}

std::string sensorRef(int n, std::string_view id) { return sensorLabel(n, id) + " (" + std::string(id) + ")"; }

}  // namespace vrx
