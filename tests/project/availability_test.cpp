/*
 * Checks which chamber columns and sensor slots can be offered, judged by the project's parameters
 * and by either a stored record or the live device status. columnAvailable goes by the type of the
 * chamber, slotAvailable by the devices reported present, slotShown by the slot's ID and further
 * conditions, and cellHasData by the values in a record. Flags set in the fixture's record add up
 * during a test, so the order of the steps matters.
 */
#include "project/availability.h"

#include <gtest/gtest.h>

#include "records/record_cells.h"
#include "project_fixture.h"
#include "test_support.h"

namespace vrx {
namespace {

class AvailabilityTest : public ::testing::Test {
protected:
    // These are the only types the references know. The tests use the name "Missing" for a chamber
    // whose type cannot be found.
    AvailabilityTest() {
        refs.addChamber("Normal", ChamberStd, 0.1, 1);
        refs.addChamber("Average", ChamberAvg, 0.1, 1);
        refs.addChamber("Dark", ChamberDrk, 0.1, 1);
    }
    test::TestReferences refs;
    // Parameters, status and record start zeroed: no IDs, no devices present and no flags set.
    // Many of the first expectations in the tests rest on that.
    ProjectParams params{};
    DeviceStatus status{};
    DataRecord r{};

    // Arguments and messages count chambers from 1, the calls under test from 0: chamber index 2
    // is the third argument here.
    void chambers(const char* c1, const char* c2, const char* c3, const char* c4) {
        const char* types[] = {c1, c2, c3, c4};
        for (int c = 0; c < kChambers; ++c) setField(params.chamberType[c], types[c]);
    }
    // Only switches flags on. A test that needs a flag at 0 has to check that before setting it.
    void setFlags(std::initializer_list<int> keywords) {
        for (int k : keywords) *flagAddress(r, k) = 1;
    }
};

TEST_F(AvailabilityTest, RealAssimilationNeedsABreathingChamberBeforeADarkOne) {
    chambers("Dark", "Normal", "Dark", "");
    EXPECT_FALSE(columnAvailable(params, &refs, 0, 0, false)) << "chamber 1 never";
    EXPECT_TRUE(columnAvailable(params, &refs, 2, 0, false)) << "dark 3 after normal 2";
    // An unused chamber is skipped on the way back, so the search goes from 3 past the empty 2 to
    // the normal 1.
    chambers("Normal", "", "Dark", "");
    EXPECT_TRUE(columnAvailable(params, &refs, 2, 0, false)) << "dark 3 after an unused 2 and a normal 1";
    // The search ends at the first chamber that is set. Normal 1 would fit, but dark 2 stands in
    // between and decides.
    chambers("Normal", "Dark", "Dark", "");
    EXPECT_FALSE(columnAvailable(params, &refs, 2, 0, false)) << "the nearest set chamber before is dark";
    chambers("Normal", "Missing", "Dark", "");
    EXPECT_FALSE(columnAvailable(params, &refs, 2, 0, false)) << "the nearest set chamber before is unknown";
    chambers("Average", "Normal", "", "");
    EXPECT_FALSE(columnAvailable(params, &refs, 1, 0, false)) << "only dark chambers have it";
}

TEST_F(AvailabilityTest, ColumnsSuitTheChamberKind) {
    chambers("Normal", "Average", "Dark", "Missing");
    // Columns 11 and 12 also depend on this input number; 0 is a usable one, so the tables below
    // show the effect of the chamber type alone.
    params.ltInput[0] = params.ltInput[1] = params.ltInput[2] = 0;
    // Indexed by column. Both kinds share columns 1, 2 and 8; 9 to 13 belong to normal and average
    // chambers, while 0 and 3 to 7 belong to dark ones.
    const bool normal[kChamberColumns] = {0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
    const bool dark[kChamberColumns] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    for (int column = 0; column < kChamberColumns; ++column) {
        EXPECT_EQ(columnAvailable(params, &refs, 0, column, true), normal[column]) << column;
        EXPECT_EQ(columnAvailable(params, &refs, 1, column, true), normal[column]) << column;
        EXPECT_EQ(columnAvailable(params, &refs, 2, column, true), dark[column]) << column;
        EXPECT_FALSE(columnAvailable(params, &refs, 3, column, true)) << "unknown chamber type";
    }
    // Chamber 4 and column 14 are the first indexes past the end and must be refused, not used to
    // read the arrays.
    EXPECT_FALSE(columnAvailable(params, &refs, 4, 1, true));
    EXPECT_FALSE(columnAvailable(params, &refs, 0, 14, true));
}

TEST_F(AvailabilityTest, SecondChannelAndLeafTemperatureColumns) {
    chambers("Normal", "Dark", "", "");
    // The table in the test before has column 3 available for a dark chamber with the last
    // argument true; with false it is not.
    EXPECT_FALSE(columnAvailable(params, &refs, 1, 3, false));
    EXPECT_TRUE(columnAvailable(params, &refs, 1, 4, true));
    params.ltInput[0] = kNoLtInput;
    EXPECT_FALSE(columnAvailable(params, &refs, 0, 11, false));
    EXPECT_FALSE(columnAvailable(params, &refs, 0, 12, false));
    // 7 is still accepted as an input number, while 8 already counts as no input.
    params.ltInput[0] = 7;
    EXPECT_TRUE(columnAvailable(params, &refs, 0, 11, false));
    params.ltInput[0] = 8;
    EXPECT_FALSE(columnAvailable(params, &refs, 0, 12, false));
}

TEST_F(AvailabilityTest, SlotShownRules) {
    setField(params.slotId[0], "PT100");
    EXPECT_TRUE(slotShown(params, nullptr, 0, nullptr));
    // The mode matters only when a live status is passed; the call before had none and showed the
    // same slot.
    status.lastMode = ModeStart;
    EXPECT_FALSE(slotShown(params, nullptr, 0, &status)) << "live S1..S8 only in manual mode";
    status.lastMode = ModeManual;
    EXPECT_TRUE(slotShown(params, nullptr, 0, &status));
    EXPECT_FALSE(slotShown(params, nullptr, 1, nullptr)) << "empty ID";
    EXPECT_FALSE(slotShown(params, nullptr, 15, nullptr)) << "Plug and Play";
    for (int slot = 15; slot <= 20; ++slot) setField(params.slotId[slot], "VRX/X");
    EXPECT_TRUE(slotShown(params, nullptr, 15, nullptr));
    EXPECT_TRUE(slotShown(params, nullptr, 20, nullptr));
    // Slot 17 has an ID like its neighbours but appears only with a live status. No device is
    // reported present in that status, so for this slot slotShown does not ask for presence as
    // slotAvailable does.
    EXPECT_FALSE(slotShown(params, nullptr, 17, nullptr));
    EXPECT_TRUE(slotShown(params, nullptr, 17, &status));

    for (int slot = 11; slot <= 14; ++slot) setField(params.slotId[slot], "RTH/SMTE/VWC C1");
    EXPECT_FALSE(slotShown(params, &r, 12, nullptr)) << "RTH and SMTE flags are 0";
    setFlags({FlagRth, FlagRthSmte});
    EXPECT_TRUE(slotShown(params, &r, 12, nullptr));
    EXPECT_FALSE(slotShown(params, &r, 13, nullptr)) << "slot 13 is never shown";
    // Slot 12 keeps its own ID and both flags, yet it goes away with slot 11. "Plug and Play"
    // counts as not assigned, like an empty ID.
    setField(params.slotId[11], "Plug and Play");
    EXPECT_FALSE(slotShown(params, &r, 12, nullptr)) << "soil slot 11 unassigned";
}

TEST_F(AvailabilityTest, ControllerSlotsNeedTheController) {
    // The three sources in turn: with neither record nor status nothing speaks against the slot,
    // with a record its flags decide, and with a status the reported presence.
    EXPECT_TRUE(slotAvailable(nullptr, 20, nullptr));
    EXPECT_FALSE(slotAvailable(&r, 20, nullptr)) << "JR is 0";
    EXPECT_FALSE(slotAvailable(nullptr, 20, &status)) << "controller not reported present";
    // From here one flag is added at a time, so each pair of checks shows which flag opens a slot:
    // JR opens 20, SHT 16 and FM 18, while 15 and 19 need GA together with the pump.
    setFlags({FlagJr});
    EXPECT_TRUE(slotAvailable(&r, 20, nullptr));
    EXPECT_FALSE(slotAvailable(&r, 16, nullptr)) << "SHT is 0";
    setFlags({FlagSht});
    EXPECT_TRUE(slotAvailable(&r, 16, nullptr));
    EXPECT_FALSE(slotAvailable(&r, 18, nullptr)) << "FM is 0";
    setFlags({FlagFm});
    EXPECT_TRUE(slotAvailable(&r, 18, nullptr));
    EXPECT_FALSE(slotAvailable(&r, 15, nullptr)) << "GA is 0";
    setFlags({FlagGa});
    EXPECT_FALSE(slotAvailable(&r, 15, nullptr)) << "pump is off";
    EXPECT_FALSE(slotAvailable(&r, 19, nullptr)) << "pump is off";
    setFlags({FlagPump});
    EXPECT_TRUE(slotAvailable(&r, 15, nullptr));
    EXPECT_TRUE(slotAvailable(&r, 19, nullptr));
    // Unlike the flags before, this one closes a slot when it is set.
    setFlags({FlagGaAl});
    EXPECT_FALSE(slotAvailable(&r, 19, nullptr));
}

TEST_F(AvailabilityTest, LiveAnalyzerSlotsFollowTheAnalyzerVariant) {
    status.jrPresent = 1;
    status.gaPresent = 1;
    // Controller and analyzer are both reported present, so the variant text alone decides here.
    setField(status.gaInfo, "X-100");
    EXPECT_FALSE(slotAvailable(nullptr, 15, &status));
    for (const char* variant : {"M-200", "E-300"}) {
        setField(status.gaInfo, variant);
        EXPECT_TRUE(slotAvailable(nullptr, 15, &status)) << variant;
        EXPECT_TRUE(slotAvailable(nullptr, 19, &status)) << variant;
    }
    // The variant text still reads E-300 from the loop, so the presence report must be checked
    // besides it.
    status.gaPresent = 0;
    EXPECT_FALSE(slotAvailable(nullptr, 19, &status));
    EXPECT_FALSE(slotAvailable(nullptr, 18, &status)) << "meter not reported present";
}

TEST_F(AvailabilityTest, RthSlotsNeedTheRthUnit) {
    EXPECT_TRUE(slotAvailable(nullptr, 8, nullptr));
    EXPECT_FALSE(slotAvailable(&r, 8, nullptr));
    EXPECT_FALSE(slotAvailable(nullptr, 0, &status)) << "live needs the RTH presence report";
    status.rthPresent = 1;
    EXPECT_TRUE(slotAvailable(nullptr, 0, &status));
    // RTH alone opens slot 8. Slots 11 and 21 each need the flag of their own part as well, and 13
    // stays closed with all of them set.
    setFlags({FlagRth});
    EXPECT_TRUE(slotAvailable(&r, 8, nullptr));
    EXPECT_FALSE(slotAvailable(&r, 11, nullptr)) << "SMTE is 0";
    EXPECT_FALSE(slotAvailable(&r, 21, nullptr)) << "RTH-SHT is 0";
    setFlags({FlagRthSmte, FlagRthSht});
    EXPECT_TRUE(slotAvailable(&r, 11, nullptr));
    EXPECT_TRUE(slotAvailable(&r, 21, nullptr));
    EXPECT_FALSE(slotAvailable(&r, 13, nullptr));
    EXPECT_FALSE(slotAvailable(&r, 12, nullptr)) << "value below 0.001";
    // Slot 12 also looks at its own measured value, with a limit of 0.001; 0.5 is above it.
    r.slot[12].value = 0.5;
    EXPECT_TRUE(slotAvailable(&r, 12, nullptr));
    EXPECT_TRUE(slotAvailable(nullptr, 12, nullptr)) << "without a record the value test is skipped";
}

TEST_F(AvailabilityTest, CellHasDataRules) {
    // Stores a value directly in the cell. The columns that pass below without a value set here
    // are judged by other columns or by flags.
    auto set = [&](int chamber, int column, double v) { cellAddress(r, chamber, column)->value = v; };
    set(0, 1, 380);
    set(0, 2, 370);
    EXPECT_TRUE(cellHasData(r, 0, 1));
    EXPECT_FALSE(cellHasData(r, 0, 3));
    // Nothing was stored in columns 11 and 13, yet they count as filled here. In the second
    // chamber, whose columns 1 and 2 are empty, column 11 does not.
    EXPECT_TRUE(cellHasData(r, 0, 11));
    EXPECT_TRUE(cellHasData(r, 0, 13));
    EXPECT_FALSE(cellHasData(r, 0, 0)) << "needs columns 1 to 4";
    set(0, 3, 371);
    set(0, 4, -0.002);
    // The -0.002 in column 4 counts as a value, so a negative reading must not be taken for an
    // empty cell. Column 7 passes as well, without a value of its own.
    EXPECT_TRUE(cellHasData(r, 0, 0));
    EXPECT_TRUE(cellHasData(r, 0, 7));

    EXPECT_FALSE(cellHasData(r, 1, 8));
    EXPECT_FALSE(cellHasData(r, 1, 9));
    // The flow in column 8 is still 0 after this. With the meter present a zero flow is a reading,
    // so column 8 has data, but column 9 needs a flow that is not zero.
    setFlags({FlagJr, FlagFm, FlagSht});  // slots 17 and 18 available
    EXPECT_TRUE(cellHasData(r, 1, 8)) << "the flow meter is there";
    EXPECT_FALSE(cellHasData(r, 1, 9)) << "no air flow";
    set(1, 8, 0.5);
    EXPECT_TRUE(cellHasData(r, 1, 9));
    EXPECT_TRUE(cellHasData(r, 1, 12));
    EXPECT_FALSE(cellHasData(r, 1, 11));
    // Chamber 4 does not exist; the answer is no data.
    EXPECT_FALSE(cellHasData(r, 4, 1));
}

TEST_F(AvailabilityTest, LastUsedChamber) {
    chambers("Normal", "", "Dark", "");
    // The second argument is how many chambers to look at, the result an index from 0. With 2 only
    // the first two count, which leaves index 0, and 9 is cut to the chambers there are. -1 means
    // that none is used.
    EXPECT_EQ(lastUsedChamber(params, 4), 2);
    EXPECT_EQ(lastUsedChamber(params, 2), 0);
    EXPECT_EQ(lastUsedChamber(params, 9), 2);
    chambers("", "", "", "");
    EXPECT_EQ(lastUsedChamber(params, 4), -1);
}

}  // namespace
}  // namespace vrx
