/*
 * Turns one Measurement into the text of a stored record or a live status line. Both go through
 * measurementFields, which starts with the time stamp and appends fields that each bring their own
 * leading semicolon; the callers add the prefix, the status tail and the closing CR. Nothing is
 * kept between calls.
 */
#include "data_lines.h"

#include "platform/c_number.h"
#include "wire_text.h"

namespace vrx::sim {
namespace {

// The table is indexed by ValueKey, so its order must follow that enum; key must be below
// kValueKeys, as no range check is made.
const char* valueKeyword(int key, const LineForm& form) {
    static const char* const kKeywords[kValueKeys] = {"CO2o", "CO2c", "CO2c2", "CO2o2", "AF",   "H",    "TR",
                                                      "VCD",  "SC",   "EX",    "DRSP",  "PRSP", "TRSP", "RA"};
    if (form.oldKeywords && key == DRSP) return "RSP";
    if (form.oldKeywords && key == RA) return "BPHS";
    return kKeywords[key];
}

const char* valueFormat(int key) { return key == CO2o || key == CO2c || key == CO2c2 || key == CO2o2 ? "%.1f" : "%.3f"; }

}  // namespace

const char* modeKeyword(int mode) {
    static const char* const kModes[] = {"INIT", "MANUAL", "START", "STOP"};
    // An out-of-range mode reads as MANUAL, whereas an out-of-range chamber state reads as OFF.
    return mode >= 0 && mode <= 3 ? kModes[mode] : kModes[1];
}

const char* chamberStateKeyword(int state) {
    static const char* const kStates[] = {"OFF", "OPEN", "CLOSE"};
    return state >= 0 && state <= 2 ? kStates[state] : kStates[0];
}

std::string measurementFields(const Measurement& m, unsigned chamberMask, const LineForm& form) {
    std::string line = formatDateTime(m.time);
    for (int c = 0; c < kChamberCount; ++c) {
        // Bit 0 stands for chamber 1: a mask of 4 lets only the C3 fields through.
        if (!((chamberMask >> c) & 1u)) continue;
        const ChamberReading& r = m.chamber[std::size_t(c)];
        for (int k = 0; k < kValueKeys; ++k) {
            // A value the reading lacks is left out whole, keyword included, not written as zero.
            if (!r.has(ValueKey(k))) continue;
            line += cformat(";C%d:%s;", c + 1, valueKeyword(k, form));
            line += cformat(valueFormat(k), r.value[std::size_t(k)]);
        }
    }
    for (int s = 0; s < kSlotCount; ++s)
        if ((m.slotsPresent >> s) & 1u) line += cformat(";S%d;%.4f", s + 1, m.slot[std::size_t(s)]);
    for (int f = 0; f < kFlagCount; ++f) line += cformat(";F:%s;%d", kFlagKeywords[f], m.flag[std::size_t(f)]);
    return line;
}

std::string recordLine(const Measurement& m, const LineForm& form) {
    return "RECORD;" + measurementFields(m, 0xF, form) + "\r";
}

std::string statusLine(const Measurement& m, const LiveState& live, bool full, const LineForm& form) {
    // activeChamber must be 0..3, since it is the shift count here and is printed one higher
    // below.
    unsigned mask = full ? 0xFu : 1u << live.activeChamber;
    std::string line = "DATA;" + measurementFields(m, mask, form);
    line += cformat(";P:RTH;%d;P:FM;1;P:GA;1;P:JR;1;P:SLOW;1;P:FAST;0", live.rth ? 1 : 0);
    line += cformat(";T:CH;%d;X:GA;\"%s\"", live.chamberTimer, live.analyzerText.c_str());
    line += cformat(";CH;%d;%s;MODE;%s\r", live.activeChamber + 1, chamberStateKeyword(live.chamberState),
                    modeKeyword(live.mode));
    return line;
}

}  // namespace vrx::sim
