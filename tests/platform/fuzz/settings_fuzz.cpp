// Fuzz target: the settings text. Whatever a file holds, the rules of ini_invariants.h hold for it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "../ini_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string failure = vrx::test::checkIniInvariants(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!failure.empty()) {
        std::fprintf(stderr, "settings invariant broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
