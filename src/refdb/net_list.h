#pragma once
// The list of instruments on the radio network, "net.xcfg" in the data folder. Edited outside the
// program and only ever read.
#include <string>
#include <vector>

#include "records/records.h"

namespace vrx {

inline constexpr const char* kNetListFileName = "net.xcfg";
inline constexpr std::size_t kMaxNetDevices = 65535;

// The instruments of the list; empty when the file is missing, not well-formed, has no "net" element
// or that has no "device" child. An entry whose name cannot go on the wire (a control character,
// ";", ":", a double quote) is left out; `skipped`, when given, gets one message for each.
std::vector<NetDevice> loadNetDevicesFile(const std::string& path, std::vector<std::string>* skipped = nullptr);
std::vector<NetDevice> parseNetDevices(std::string xml, std::vector<std::string>* skipped = nullptr);

}  // namespace vrx
