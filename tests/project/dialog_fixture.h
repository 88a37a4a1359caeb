#pragma once
// Small sensors and chambers databases for the dialog rules, and numbers typed as the user of this run
// would type them.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/user_locale.h"
#include "records/records.h"

namespace vrx::test {

inline SensorDef makeSensor(std::string_view type, std::string_view id, std::string_view description = "",
                            std::initializer_list<double> coef = {0, 1}) {
    SensorDef s{};
    setField(s.type, type);
    setField(s.id, id);
    setField(s.description, description);
    setField(s.units, "V");
    s.decimals = 2;
    s.maxVolts = 2.5;
    s.minimum = 0;
    s.maximum = 100;
    int i = 0;
    for (double c : coef) s.coef[i++] = c;
    return s;
}

inline ChamberDef makeChamber(std::string_view name, std::string_view description) {
    ChamberDef c{};
    setField(c.name, name);
    setField(c.description, description);
    return c;
}

// "0.45" in the user's decimal form of this run ("0,45" for a decimal comma).
inline std::string typed(std::string_view cText) { return toLocaleDecimal(std::string(cText)); }
// The same number in the decimal form the user does not use.
inline std::string otherForm(std::string_view cText) {
    std::string text(cText);
    bool comma = typed("0.5") == "0,5";
    if (comma) return text;
    auto dot = text.find('.');
    if (dot != std::string::npos) text[dot] = ',';
    return text;
}

}  // namespace vrx::test
