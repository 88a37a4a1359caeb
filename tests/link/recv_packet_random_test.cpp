// RecvPacket over many random byte streams made of the characters its rules care about.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "link/recv_packet_properties.h"

namespace vrx {
namespace {

constexpr const char* kNames[] = {"", "N7", "n7", "OK"};

// Glues 1 to 12 random pieces together. Pieces may cut a prefix short or leave the last line
// without its CR, so unfinished lines turn up as well.
std::string randomStream(std::mt19937& random) {
    // The NUL is added separately because a literal passed as text would end at it.
    static const std::string interesting = std::string(":;N7n8OKADTA\r\n\r\r", 16) + std::string(1, '\0') + "\xFF\xFE\x80 ";
    std::string bytes;
    const int pieces = std::uniform_int_distribution<int>(1, 12)(random);
    for (int p = 0; p < pieces; ++p) {
        switch (std::uniform_int_distribution<int>(0, 29)(random)) {  // overlong lines are rare: they are slow
        case 0: bytes += ":N7;"; break;
        case 1: bytes += ":n8;"; break;
        case 2: bytes += "OK\r"; break;
        // The lengths straddle the 8190-character limit: 8195 'x' on their own make one full line
        // of 8190 and an unfinished one of 5.
        case 3: bytes.append(std::uniform_int_distribution<std::size_t>(8185, 8195)(random), 'x'); break;
        case 4: bytes += char(std::uniform_int_distribution<int>(0, 255)(random)); break;
        default: {
            const int n = std::uniform_int_distribution<int>(1, 20)(random);
            for (int i = 0; i < n; ++i)
                bytes += interesting[std::uniform_int_distribution<std::size_t>(0, interesting.size() - 1)(random)];
        }
        }
    }
    return bytes;
}

TEST(RecvPacketRandomTest, EveryLineObeysTheRules) {
    // The fixed seed repeats the same streams on each run, so the stream number in a failure is
    // enough to find it again.
    std::mt19937 random(20260101);
    for (int i = 0; i < 1000; ++i) {  // the fuzz target runs the long searches
        const std::string bytes = randomStream(random);
        for (const char* name : kNames) {
            const std::string problem = test::recvPacketViolation(bytes, name);
            ASSERT_EQ(problem, "") << "name \"" << name << "\", stream #" << i << " of " << bytes.size() << " bytes";
        }
    }
}

}  // namespace
}  // namespace vrx
