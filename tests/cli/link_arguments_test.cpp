// Command-line naming of an instrument: device path, name and radio address.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli/link_arguments.h"

namespace vrx {
namespace {

struct ArgumentCase {
    const char* name;
    LinkArguments arguments;
    bool valid;
    std::string path;  // or the start of the error message
    std::string deviceName;
    std::uint16_t address;
};

class LinkArgumentCases : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(LinkArgumentCases, Resolve) {
    const ArgumentCase& c = GetParam();
    std::string path, error;
    InstrumentSelection selection;
    std::memset(selection.deviceName, 'z', sizeof selection.deviceName);  // must be cleared, not appended to
    ASSERT_EQ(resolveLinkArguments(c.arguments, path, selection, error), c.valid) << error;
    if (!c.valid) {
        EXPECT_EQ(error.rfind(c.path, 0), 0u) << error;
        return;
    }
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(std::string(selection.deviceName), c.deviceName);
    EXPECT_EQ(selection.deviceAddress, c.address);
}

INSTANTIATE_TEST_SUITE_P(
    Link, LinkArgumentCases,
    ::testing::Values(ArgumentCase{"DirectPath", {"/dev/ttyUSB0", "", ""}, true, "/dev/ttyUSB0", "", kDirectAddress},
                      ArgumentCase{"PortNumber", {"3", "", ""}, true, "/dev/ttyS2", "", kDirectAddress},
                      ArgumentCase{"RadioInstrument", {"1", "n7", "1A"}, true, "/dev/ttyS0", "n7", 0x1A},
                      ArgumentCase{"HexPrefix", {"1", "n7", "0xffff"}, true, "/dev/ttyS0", "n7", 0xFFFF},
                      ArgumentCase{"LongestName", {"1", std::string(31, 'a'), ""}, true, "/dev/ttyS0",
                                   std::string(31, 'a'), kDirectAddress},
                      ArgumentCase{"PortZero", {"0", "", ""}, false, "--port", "", 0},
                      ArgumentCase{"NoPort", {"", "", ""}, false, "--port", "", 0},
                      ArgumentCase{"NameTooLong", {"1", std::string(32, 'a'), ""}, false, "--name", "", 0},
                      ArgumentCase{"NameWithDash", {"1", "unit-a1", "1A"}, true, "/dev/ttyS0", "unit-a1", 0x1A},
                      ArgumentCase{"NameCarryingACommand", {"1", "a\rmode;STOP\r", ""}, false, "--name", "", 0},
                      ArgumentCase{"NameWithSemicolon", {"1", "a;b", ""}, false, "--name", "", 0},
                      ArgumentCase{"AddressTooLarge", {"1", "n7", "10000"}, false, "--address", "", 0},
                      ArgumentCase{"AddressNotHex", {"1", "n7", "1G"}, false, "--address", "", 0},
                      ArgumentCase{"AddressOnlyPrefix", {"1", "n7", "0x"}, false, "--address", "", 0},
                      ArgumentCase{"AddressSigned", {"1", "n7", "-1"}, false, "--address", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vrx
