#pragma once
// What a long step is doing, told to the frame beside its progress bar: reaching an instrument,
// synchronizing item N of M, downloading record N of M. The window puts it into its progress
// dialog, vrxtool into its progress line; both word it with StepProgressText.
#include <string>

#include "records/records.h"

namespace vrx {

struct StepProgress {
    enum Kind { Connecting, Synchronizing, Downloading } kind = Connecting;
    int done = 0;   // ticks, items or records done before the one under way
    int total = 0;  // of how many
    // Connecting: the instrument (ConnectTarget); Synchronizing: the item under way; Downloading: the
    // time of the last record stored, empty while the project holds none. UTF-8.
    std::string name;
    bool waiting = false;  // the step pauses for the instrument (it settles or restarts)

    bool operator==(const StepProgress&) const = default;
};

// "Connecting to field1", "Synchronizing item 5 of 31: leaf chamber 1", "Downloading record 12 of
// 288, last stored: 19/12/2026 01:50:00".
std::string StepProgressText(const StepProgress& progress);

// Whom a connection reaches, as the status bar names it after " to ": the instrument's name in the
// radio network, or on a direct line (no name) the instrument on its port ("VRX-30C on /dev/ttyUSB0").
// In the code page of the name.
std::string ConnectTarget(const InstrumentSelection& selection, const std::string& port);

}  // namespace vrx
