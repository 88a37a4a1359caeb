#pragma once
// The instrument that a command line names (vrxtool term, probe, ...): --port, --name, --address.
#include <string>

#include "link/transport.h"

namespace vrx {

struct LinkArguments {
    std::string port;     // device path, or port number n for /dev/ttyS(n-1)
    std::string name;     // network name for the address prefix; empty = direct
    std::string address;  // radio address in hexadecimal ("1A", "0x1A"); empty = direct connection
};

// Fills the device path and the selection. False, with a message naming the bad option, when the
// arguments name no instrument.
bool resolveLinkArguments(const LinkArguments& arguments, std::string& devicePath, InstrumentSelection& selection,
                          std::string& error);

// Hexadecimal 0 to FFFF, with or without "0x".
bool parseRadioAddress(std::string text, std::uint16_t& address);

}  // namespace vrx
