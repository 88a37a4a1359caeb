// libFuzzer target: net.xcfg loading.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "refdb/net_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto devices = vrx::parseNetDevices(std::string(reinterpret_cast<const char*>(data), size));
    if (devices.size() > vrx::kMaxNetDevices) std::abort();
    for (const vrx::NetDevice& d : devices) {
        // Only ASCII A to Z counts as upper case here, so a capital outside that range does not
        // abort. The loop reads the name as fieldText returns it.
        for (char c : vrx::fieldText(d.name)) {
            if (c >= 'A' && c <= 'Z') std::abort();
        }
    }
    return 0;
}
