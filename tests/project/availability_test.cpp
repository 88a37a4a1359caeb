#include "project/availability.h"

#include <gtest/gtest.h>

#include "project/document.h"
#include "records/record_cells.h"
#include "project_fixture.h"
#include "test_support.h"

namespace vrx {
namespace {

class AvailabilityTest : public ::testing::Test {
protected:
    AvailabilityTest() {
        refs.addChamber("Normal", ChamberStd, 0.1, 1);
        refs.addChamber("Average", ChamberAvg, 0.1, 1);
        refs.addChamber("Dark", ChamberDrk, 0.1, 1);
    }
    test::ScopedDataDir data;
    test::TestReferences refs;
    CProjectDoc doc{&refs};
    DataRecord r{};

    void chambers(const char* c1, const char* c2, const char* c3, const char* c4) {
        const char* types[] = {c1, c2, c3, c4};
        for (int c = 0; c < kChambers; ++c) setField(doc.params.chamberType[c], types[c]);
    }
    void setFlags(std::initializer_list<int> keywords) {
        for (int k : keywords) *flagAddress(r, k) = 1;
    }
};

TEST_F(AvailabilityTest, RealAssimilationNeedsABreathingChamberBeforeADarkOne) {
    chambers("Dark", "Normal", "Dark", "");
    EXPECT_FALSE(columnAvailable(doc, 0, 0, false)) << "chamber 1 never";
    EXPECT_TRUE(columnAvailable(doc, 2, 0, false)) << "dark 3 after normal 2";
    chambers("Normal", "", "Dark", "");
    EXPECT_TRUE(columnAvailable(doc, 2, 0, false)) << "dark 3 after an unused 2 and a normal 1";
    chambers("Normal", "Dark", "Dark", "");
    EXPECT_FALSE(columnAvailable(doc, 2, 0, false)) << "the nearest set chamber before is dark";
    chambers("Normal", "Missing", "Dark", "");
    EXPECT_FALSE(columnAvailable(doc, 2, 0, false)) << "the nearest set chamber before is unknown";
    chambers("Average", "Normal", "", "");
    EXPECT_FALSE(columnAvailable(doc, 1, 0, false)) << "only dark chambers have it";
}

TEST_F(AvailabilityTest, ColumnsSuitTheChamberKind) {
    chambers("Normal", "Average", "Dark", "Missing");
    doc.params.ltInput[0] = doc.params.ltInput[1] = doc.params.ltInput[2] = 0;
    const bool normal[kChamberColumns] = {0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
    const bool dark[kChamberColumns] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    for (int column = 0; column < kChamberColumns; ++column) {
        EXPECT_EQ(columnAvailable(doc, 0, column, true), normal[column]) << column;
        EXPECT_EQ(columnAvailable(doc, 1, column, true), normal[column]) << column;
        EXPECT_EQ(columnAvailable(doc, 2, column, true), dark[column]) << column;
        EXPECT_FALSE(columnAvailable(doc, 3, column, true)) << "unknown chamber type";
    }
    EXPECT_FALSE(columnAvailable(doc, 4, 1, true));
    EXPECT_FALSE(columnAvailable(doc, 0, 14, true));
}

TEST_F(AvailabilityTest, SecondChannelAndLeafTemperatureColumns) {
    chambers("Normal", "Dark", "", "");
    EXPECT_FALSE(columnAvailable(doc, 1, 3, false));
    EXPECT_TRUE(columnAvailable(doc, 1, 4, true));
    doc.params.ltInput[0] = kNoLtInput;
    EXPECT_FALSE(columnAvailable(doc, 0, 11, false));
    EXPECT_FALSE(columnAvailable(doc, 0, 12, false));
    doc.params.ltInput[0] = 7;
    EXPECT_TRUE(columnAvailable(doc, 0, 11, false));
    doc.params.ltInput[0] = 8;
    EXPECT_FALSE(columnAvailable(doc, 0, 12, false));
}

TEST_F(AvailabilityTest, SlotShownRules) {
    setField(doc.params.slotId[0], "PT100");
    EXPECT_TRUE(slotShown(doc, nullptr, 0, false));
    doc.status.lastMode = ModeStart;
    EXPECT_FALSE(slotShown(doc, nullptr, 0, true)) << "live S1..S8 only in manual mode";
    doc.status.lastMode = ModeManual;
    EXPECT_TRUE(slotShown(doc, nullptr, 0, true));
    EXPECT_FALSE(slotShown(doc, nullptr, 1, false)) << "empty ID";
    EXPECT_FALSE(slotShown(doc, nullptr, 15, false)) << "Plug and Play";
    for (int slot = 15; slot <= 20; ++slot) setField(doc.params.slotId[slot], "VRX/X");
    EXPECT_TRUE(slotShown(doc, nullptr, 15, false));
    EXPECT_TRUE(slotShown(doc, nullptr, 20, false));
    EXPECT_FALSE(slotShown(doc, nullptr, 17, false));
    EXPECT_TRUE(slotShown(doc, nullptr, 17, true));

    for (int slot = 11; slot <= 14; ++slot) setField(doc.params.slotId[slot], "RTH/SMTE/VWC C1");
    EXPECT_FALSE(slotShown(doc, &r, 12, false)) << "RTH and SMTE flags are 0";
    setFlags({FlagRth, FlagRthSmte});
    EXPECT_TRUE(slotShown(doc, &r, 12, false));
    EXPECT_FALSE(slotShown(doc, &r, 13, false)) << "slot 13 is never shown";
    setField(doc.params.slotId[11], "Plug and Play");
    EXPECT_FALSE(slotShown(doc, &r, 12, false)) << "soil slot 11 unassigned";
}

TEST_F(AvailabilityTest, ControllerSlotsNeedTheController) {
    EXPECT_TRUE(slotAvailable(doc, nullptr, 20, false));
    EXPECT_FALSE(slotAvailable(doc, &r, 20, false)) << "JR is 0";
    EXPECT_FALSE(slotAvailable(doc, nullptr, 20, true)) << "controller not reported present";
    setFlags({FlagJr});
    EXPECT_TRUE(slotAvailable(doc, &r, 20, false));
    EXPECT_FALSE(slotAvailable(doc, &r, 16, false)) << "SHT is 0";
    setFlags({FlagSht});
    EXPECT_TRUE(slotAvailable(doc, &r, 16, false));
    EXPECT_FALSE(slotAvailable(doc, &r, 18, false)) << "FM is 0";
    setFlags({FlagFm});
    EXPECT_TRUE(slotAvailable(doc, &r, 18, false));
    EXPECT_FALSE(slotAvailable(doc, &r, 15, false)) << "GA is 0";
    setFlags({FlagGa});
    EXPECT_FALSE(slotAvailable(doc, &r, 15, false)) << "pump is off";
    EXPECT_FALSE(slotAvailable(doc, &r, 19, false)) << "pump is off";
    setFlags({FlagPump});
    EXPECT_TRUE(slotAvailable(doc, &r, 15, false));
    EXPECT_TRUE(slotAvailable(doc, &r, 19, false));
    setFlags({FlagGaAl});
    EXPECT_FALSE(slotAvailable(doc, &r, 19, false));
}

TEST_F(AvailabilityTest, LiveAnalyzerSlotsFollowTheAnalyzerVariant) {
    doc.status.jrPresent = 1;
    doc.status.gaPresent = 1;
    setField(doc.status.gaInfo, "X-100");
    EXPECT_FALSE(slotAvailable(doc, nullptr, 15, true));
    for (const char* variant : {"M-200", "E-300"}) {
        setField(doc.status.gaInfo, variant);
        EXPECT_TRUE(slotAvailable(doc, nullptr, 15, true)) << variant;
        EXPECT_TRUE(slotAvailable(doc, nullptr, 19, true)) << variant;
    }
    doc.status.gaPresent = 0;
    EXPECT_FALSE(slotAvailable(doc, nullptr, 19, true));
    EXPECT_FALSE(slotAvailable(doc, nullptr, 18, true)) << "meter not reported present";
}

TEST_F(AvailabilityTest, RthSlotsNeedTheRthUnit) {
    EXPECT_TRUE(slotAvailable(doc, nullptr, 8, false));
    EXPECT_FALSE(slotAvailable(doc, &r, 8, false));
    EXPECT_FALSE(slotAvailable(doc, nullptr, 0, true)) << "live needs the RTH presence report";
    doc.status.rthPresent = 1;
    EXPECT_TRUE(slotAvailable(doc, nullptr, 0, true));
    setFlags({FlagRth});
    EXPECT_TRUE(slotAvailable(doc, &r, 8, false));
    EXPECT_FALSE(slotAvailable(doc, &r, 11, false)) << "SMTE is 0";
    EXPECT_FALSE(slotAvailable(doc, &r, 21, false)) << "RTH-SHT is 0";
    setFlags({FlagRthSmte, FlagRthSht});
    EXPECT_TRUE(slotAvailable(doc, &r, 11, false));
    EXPECT_TRUE(slotAvailable(doc, &r, 21, false));
    EXPECT_FALSE(slotAvailable(doc, &r, 13, false));
    EXPECT_FALSE(slotAvailable(doc, &r, 12, false)) << "value below 0.001";
    r.slot[12].value = 0.5;
    EXPECT_TRUE(slotAvailable(doc, &r, 12, false));
    EXPECT_TRUE(slotAvailable(doc, nullptr, 12, false)) << "without a record the value test is skipped";
}

TEST_F(AvailabilityTest, CellHasDataRules) {
    auto set = [&](int chamber, int column, double v) { cellAddress(r, chamber, column)->value = v; };
    set(0, 1, 380);
    set(0, 2, 370);
    EXPECT_TRUE(cellHasData(doc, r, 0, 1));
    EXPECT_FALSE(cellHasData(doc, r, 0, 3));
    EXPECT_TRUE(cellHasData(doc, r, 0, 11));
    EXPECT_TRUE(cellHasData(doc, r, 0, 13));
    EXPECT_FALSE(cellHasData(doc, r, 0, 0)) << "needs columns 1 to 4";
    set(0, 3, 371);
    set(0, 4, -0.002);
    EXPECT_TRUE(cellHasData(doc, r, 0, 0));
    EXPECT_TRUE(cellHasData(doc, r, 0, 7));

    EXPECT_FALSE(cellHasData(doc, r, 1, 8));
    EXPECT_FALSE(cellHasData(doc, r, 1, 9));
    setFlags({FlagJr, FlagFm, FlagSht});  // slots 17 and 18 available
    EXPECT_TRUE(cellHasData(doc, r, 1, 8)) << "the flow meter is there";
    EXPECT_FALSE(cellHasData(doc, r, 1, 9)) << "no air flow";
    set(1, 8, 0.5);
    EXPECT_TRUE(cellHasData(doc, r, 1, 9));
    EXPECT_TRUE(cellHasData(doc, r, 1, 12));
    EXPECT_FALSE(cellHasData(doc, r, 1, 11));
    EXPECT_FALSE(cellHasData(doc, r, 4, 1));
}

TEST_F(AvailabilityTest, LastUsedChamber) {
    chambers("Normal", "", "Dark", "");
    EXPECT_EQ(lastUsedChamber(doc, 4), 2);
    EXPECT_EQ(lastUsedChamber(doc, 2), 0);
    EXPECT_EQ(lastUsedChamber(doc, 9), 2);
    chambers("", "", "", "");
    EXPECT_EQ(lastUsedChamber(doc, 4), -1);
}

}  // namespace
}  // namespace vrx
