/*
 * Gives project tests an in-memory reference table and ready-made data lines. A test fills the two
 * vectors through the add methods, then passes the object wherever a ReferenceLookup is wanted.
 */
#pragma once
// Small reference tables and record lines for the project tests.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "records/reference_lookup.h"

namespace vrx::test {

class TestReferences final : public ReferenceLookup {
public:
    std::vector<SensorDef> sensors;
    std::vector<ChamberDef> chambers;

    // The first entry with an equal id wins, so a duplicate added later is never found. The
    // pointer leads into the vector and holds only until the next add may move its elements.
    const SensorDef* findSensor(std::string_view id) const override {
        for (const SensorDef& s : sensors)
            if (fieldText(s.id) == id) return &s;
        return nullptr;
    }
    const ChamberDef* findChamber(std::string_view name) const override {
        for (const ChamberDef& c : chambers)
            if (fieldText(c.name) == name) return &c;
        return nullptr;
    }

    // The default coefficients 0 and 1 make the polynomial 0 + 1*x, which leaves a reading
    // unchanged. The returned reference lets a test adjust the stored entry, but only until the
    // next addSensor.
    SensorDef& addSensor(std::string_view id, int decimals, double minimum, double maximum,
                         std::initializer_list<double> coef = {0, 1}) {
        SensorDef s{};
        setField(s.id, id);
        setField(s.description, "Test sensor");
        setField(s.units, "V");
        s.decimals = decimals;
        s.minimum = minimum;
        s.maximum = maximum;
        int i = 0;
        // Coefficients go in from the constant term upwards; those not given stay zero.
        for (double c : coef) s.coef[i++] = c;
        sensors.push_back(s);
        return sensors.back();
    }
    ChamberDef& addChamber(std::string_view name, ChamberKind kind, double flowMin, double flowMax) {
        ChamberDef c{};
        setField(c.name, name);
        c.kind = kind;
        c.flowMin = flowMin;
        c.flowMax = flowMax;
        chambers.push_back(c);
        return chambers.back();
    }
};

// "2026-03-01 12:mm:ss" followed by `fields` (each starting with ";") and a carriage return.
inline std::string recordLine(std::string_view fields, int minute = 0, int second = 0) {
    char stamp[32];
    csnprintf(stamp, sizeof stamp, "2026-03-01 12:%02d:%02d", minute, second);
    // The record decoder accepts a line only if it stops at a carriage return. For example,
    // ";S1;2.5" with minute 5 gives "2026-03-01 12:05:00;S1;2.5" and the return.
    return std::string(stamp) + std::string(fields) + "\r";
}

}  // namespace vrx::test
