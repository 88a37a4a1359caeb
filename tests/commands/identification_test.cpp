// Who answered "info", and the two warnings the program gives about it.
#include "commands/command_identification.h"

#include <gtest/gtest.h>

#include "commands/reply_parsing.h"

namespace vrx {
namespace {

// In a row with ok false the remaining fields are fillers, since the test returns before it looks
// at them.
struct InfoCase {
    const char* info;
    bool ok;
    const char* controller;
    bool foreign;
    bool rthFitted;
};

class IdentificationTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(IdentificationTest, ReadsTheControllerAndAnRthUnit) {
    const InfoCase& c = GetParam();
    InstrumentIdentity identity;
    // Set beforehand so that the rows without an RTH unit prove that ParseInstrumentInfo clears
    // the flag itself and does not rely on a fresh identity.
    identity.rthFitted = true;
    ASSERT_EQ(ParseInstrumentInfo(c.info, identity), c.ok);
    if (!c.ok) return;
    EXPECT_STREQ(identity.controller.name, c.controller);
    EXPECT_EQ(IsForeignController(identity.controller), c.foreign);
    EXPECT_EQ(identity.rthFitted, c.rthFitted);
}

// The controller's name decides whether it is foreign: VRX-30C-B with its suffix is accepted,
// vrx-30c in lower case is not. A foreign controller is still read in full, with its RTH unit, so
// foreign is no parse failure.
INSTANTIATE_TEST_SUITE_P(
    Replies, IdentificationTest,
    ::testing::Values(InfoCase{"VRX-30C;1.0.2.0;\"AB12\";RTH;1.1.0.3;\"R7\"\r", true, "VRX-30C", false, true},
                      InfoCase{"VRX-30C;1.0.2.0;\"AB12\"\r", true, "VRX-30C", false, false},
                      InfoCase{"VRX-30C-B;1.0.2.0;\"AB12\"\r", true, "VRX-30C-B", false, false},
                      InfoCase{"LCPRO;2.0.0.0;\"X\";RTH;1.1.0.3;\"R7\"\r", true, "LCPRO", true, true},
                      InfoCase{"vrx-30c;1.0.2.0;\"AB12\"\r", true, "vrx-30c", true, false},
                      // a second module that is no RTH unit, or does not parse, is not fitted
                      InfoCase{"VRX-30C;1.0.2.0;\"AB12\";GPS;1.0.0.0;\"G1\"\r", true, "VRX-30C", false, false},
                      InfoCase{"VRX-30C;1.0.2.0;\"AB12\";RTH;1.1.0.3;\"R7\r", true, "VRX-30C", false, false},
                      InfoCase{"VRX-30C;1.0.2.0;AB12\r", false, "", false, false}));

TEST(Identification, TheRthUnitKeepsItsOwnIdAndVersion) {
    InstrumentIdentity identity;
    ASSERT_TRUE(ParseInstrumentInfo("VRX-30C;1.0.3.0;\"AB12\";RTH;1.1.0.3;\"R7\"\r", identity));
    EXPECT_STREQ(identity.controller.id, "AB12");
    EXPECT_TRUE(IsNewerFirmware(identity.controller.version));
    EXPECT_STREQ(identity.rth.id, "R7");
    EXPECT_EQ(identity.rth.version, PackVersion(1, 1, 0, 3));
}

}  // namespace
}  // namespace vrx
