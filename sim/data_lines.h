#pragma once
// The measurement lines the instrument writes: a stored record ("RECORD;" + time stamp + chamber
// values, inputs and flags, ending in a number) and a live status line ("DATA;" + the same fields +
// presence reports, chamber timer, analyzer text, current chamber and mode, ending in a keyword).
#include <string>

#include "measurement.h"

namespace vrx::sim {

struct LiveState {
    int activeChamber = 0;  // 0..3
    int chamberState = 0;   // 0 OFF, 1 OPEN, 2 CLOSE
    int chamberTimer = 0;   // seconds left in the chamber's phase
    int mode = 0;           // 0 INIT, 1 MANUAL, 2 START, 3 STOP
    std::string analyzerText;
    bool rth = true;  // the RTH unit is fitted
};

struct LineForm {
    bool oldKeywords = false;  // firmware before 1.0.2.0 names dark respiration "RSP" and real assimilation "BPHS"
};

// Time stamp and keyed fields shared by both lines; chamber values only for chambers in mask.
std::string measurementFields(const Measurement& m, unsigned chamberMask, const LineForm& form);
// "RECORD;...\r"
std::string recordLine(const Measurement& m, const LineForm& form);
// "DATA;...\r"; a short line carries the values of the active chamber only.
std::string statusLine(const Measurement& m, const LiveState& live, bool full, const LineForm& form);

const char* modeKeyword(int mode);
const char* chamberStateKeyword(int state);

}  // namespace vrx::sim
