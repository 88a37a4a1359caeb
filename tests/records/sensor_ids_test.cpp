/*
 * Checks how a sensor's type and short id are joined into a full id, how the short id is taken
 * back out, and what the text of a full id says about its sensor. Most checks are tables, where
 * one row is one test case run through the TEST_P body above it. The functions take text or slot
 * numbers and keep nothing between calls here, so the tests can run in any order. A round-trip
 * test ties joining and splitting together, so a change to one rule has to suit the other.
 */
#include <gtest/gtest.h>
#include <string>

#include "records/sensor_ids.h"

namespace vrx {
namespace {

struct ComposeCase {
    const char* type;
    const char* shortId;
    const char* fullId;
};

class ComposeFullId : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeFullId, FromTypeAndShortId) {
    const ComposeCase& c = GetParam();
    EXPECT_EQ(composeFullId(c.type, c.shortId), c.fullId);
}

// A short id with "Sample" anywhere in it gives " Sample " and the type, and the rest is dropped:
// "T" with "Sample 1" becomes " Sample T". Equal type and short id are written once, while an
// empty short id still leaves the blank behind the type. In the last row the 8 characters of "
// Sample " leave room for 23 of the type's 31.
INSTANTIATE_TEST_SUITE_P(Table, ComposeFullId, testing::Values(
    ComposeCase{"RTH/R", "PAR", "RTH/R PAR"},
    ComposeCase{"RTH/AT", "RTH/AT", "RTH/AT"},
    ComposeCase{"T", "Sample 1", " Sample T"},
    ComposeCase{"TEMP", "my Sample", " Sample TEMP"},
    ComposeCase{"TEMP", "sample", "TEMP sample"},  // the template rule is case-sensitive
    ComposeCase{"TEMP", "", "TEMP "},
    // 40 characters are cut to the 31 a field holds
    ComposeCase{"ABCDEFGHIJKLMNOPQRST", "UVWXYZ0123456789abc", "ABCDEFGHIJKLMNOPQRST UVWXYZ0123"},
    ComposeCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "Sample", " Sample ABCDEFGHIJKLMNOPQRSTUVW"}));

struct ShortIdCase {
    const char* fullId;
    const char* type;
    const char* shortId;
};

class ShortIdOf : public testing::TestWithParam<ShortIdCase> {};

TEST_P(ShortIdOf, ShownForAFullId) {
    const ShortIdCase& c = GetParam();
    EXPECT_EQ(shortIdOf(c.fullId, c.type), c.shortId);
}

// All blanks behind the type are skipped, so "TEMP   PT100" gives "PT100". An id that does not
// start with the given type, or an empty type, gives the whole id back.
INSTANTIATE_TEST_SUITE_P(Table, ShortIdOf, testing::Values(
    ShortIdCase{"RTH/R PAR", "RTH/R", "PAR"},
    ShortIdCase{"TEMP   PT100", "TEMP", "PT100"},
    ShortIdCase{" Sample TEMP", "TEMP", "Sample"},
    ShortIdCase{"RTH/AT", "RTH/AT", "RTH/AT"},
    ShortIdCase{"OTHER X", "TEMP", "OTHER X"},
    ShortIdCase{"LT-LC 1", "", "LT-LC 1"}));

TEST(ShortIdOf, ComposingItsShortIdGivesTheFullIdBack) {
    // The full ids are compared, not the short ones, because joining can lose part of a short id.
    // The first element names std::pair so that the element type of the list can be deduced; the
    // other braces convert to it.
    for (auto [type, shortId] : {std::pair{"RTH/R", "GLOB"}, {"LT-LC", "3"}, {"PAR", "PAR"}, {"T", "Sample"}}) {
        std::string full = composeFullId(type, shortId);
        EXPECT_EQ(composeFullId(type, shortIdOf(full, type)), full) << type << " / " << shortId;
    }
}

struct FamilyCase {
    const char* id;
    SensorFamily family;
    const char* label;  // for slot 2
    // These do not follow from the family: the three RthSmte rows share one family and differ
    // here.
    bool moisture, calibrated, conductivity;
};

class Family : public testing::TestWithParam<FamilyCase> {};

TEST_P(Family, RecognisedByTheTextOfTheId) {
    const FamilyCase& c = GetParam();
    EXPECT_EQ(sensorFamily(c.id), c.family);
    EXPECT_EQ(sensorSourceLabel(c.id, 2), c.label);
    EXPECT_EQ(isPlugAndPlay(c.id), c.family == SensorFamily::PlugAndPlay);
    EXPECT_EQ(isSampleSensor(c.id), c.family == SensorFamily::Sample);
    EXPECT_EQ(isSoilMoisture(c.id), c.moisture);
    EXPECT_EQ(isCalibratedSoilMoisture(c.id), c.calibrated);
    EXPECT_EQ(isSoilConductivity(c.id), c.conductivity);
}

// The order of the rules shows in the rows. "Sample" beats the "RTH/SMTE" start, and "RTH/R " with
// its blank is tried before plain "RTH". Apart from "Sample" the match is at the start and
// case-sensitive, so "X RTH/SMTE" and "rth/at" fall to User.
INSTANTIATE_TEST_SUITE_P(Table, Family, testing::Values(
    FamilyCase{"Plug and Play", SensorFamily::PlugAndPlay, "", false, false, false},
    FamilyCase{" Sample RTH/R", SensorFamily::Sample, "", false, false, false},
    FamilyCase{"RTH/SMTE Sample", SensorFamily::Sample, "", false, false, false},  // "Sample" anywhere
    FamilyCase{"RTH/SMTE/VWC Mineral", SensorFamily::RthSmte, "SMTE", true, false, false},
    FamilyCase{"RTH/SMTE/VWC C Loam", SensorFamily::RthSmte, "SMTE", true, true, false},
    FamilyCase{"RTH/SMTE/PEC", SensorFamily::RthSmte, "SMTE", false, false, true},
    FamilyCase{"RTH/R PAR", SensorFamily::RthRadiation, "RTH", false, false, false},
    FamilyCase{"RTH/RH", SensorFamily::Rth, "RTH", false, false, false},
    FamilyCase{"RTH/R", SensorFamily::Rth, "RTH", false, false, false},  // no blank after "RTH/R"
    FamilyCase{"CV/CI", SensorFamily::Cv, "CV", false, false, false},
    FamilyCase{"VRX/FLOW", SensorFamily::Vrx, "VRX", false, false, false},
    FamilyCase{"rth/at", SensorFamily::User, "S3", false, false, false},
    FamilyCase{"TEMP PT100", SensorFamily::User, "S3", false, false, false},
    FamilyCase{"X RTH/SMTE", SensorFamily::User, "S3", false, false, false}));

TEST(SourceLabel, UserSensorsNameTheirInputNumber) {
    EXPECT_EQ(sensorSourceLabel("TEMP PT100", 0), "S1");
    EXPECT_EQ(sensorSourceLabel("TEMP PT100", 7), "S8");
    // The slot number matters for user sensors alone; slot 7 leaves the label of an RTH sensor as
    // it is.
    EXPECT_EQ(sensorSourceLabel("RTH/AT", 7), "RTH");
}

TEST(DefaultSlotId, PerSlot) {
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(defaultSlotId(slot), "") << slot;
    EXPECT_EQ(defaultSlotId(8), "RTH/R PAR");
    EXPECT_EQ(defaultSlotId(9), "RTH/AT");
    EXPECT_EQ(defaultSlotId(10), "RTH/RH");
    // Slots 11 to 22 share one default; 23 is the first number past the end and reads empty, like
    // -1.
    for (int slot = 11; slot < 23; ++slot) EXPECT_EQ(defaultSlotId(slot), "Plug and Play") << slot;
    EXPECT_EQ(defaultSlotId(-1), "");
    EXPECT_EQ(defaultSlotId(23), "");
}

}  // namespace
}  // namespace vrx
