#pragma once
// How vrxtool's link commands reach the instrument: the polling loop's link search with the command
// line's tick limit, and its progress on stderr when that is a terminal.
#include <string>

#include "cli/link_arguments.h"
#include "connection/connect_sequence.h"

namespace vrx::cli {

ConnectOptions connectOptions(const LinkArguments& arguments, const std::string& device);

// The one line for a search that ended without the instrument.
std::string noAnswerText(const std::string& device, const ConnectResult& result);

}  // namespace vrx::cli
