/*
 * Supplies the factory contents of the sensor slots and chambers, and converts both to and from
 * the semicolon-separated fields of their lines. Writers and parsers share one order and number of
 * fields, so a change to one needs the same change in the other. A parser fills a local object and
 * assigns it to the caller's only after all fields have passed, so a refused line changes nothing.
 */
#include "setup.h"

#include <cfloat>
#include <cmath>

#include "platform/c_number.h"
#include "wire_text.h"

namespace vrx::sim {
namespace {

const char* const kSensorModes[] = {"STD", "COMP", "AVG"};
// Indexed by the Kind values, so the order here must follow that enum.
const char* const kKinds[] = {"STD", "AVG", "DRK"};

// c1 becomes C1 and the other coefficients stay 0. In the factory rows with a minimum of 0, c1
// times the 2.5 of maxVolts gives the maximum: 800 * 2.5 = 2000 for slot 15.
SensorSlot sensor(const char* id, const char* description, const char* units, int decimals, double minimum,
                  double maximum, double c1) {
    SensorSlot s;
    s.id = id;
    s.description = description;
    s.units = units;
    s.decimals = decimals;
    s.minimum = minimum;
    s.maximum = maximum;
    s.maxVolts = 2.5;
    s.coef = {0, c1, 0, 0, 0, 0};
    return s;
}

// A whole field must be a number: "12abc" is no count and no real.
bool wholeLong(std::string_view field, long& out) { return !field.empty() && parseCLong(field, out) == field.size(); }
// The instrument keeps its reals as 32-bit floats: a number beyond them (or an overflow to infinity)
// is none it could store, and what it measures from such a range would print as no number at all.
bool wholeDouble(std::string_view field, double& out) {
    double value = 0;
    // The negated <= also refuses NaN, for which the comparison is false; a plain > would let it
    // through. On failure out keeps its value.
    if (field.empty() || parseCDouble(field, value) != field.size() || !(std::fabs(value) <= FLT_MAX)) return false;
    out = value;
    return true;
}

// Returns -1 for no match; callers must test for it before using the result as an index or storing
// it as a kind.
int keywordIndex(std::string_view field, const char* const* keywords, int count) {
    for (int i = 0; i < count; ++i)
        if (equalsNoCase(field, keywords[i])) return i;
    return -1;
}

}  // namespace

// A value outside the enum prints as STD instead of reading past the table.
const char* kindKeyword(int kind) { return kind >= 0 && kind <= 2 ? kKinds[kind] : kKinds[0]; }

SensorSlot factorySensor(int slot, bool rth) {
    switch (slot) {
    case 0: return sensor("LT 1", "Leaf temperature 1", "C", 1, -20, 60, 40);
    case 1: return sensor("LT 2", "Leaf temperature 2", "C", 1, -20, 60, 40);
    case 15: return sensor("VRX/CO2", "CO2 reference", "ppm", 0, 0, 2000, 800);
    case 16: return sensor("VRX/T", "Controller temperature", "C", 1, -40, 80, 40);
    case 17: return sensor("VRX/RH", "Controller humidity", "%", 1, 0, 100, 40);
    case 18: return sensor("VRX/AF", "Air flow", "lpm", 2, 0, 2, 0.8);
    case 19: return sensor("VRX/CO2 LC", "CO2 leaf chamber", "ppm", 0, 0, 2000, 800);
    case 20: return sensor("VRX/BAT", "Battery", "V", 2, 0, 16, 6.4);
    default: break;
    }
    // The slots left here are the RTH unit's and those with no factory sensor, such as 2 to 7,
    // which come back empty with or without the unit.
    if (!rth) return {};
    switch (slot) {
    case 8: return sensor("RTH/R PAR", "PAR radiation", "umol/m2*s", 0, -5, 3000, 1000);
    case 9: return sensor("RTH/AT", "Air temperature", "C", 1, -40, 60, 40);
    case 10: return sensor("RTH/RH", "Relative humidity", "%", 1, 0, 100, 40);
    case 11: return sensor("RTH/SMTE/VWC S", "Soil moisture", "m3/m3", 3, 0, 0.6, 0.24);
    case 12: return sensor("RTH/SMTE/PEC", "Soil conductivity", "dS/m", 2, 0, 20, 8);
    case 13: return sensor("RTH/SMTE/RAW", "Soil moisture raw", "mV", 1, 0, 2500, 1000);
    case 14: return sensor("RTH/SMTE/T", "Soil temperature", "C", 1, -20, 50, 28);
    case 21: return sensor("RTH/DP", "Dew point", "C", 1, -40, 60, 40);
    case 22: return sensor("RTH/VPD", "Vapour pressure deficit", "kPa", 2, 0, 10, 4);
    default: return {};
    }
}

ChamberSetup factoryChamber(int chamber) {
    ChamberSetup c;
    switch (chamber) {
    case 0:
    case 1:
        c.name = "LC4 Standard";
        c.tau = 1.5e-2;
        c.dfuRes = 2.2;
        // Chambers count from 0 and inputs from 1, so chamber 0 gets S1 and chamber 1 gets S2.
        c.ltInput = chamber + 1;
        break;
    case 2:
        c.name = "LC4 Dark";
        c.kind = KindDrk;
        break;
    default: break;  // chamber 4 is not fitted
    }
    return c;
}

std::string sensorFields(const SensorSlot& s) {
    std::string line = cformat("\"%s\";\"%s\";\"%s\";%d", s.id.c_str(), s.description.c_str(), s.units.c_str(),
                               s.decimals);
    // Limits only the precision used for minimum and maximum; the decimals field itself prints as
    // stored. With 1 decimal, a minimum of -20 prints as -20.0.
    int d = s.decimals < 0 ? 0 : s.decimals > 5 ? 5 : s.decimals;
    line += cformat(";%.*f;%.*f;%s;%.3f", d, s.minimum, d, s.maximum, s.mode.c_str(), s.maxVolts);
    for (double c : s.coef) line += cformat(";%.5e", c);
    return line;
}

bool parseSensorFields(const std::vector<std::string_view>& f, SensorSlot& out) {
    // Must come first: the code below reads f[0] to f[13] with no further size check, 8 fixed
    // fields and then 6 coefficients.
    if (f.size() != 14) return false;
    SensorSlot s;
    long decimals = 0;
    int mode = keywordIndex(f[6], kSensorModes, 3);
    if (!unquote(f[0], kMaxText, s.id) || !unquote(f[1], kMaxText, s.description) ||
        !unquote(f[2], kMaxUnits, s.units) || !wholeLong(f[3], decimals) || decimals < 0 || decimals > 5 ||
        !wholeDouble(f[4], s.minimum) || !wholeDouble(f[5], s.maximum) || mode < 0 || !wholeDouble(f[7], s.maxVolts))
        return false;
    for (int i = 0; i < 6; ++i)
        if (!wholeDouble(f[8 + std::size_t(i)], s.coef[std::size_t(i)])) return false;
    s.decimals = int(decimals);
    // Stores the table's spelling, so "avg" on the line is kept and later printed as AVG.
    s.mode = kSensorModes[mode];
    out = s;
    return true;
}

std::string chamberFields(const ChamberSetup& c, bool longLine) {
    std::string line = cformat("\"%s\";%s;%.4f;%d;%d;%.2f;%.2f;%.5e", c.name.c_str(), kindKeyword(c.kind), c.square,
                               c.tOpen, c.tClose, c.flowMin, c.flowMax, c.tau);
    if (longLine) line += cformat(";%.2f;%.3f;%d", c.cover, c.dfuRes, c.ltInput);
    return line;
}

bool parseChamberFields(const std::vector<std::string_view>& f, ChamberSetup& out) {
    if (f.size() != 8 && f.size() != 11) return false;
    // Starts as a copy of the caller's chamber, not a fresh one, because a short line carries no
    // values for the last three fields.
    ChamberSetup c = out;
    long tOpen = 0, tClose = 0;
    c.kind = keywordIndex(f[1], kKinds, 3);
    if (!unquote(f[0], kMaxText, c.name) || c.kind < 0 || !wholeDouble(f[2], c.square) || !wholeLong(f[3], tOpen) ||
        !wholeLong(f[4], tClose) || tOpen < 0 || tClose < 0 || tOpen > 86400 || tClose > 86400 ||
        !wholeDouble(f[5], c.flowMin) || !wholeDouble(f[6], c.flowMax) || !wholeDouble(f[7], c.tau))
        return false;
    // The conversion cannot lose anything, since the range 0 to 86400 was checked while the values
    // were still long.
    c.tOpen = int(tOpen);
    c.tClose = int(tClose);
    if (f.size() == 11) {
        long lt = 0;
        if (!wholeDouble(f[8], c.cover) || !wholeDouble(f[9], c.dfuRes) || !wholeLong(f[10], lt) || lt < 0 || lt > 8)
            return false;
        c.ltInput = int(lt);
    }
    out = c;
    return true;
}

}  // namespace vrx::sim
