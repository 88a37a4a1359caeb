#pragma once
// The radio network list "net.xcfg": <net><device id="n7" xsaddr="26"/>...</net>, read the way the
// PC reads it, so the simulator can stand in for every instrument the PC knows.
#include <cstdint>
#include <string>
#include <vector>

namespace vrx::sim {

struct NetEntry {
    std::string name;  // lower case, at most 31 characters
    std::uint16_t address = 0;
};

// The entries in file order; false with a reason when the file is missing or not a network list.
bool readNetFile(const std::string& path, std::vector<NetEntry>& out, std::string& error);

}  // namespace vrx::sim
