#pragma once
// Network names go in front of every command line as ":" + name + ";", so a name must not hold
// what ends a line or splits it into fields: such a name would send commands of its own.
#include <string>
#include <string_view>

#include "records/records.h"

namespace vrx {

inline constexpr std::size_t kMaxDeviceNameChars = sizeof(InstrumentSelection::deviceName) - 1;

// True when no character of `name` ends or splits a line (see below); the length is not looked at.
bool isWireSafeName(std::string_view name);

// Why `name` cannot address an instrument (CR, LF or another control character, ";", ":", a
// double quote, or longer than 31 characters); empty when it can. An empty name means no addressing.
std::string deviceNameProblem(std::string_view name);

// Sets the selection's name when it is usable; otherwise leaves the selection as it was and says why.
bool setDeviceName(InstrumentSelection& selection, std::string_view name, std::string& why);

}  // namespace vrx
