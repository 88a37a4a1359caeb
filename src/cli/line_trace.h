#pragma once
// vrxtool --verbose: every line sent to and received from the instrument on stderr with its local
// time ("12:30:05.123 > info", "12:30:05.301 < INFO;..."), control characters escaped; and
// vrxtool --capture: every byte of the wire with its time into a capture file.
#include "connection/traced_device.h"  // the trace and the capture of the wire

namespace vrx::cli {

// --verbose, set by main before the command runs.
void setVerbose(bool on);
bool verbose();

// The trace for the devices of the link commands: the stderr lines with --verbose, none without.
LineTrace lineTrace();

// --capture FILE, opened by main before the command runs; nothing without it.
void setCapture(CaptureFile* capture);
CaptureFile* capture();

}  // namespace vrx::cli
