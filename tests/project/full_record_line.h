#pragma once
// A record line as the instrument sends it at full size: 4 chambers x 14 values, 23 inputs and the
// 17 stored flags, ended by a carriage return. Shared by the tests and the benchmarks.
#include <string>

#include "platform/c_number.h"

namespace vrx::test {

inline std::string fullRecordLine(int variant = 0) {
    static const char* const kChamberKeys[] = {"CO2o", "CO2c", "AF",   "H",     "TR",    "DRSP", "PRSP",
                                               "RA",   "EX",   "TRSP", "CO2c2", "CO2o2", "VCD",  "SC"};
    static const char* const kFlags[] = {"RTH-LW", "RTH-FAN", "RTH-MFAN", "RTH-SHT", "RTH-SMTE", "RTH",
                                         "FM-AL",  "T-AL",    "FM",       "GA-AL",   "GA",       "SHT",
                                         "JR",     "PUMP",    "BL",       "BF",      "SGA-W"};
    char buf[64];
    vrx::csnprintf(buf, sizeof buf, "2026-%02d-%02d %02d:%02d:%02d", 1 + variant % 12, 1 + variant % 28,
                  variant / 3600 % 24, variant / 60 % 60, variant % 60);
    std::string line = buf;
    for (int c = 1; c <= 4; ++c) {
        for (int k = 0; k < 14; ++k) {
            vrx::csnprintf(buf, sizeof buf, ";C%d:%s;%.3f", c, kChamberKeys[k], 100.0 * c + 7.125 * k + 0.001 * variant);
            line += buf;
        }
    }
    for (int s = 1; s <= 23; ++s) {
        vrx::csnprintf(buf, sizeof buf, ";S%d;%.4f", s, 0.5 * s - 3.25 + 0.0001 * variant);
        line += buf;
    }
    for (int f = 0; f < 17; ++f) {
        vrx::csnprintf(buf, sizeof buf, ";F:%s;%d", kFlags[f], (f + variant) % 2);
        line += buf;
    }
    line += '\r';
    return line;
}

}  // namespace vrx::test
