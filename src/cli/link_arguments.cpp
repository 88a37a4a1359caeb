/*
 * Turns the link options of a command line into a device path and an InstrumentSelection.
 * addLinkOptions has CLI11 fill a LinkArguments during parsing; the command then passes it to
 * resolveLinkArguments, which merges the two ways of naming an instrument into one name and one
 * address text before checking them. A false result leaves the message in error, and the outputs
 * may already be partly filled.
 */
#include "cli/link_arguments.h"

#include <cerrno>
#include <cstring>

#include "connection/traced_device.h"
#include "platform/c_number.h"
#include "platform/codepage.h"

namespace vrx {
namespace {

// Changes A to Z alone, independent of the locale; other bytes, such as accented letters, pass
// unchanged.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

// arguments must outlive the parse, because CLI11 keeps references to its fields.
void addLinkOptions(CLI::App& command, LinkArguments& arguments, bool searchTicks, bool portRequired) {
    command.add_option("--port", arguments.port, "serial device path, or port number n for /dev/ttyS(n-1)")
        ->required(portRequired);
    CLI::Option* name = command.add_option("--name", arguments.name, "instrument name for the address prefix (radio network)");
    CLI::Option* address = command.add_option(
        "--address", arguments.address, "radio address in decimal as devices list shows it (0x for hexadecimal); connects the radio modem first");
    command.add_option("--device", arguments.device, "an instrument of net.xcfg: takes its name and radio address")
        ->excludes(name)
        ->excludes(address);
    if (!searchTicks) return;
    command
        .add_option("--search-ticks", arguments.searchTicks,
                    "unsuccessful ticks (about a second each) the link search allows before giving up")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
}

bool parseRadioAddress(std::string text, std::uint16_t& address) {
    int base = 10;
    const char* digits = "0123456789";
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.erase(0, 2);
        base = 16;
        digits = "0123456789abcdefABCDEF";
    }
    // The length limit keeps std::stoul from overflowing and throwing. "70000" passes here and is
    // refused by the range test below; a bare "0x" keeps its prefix above and fails on the x. A
    // false result leaves address untouched.
    if (text.empty() || text.size() > 5 || text.find_first_not_of(digits) != std::string::npos) return false;
    const unsigned long value = std::stoul(text, nullptr, base);
    if (value > 0xFFFF) return false;
    address = std::uint16_t(value);
    return true;
}

bool resolveLinkArguments(const LinkArguments& arguments, const std::vector<NetDevice>& devices,
                          std::string& devicePath, InstrumentSelection& selection, std::string& error) {
    // "-1" would otherwise be taken for a file of that name.
    devicePath = arguments.port.starts_with('-') ? std::string() : DevicePathFromArgument(arguments.port);
    if (devicePath.empty()) {
        error = "--port wants a device path or a port number from 1";
        return false;
    }
    std::string name = asciiLower(arguments.name);
    std::string address = arguments.address;
    if (!arguments.device.empty()) {
        const std::string wanted = asciiLower(arguments.device);
        bool found = false;
        for (const NetDevice& d : devices) {
            // The stored name is compared as it stands, so this match relies on net.xcfg holding
            // names in lower case.
            if (fieldText(d.name) != wanted) continue;
            name = wanted;
            // Written as decimal text so that the check below handles it like a typed --address.
            address = d.address != 0 ? cformat("%u", unsigned(d.address)) : std::string();  // 0: no radio
            found = true;
            break;
        }
        if (!found) {
            error = "--device " + arguments.device + ": no such instrument in net.xcfg (see devices list)";
            return false;
        }
    }
    if (name.size() > kMaxDeviceNameChars) {
        error = "--name takes at most 31 characters";
        return false;
    }
    std::string why;
    if (!setDeviceName(selection, name, why)) {
        error = "--name: " + why;
        return false;
    }
    // Stands when the address text is empty, so a selection used before keeps no old radio
    // address.
    selection.deviceAddress = kDirectAddress;
    if (!address.empty() && !parseRadioAddress(address, selection.deviceAddress)) {
        error = "--address wants a radio address in decimal (0 to 65535) or hexadecimal (0x0 to 0xFFFF)";
        return false;
    }
    return true;
}

std::string openFailureText(int error) {
    if (error == ENOTTY) return "not a serial port";
    if (error == EBUSY) return std::string(std::strerror(error)) + " (in use by another program)";
    return std::strerror(error);
}

}  // namespace vrx
