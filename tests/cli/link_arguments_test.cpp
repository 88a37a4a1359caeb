// Command-line naming of an instrument: device path, name and radio address.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli/link_arguments.h"
#include "refdb/net_list.h"

namespace vrx {
namespace {

// Runs resolveLinkArguments over a table of command-line inputs and compares what it produces with
// the expected result. The four strings that open each row stand for --port, --name, --address and
// --device, in that order. The parameterized test calls the resolver with an empty device list,
// then checks either the path, name and address or the start of the error. Two plain tests follow:
// one feeds the resolver a list parsed from XML, so that --device has something to find, and the
// other checks the wording chosen for errno values after a failed open.
struct ArgumentCase {
    const char* name;
    LinkArguments arguments;
    bool valid;
    std::string path;  // or the start of the error message
    // Compared only in rows where valid is true; failing rows fill this and the address with ""
    // and 0 as placeholders.
    std::string deviceName;
    std::uint16_t address;
};

class LinkArgumentCases : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(LinkArgumentCases, Resolve) {
    const ArgumentCase& c = GetParam();
    std::string path, error;
    InstrumentSelection selection;
    std::memset(selection.deviceName, 'z', sizeof selection.deviceName);  // must be cleared, not appended to
    // A wrong verdict ends the case here, because the checks below read outputs that mean
    // something only when the verdict is the expected one.
    ASSERT_EQ(resolveLinkArguments(c.arguments, {}, path, selection, error), c.valid) << error;
    if (!c.valid) {
        // rfind with position 0 can match only at the very start, so this is a starts-with test:
        // the error has to open with the option at fault, such as "--port", while the rest of its
        // wording stays free.
        EXPECT_EQ(error.rfind(c.path, 0), 0u) << error;
        return;
    }
    EXPECT_EQ(path, c.path);
    // Reads up to the first zero byte, so with the array full of 'z' a name stored without its
    // terminator would show up as "n7zzz..." instead of "n7".
    EXPECT_EQ(std::string(selection.deviceName), c.deviceName);
    EXPECT_EQ(selection.deviceAddress, c.address);
}

// Addresses are decimal, as net.xcfg and "devices list" show them; "0x" marks hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Link, LinkArgumentCases,
    ::testing::Values(ArgumentCase{"DirectPath", {"/dev/ttyUSB0", "", "", ""}, true, "/dev/ttyUSB0", "", kDirectAddress},
                      ArgumentCase{"PortNumber", {"3", "", "", ""}, true, "/dev/ttyS2", "", kDirectAddress},
                      ArgumentCase{"RadioInstrument", {"1", "n7", "26", ""}, true, "/dev/ttyS0", "n7", 0x1A},
                      ArgumentCase{"HexPrefix", {"1", "n7", "0xffff", ""}, true, "/dev/ttyS0", "n7", 0xFFFF},
                      ArgumentCase{"HexPrefixUpper", {"1", "n7", "0X1A", ""}, true, "/dev/ttyS0", "n7", 0x1A},
                      ArgumentCase{"LargestDecimal", {"1", "n7", "65535", ""}, true, "/dev/ttyS0", "n7", 0xFFFF},
                      ArgumentCase{"NameLowerCased", {"1", "N7-West", "", ""}, true, "/dev/ttyS0", "n7-west", kDirectAddress},
                      ArgumentCase{"LongestName", {"1", std::string(31, 'a'), "", ""}, true, "/dev/ttyS0",
                                   std::string(31, 'a'), kDirectAddress},
                      ArgumentCase{"PortZero", {"0", "", "", ""}, false, "--port", "", 0},
                      ArgumentCase{"PortMinusOne", {"-1", "", "", ""}, false, "--port", "", 0},
                      ArgumentCase{"NoPort", {"", "", "", ""}, false, "--port", "", 0},
                      ArgumentCase{"NameTooLong", {"1", std::string(32, 'a'), "", ""}, false, "--name", "", 0},
                      ArgumentCase{"NameWithDash", {"1", "unit-a1", "26", ""}, true, "/dev/ttyS0", "unit-a1", 0x1A},
                      ArgumentCase{"NameCarryingACommand", {"1", "a\rmode;STOP\r", "", ""}, false, "--name", "", 0},
                      ArgumentCase{"NameWithSemicolon", {"1", "a;b", "", ""}, false, "--name", "", 0},
                      ArgumentCase{"AddressTooLarge", {"1", "n7", "65536", ""}, false, "--address", "", 0},
                      ArgumentCase{"HexTooLarge", {"1", "n7", "0x10000", ""}, false, "--address", "", 0},
                      ArgumentCase{"HexWithoutPrefix", {"1", "n7", "1A", ""}, false, "--address", "", 0},
                      ArgumentCase{"AddressOnlyPrefix", {"1", "n7", "0x", ""}, false, "--address", "", 0},
                      ArgumentCase{"AddressSigned", {"1", "n7", "-1", ""}, false, "--address", "", 0},
                      ArgumentCase{"UnknownDevice", {"1", "", "", "nowhere"}, false, "--device nowhere", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --device takes name and address from the network list, whatever case it is typed in.
TEST(LinkArguments, DeviceComesFromTheNetworkList) {
    const std::vector<NetDevice> devices = parseNetDevices("<?xml version=\"1.0\"?><net><device id=\"greenhouse-a\" xsaddr=\"26\"/>"
                                                           "<device id=\"cable\" xsaddr=\"0\"/></net>");
    // Both entries have to survive parsing, the one with address 0 included, before a failed
    // lookup below can be blamed on the resolver.
    ASSERT_EQ(devices.size(), 2u);
    std::string path, error;
    InstrumentSelection selection;
    // The name comes out in the list's spelling, not as typed, and xsaddr "26" is read as decimal
    // 26 (0x1A), not as 0x26, which would be 38.
    ASSERT_TRUE(resolveLinkArguments({"/dev/ttyUSB0", "", "", "Greenhouse-A"}, devices, path, selection, error)) << error;
    EXPECT_EQ(std::string(selection.deviceName), "greenhouse-a");
    EXPECT_EQ(selection.deviceAddress, 26);
    // Reuses the selection filled by the call above, so the shorter name has to replace the longer
    // one completely; a copy without its terminator would leave "cablehouse-a".
    ASSERT_TRUE(resolveLinkArguments({"/dev/ttyUSB0", "", "", "cable"}, devices, path, selection, error)) << error;
    EXPECT_EQ(std::string(selection.deviceName), "cable");
    EXPECT_EQ(selection.deviceAddress, kDirectAddress) << "no address: no radio";
}

TEST(LinkArguments, OpenFailuresInWords) {
    EXPECT_EQ(openFailureText(ENOTTY), "not a serial port");
    EXPECT_NE(openFailureText(EBUSY).find("in use by another program"), std::string::npos);
    // An errno without wording of its own falls back to the system's text, which is fetched here
    // rather than spelled out because it depends on the C library and locale.
    EXPECT_EQ(openFailureText(ENOENT), std::strerror(ENOENT));
}

}  // namespace
}  // namespace vrx
