#pragma once
// The record lines "project add" takes: why the decoder refused one, in words that point the user
// at the field.
#include <string>
#include <string_view>

namespace vrx::cli {

// line: the record line with its CR; rest: where the decoder stopped in it. "no time stamp at its
// start", "it ends without its last field", or "field N "TEXT" is not understood" with the field
// (counted from 1, the time stamp first) in which the decoder stopped.
std::string rejectionReason(std::string_view line, std::string_view rest);

}  // namespace vrx::cli
