#pragma once
// The instrument that a command line names (vrxtool term, probe, sync, download, ...): --port with
// either --name and --address, or --device NAME from net.xcfg.
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "connection/link_search.h"
#include "records/records.h"

namespace vrx {

struct LinkArguments {
    std::string port;     // device path, or port number n for /dev/ttyS(n-1)
    std::string name;     // network name for the address prefix; empty = direct (lower-cased as net.xcfg's)
    std::string address;  // radio address in decimal as net.xcfg and "devices list" show it, or "0x1A"
    std::string device;   // an instrument of net.xcfg: its name and address
    int searchTicks = kConnectTicks;  // unsuccessful link-search ticks before giving up
};

// Registers --port (required unless portRequired is false), --name, --address, --device and, with
// searchTicks, --search-ticks on a link command.
void addLinkOptions(CLI::App& command, LinkArguments& arguments, bool searchTicks = true, bool portRequired = true);

// Fills the device path and the selection. False, with a message naming the bad option, when the
// arguments name no instrument. --device looks name and address up in `devices` (the data folder's
// net.xcfg, as the workspace read it).
bool resolveLinkArguments(const LinkArguments& arguments, const std::vector<NetDevice>& devices,
                          std::string& devicePath, InstrumentSelection& selection, std::string& error);

// Decimal 0 to 65535, or hexadecimal 0x0 to 0xFFFF.
bool parseRadioAddress(std::string text, std::uint16_t& address);

// Words for a failed open of a serial device: the system's reason, "not a serial port" for something
// that is no terminal, and who holds a busy one.
std::string openFailureText(int error);

}  // namespace vrx
