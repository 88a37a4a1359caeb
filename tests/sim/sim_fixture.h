#pragma once
// A simulated instrument on the fake clock, started past its INIT phase unless a test asks otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/instrument.h"
#include "test_support.h"

namespace vrx::sim::test {

inline InstrumentOptions quickOptions() {
    InstrumentOptions o;
    o.initSeconds = 0;
    return o;
}

// The CR-ended lines of a reply, each without its CR.
inline std::vector<std::string> replyLines(const std::string& reply) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < reply.size()) {
        std::size_t end = reply.find('\r', start);
        if (end == std::string::npos) {
            lines.push_back(reply.substr(start) + "<no CR>");
            break;
        }
        lines.push_back(reply.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The fake clock starts at a local midnight, so whole multiples of an interval are easy to name.
inline std::time_t localMidnight() {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

class SimTest : public ::testing::Test {
protected:
    vrx::test::ScopedFakeClock clock{localMidnight()};
    void advanceSeconds(long s) { clock.fake.Advance(std::uint64_t(s) * 1000); }
};

}  // namespace vrx::sim::test
