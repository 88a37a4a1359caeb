#pragma once
// What must hold for any settings text, however broken: shared by the randomized corruption test
// and the libFuzzer target. Returns an empty string when all holds, else what went wrong.
#include <string>
#include <string_view>

namespace vrx::test {

std::string checkIniInvariants(std::string_view content);

}  // namespace vrx::test
