// Fuzz target: RecvPacket's line, trim and address rules over arbitrary bytes. The first byte picks
// the instrument's name ("", "N7", "n7" or "OK"); the rest arrives on the line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "link/recv_packet_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vrx::fuzz::useScratchDataFolder();  // trace and settings stay out of the program's folder
    static const char* const names[] = {"", "N7", "n7", "OK"};
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string problem = vrx::test::recvPacketViolation(bytes, names[data[0] % 4]);
    if (!problem.empty()) {
        std::fprintf(stderr, "RecvPacket rule broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
