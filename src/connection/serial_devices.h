#pragma once
// The serial devices of this machine for Link setup, and what a failed open means in words a user
// can act on.
#include <string>
#include <vector>

#include "platform/problem.h"

namespace vrx {

class Settings;

// The devices that exist: /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* in natural order (ttyUSB2 before
// ttyUSB10), then the stable names under /dev/serial/by-id/. `root` stands for "/dev" in tests.
std::vector<std::string> ListSerialDevices(const std::string& root = "/dev");

// The stable name under `root`/serial/by-id that points at `device` now (`device` itself when it is
// one); empty when none does. A USB adapter plugged in again may get another node (ttyUSB1 for
// ttyUSB0), never another stable name.
std::string StableDeviceName(const std::string& device, const std::string& root = "/dev");

// Where a device that went away is to be opened once it is back: `device` when it is there again
// (and, when `stable` names it, the stable name still points at it), else the stable name when it
// points at a node again; empty while neither is there.
std::string ReturnedDevice(const std::string& device, const std::string& stable);

// Link setup's choice: a port number (the index form, COM n = /dev/ttyS(n-1)) or a device path.
struct LinkSetupChoice {
    int portIndex = 0;       // 0-based, kept in Port/PortNo
    std::string devicePath;  // kept in Port/Device; empty: the index form is used
};

// The highest port index of the index form: /dev/ttyS255.
inline constexpr int kMaxPortIndex = 255;

// Link setup's choice as the settings file keeps it: Port/PortNo, and Port/Device when a device was
// chosen by name (an empty Device leaves the port to PortNo). A PortNo no serial device has (below 0,
// above kMaxPortIndex) reads as 0.
LinkSetupChoice ReadLinkSetup(const Settings& settings);
// Keeps the choice there, so that whichever form was chosen last is the one used.
void WriteLinkSetup(Settings& settings, const LinkSetupChoice& choice);

// The reason behind an open that failed with `error` (an errno), as a sentence: no such device,
// permission denied (the dialout group), held by another program, or the system's own words.
std::string SerialOpenReason(int error);

// Message 10110 with the device's name, followed by the reason.
std::string SerialOpenMessage(const std::string& devicePath, int error);

// The device of an open connection went away (a pulled cable or adapter): the message that names it.
Problem DeviceGoneProblem(const std::string& devicePath);

}  // namespace vrx
