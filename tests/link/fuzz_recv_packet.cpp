// libFuzzer target: RecvPacket's trim and address rules over arbitrary bytes.
// Built only with clang (see CMakeLists.txt); run as: link_fuzz_recv_packet -max_total_time=600
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/recv_packet_properties.h"
#include "platform/data_dir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Trace and settings stay in a scratch folder.
    char folder[] = "/tmp/viridex-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    vrx::setDataDir(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
