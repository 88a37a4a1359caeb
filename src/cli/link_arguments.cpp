#include "cli/link_arguments.h"

#include <cstring>

#include "link/serial_port.h"

namespace vrx {

bool parseRadioAddress(std::string text, std::uint16_t& address) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    address = std::uint16_t(std::stoul(text, nullptr, 16));
    return true;
}

bool resolveLinkArguments(const LinkArguments& arguments, std::string& devicePath, InstrumentSelection& selection,
                          std::string& error) {
    devicePath = devicePathFromArgument(arguments.port);
    if (devicePath.empty()) {
        error = "--port wants a device path or a port number from 1";
        return false;
    }
    if (arguments.name.size() > kMaxDeviceNameChars) {
        error = "--name takes at most 31 characters";
        return false;
    }
    std::string why;
    if (!setDeviceName(selection, arguments.name, why)) {
        error = "--name: " + why;
        return false;
    }
    selection.deviceAddress = kDirectAddress;
    if (!arguments.address.empty() && !parseRadioAddress(arguments.address, selection.deviceAddress)) {
        error = "--address wants a hexadecimal radio address (0 to FFFF)";
        return false;
    }
    return true;
}

}  // namespace vrx
