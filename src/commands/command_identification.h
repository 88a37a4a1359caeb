#pragma once
// Who answered "info": the controller module and, when fitted, the RTH unit, and the two things
// the program warns about - a controller that is no VRX-30C and a firmware newer than it knows.
#include <cstdint>

namespace vrx {

struct ModuleInfo {
    char name[32] = {};
    char id[32] = {};
    std::uint32_t version = 0;
};

struct InstrumentIdentity {
    ModuleInfo controller;
    bool rthFitted = false;  // a second module whose name begins with "RTH"
    ModuleInfo rth;
};

// Reads the INFO data; false when the controller's module does not parse. A second module that
// does not parse or is no RTH unit leaves rthFitted false.
bool ParseInstrumentInfo(const char* info, InstrumentIdentity& out);

// The controller's name does not begin with string 130 ("VRX-30C"): message 10065.
bool IsForeignController(const ModuleInfo& controller);

// The newest firmware this program knows, 1.0.2 (a.b.c.d packed with a in the most significant byte).
inline constexpr std::uint32_t kNewestKnownFirmware = 0x01000200;
// A firmware whose a.b.c is above the newest this program knows, the last number not counted:
// message 10068.
constexpr bool IsNewerFirmware(std::uint32_t version) { return (version & 0xFFFFFF00u) > kNewestKnownFirmware; }

}  // namespace vrx
