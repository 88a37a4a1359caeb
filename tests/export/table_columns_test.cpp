/*
 * Checks which columns the table shows, in what order, under which titles, and what text its cells
 * hold. A test sets chamber types, slots, leaf temperature inputs or records on the fixture's
 * document and, where the project itself changed, calls RebuildColumns before looking. Columns are
 * addressed by key, not by position, because positions shift whenever a column appears or goes.
 * The fixture's table, references and settings belong to one test, so nothing carries over to the
 * next.
 */
#include "export/table_columns.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "records/record_cells.h"
#include "table_fixture.h"

namespace vrx {
namespace {

class TableColumnsTest : public ::testing::Test, public test::TableProject {
protected:
    bool hasKey(int key) const { return table.positionOfKey(key) >= 0; }
    // A key that isn't shown gives "(none)" instead of an index of -1, so a missing column fails
    // as a readable text mismatch.
    std::string title(int key) const {
        const int p = table.positionOfKey(key);
        return p < 0 ? "(none)" : table.columnTitles()[std::size_t(p)];
    }
    // Both ends are included, and the keys come in display order, not sorted, so a comparison also
    // checks the order of the columns.
    std::vector<int> keysFrom(int first, int last) const {
        std::vector<int> keys;
        for (int key : table.columnKeys())
            if (key >= first && key <= last) keys.push_back(key);
        return keys;
    }
    // The key's position is looked up on each call but not checked, so the column must be shown.
    std::string cell(int key, int row = 0, bool mark = true, bool fill = true) {
        return table.GetCellText(row, table.positionOfKey(key), mark, fill);
    }
    // The decimal separator the run's user has.
    static std::string decimal(std::string text) {
        if (test::decimalCommaRun()) std::replace(text.begin(), text.end(), '.', ',');
        return text;
    }
};

// Chamber indexes count from 0 and titles from 1. Real assimilation sits in the dark chamber's
// columns, yet carries the number of the normal chamber: key (1, 0) reads "Real Assimilation 1",
// while its neighbour (1, 1) reads "Ref 2".
TEST_F(TableColumnsTest, DarkChamberShowsTheRealAssimilationOfTheChamberBeforeIt) {
    chambers("Normal", "Dark", "", "");
    table.RebuildColumns();
    const int key = chamberKey(1, 0);
    ASSERT_TRUE(hasKey(key));
    EXPECT_EQ(title(key), "Real Assimilation 1, micromol(CO2)/m2*s");
    EXPECT_EQ(title(chamberKey(1, 1)), "CO2 Conc.Ref 2, ppm");
    EXPECT_EQ(title(chamberKey(0, 10)), "Transpiration 1, mg/m2*s");
    EXPECT_EQ(table.columnTitles().front(), "Time");
}

TEST_F(TableColumnsTest, RealAssimilationNeedsANormalChamberBeforeTheDarkOne) {
    struct Case {
        const char* types[4];
        int darkChamber;
        bool shown;
        int numbered;  // the chamber number in its title
    };
    // An empty chamber is skipped in the search backwards: "Average", "", "Dark" finds chamber 1.
    // A dark chamber or a type absent from the references ends the search, so "Normal", "Missing",
    // "Dark" shows nothing although chamber 1 is normal.
    for (const Case& c : {Case{{"Dark", "", "", ""}, 0, false, 0}, Case{{"Normal", "Dark", "Dark", ""}, 2, false, 0},
                          Case{{"Average", "", "Dark", ""}, 2, true, 1}, Case{{"", "Normal", "", "Dark"}, 3, true, 2},
                          Case{{"Normal", "Missing", "Dark", ""}, 2, false, 0}}) {
        chambers(c.types[0], c.types[1], c.types[2], c.types[3]);
        table.RebuildColumns();
        const int key = chamberKey(c.darkChamber, 0);
        EXPECT_EQ(hasKey(key), c.shown) << c.types[0] << "/" << c.types[1] << "/" << c.types[2];
        if (c.shown) {
            EXPECT_EQ(title(key), "Real Assimilation " + std::to_string(c.numbered) + ", micromol(CO2)/m2*s");
        }
    }
}

// An input number is the slot of the sensor. Quantities 11 and 12 need that slot to hold an LT-LC
// sensor: chamber 1 points to "LT-LC 4", chamber 2 to "PT100", and chamber 3 keeps the fixture's
// kNoLtInput. Quantity 13 doesn't depend on it.
TEST_F(TableColumnsTest, VcdAndConductanceOnlyWithALeafTemperatureInput) {
    chambers("Normal", "Normal", "Normal", "");
    slot(0, "LT-LC 4");
    slot(1, "PT100");
    doc.params.ltInput[0] = 0;  // an LT-LC sensor
    doc.params.ltInput[1] = 1;  // another sensor
    table.RebuildColumns();     // chamber 3: no input
    EXPECT_EQ(keysFrom(chamberKey(0, 11), chamberKey(0, 12)), (std::vector<int>{chamberKey(0, 11), chamberKey(0, 12)}));
    EXPECT_TRUE(keysFrom(chamberKey(1, 11), chamberKey(1, 12)).empty());
    EXPECT_TRUE(keysFrom(chamberKey(2, 11), chamberKey(2, 12)).empty());
    EXPECT_TRUE(hasKey(chamberKey(2, 13)));
}

TEST_F(TableColumnsTest, SlotsFollowTheDisplayOrderAndThePlugAndPlayRule) {
    for (int s = 0; s < kSlots; ++s) slot(s, "ID" + std::to_string(s));
    table.RebuildColumns();
    std::vector<int> order;
    for (int key : keysFrom(kFirstSlotKey, kFirstAlarmKey - 1)) order.push_back(key - kFirstSlotKey);
    // Slots 8 to 12 and 14 stand before 0 to 7, and slot 13 has no column here.
    EXPECT_EQ(order, (std::vector<int>{8, 9, 10, 11, 12, 14, 0, 1, 2, 3, 4, 5, 6, 7, 15, 21, 22}));

    // "Plug and Play" in slot 11 hides slots 11 to 14, though 12 still holds its own ID; slot 10
    // is unaffected.
    slot(11, "Plug and Play");
    table.RebuildColumns();
    for (int s : {11, 12, 13, 14}) EXPECT_FALSE(hasKey(slotKey(s))) << s;
    EXPECT_TRUE(hasKey(slotKey(10)));

    slot(11, "");
    table.RebuildColumns();
    EXPECT_FALSE(hasKey(slotKey(12))) << "slot 12 needs slot 11 inserted";
}

TEST_F(TableColumnsTest, SlotTitlesComeFromTheSensorsDatabase) {
    sensor(0, "PT-100/1", 1, -50, 150);
    slot(1, "Unknown\xe9");  // a Windows-1252 letter in the stored ID
    table.RebuildColumns();
    EXPECT_EQ(title(slotKey(0)), "Test sensor-PT-100/1, V");
    EXPECT_EQ(title(slotKey(1)), "Unknown\xc3\xa9") << "the bare ID, in UTF-8";
}

TEST_F(TableColumnsTest, ModesChooseTheirColumns) {
    chambers("Normal", "Dark", "", "");
    doc.params.ltInput[0] = 0;
    for (int s = 0; s < kSlots; ++s) slot(s, "ID" + std::to_string(s));
    // Must follow the loop, which would overwrite it with "ID0" and so take quantities 11 and 12
    // from chamber 1.
    slot(0, "LT-LC");
    struct Case {
        int mode;
        std::vector<int> chamber1, chamber2;  // columns q
        bool slot15, slot21;
        int alarms;
    };
    const std::vector<int> allNormal = {1, 2, 8, 9, 10, 11, 12, 13};
    // Custom equals Diagnostic here because no mask has been set, and a new table's mask hides
    // nothing.
    for (const Case& c : {
             Case{ModeFull, allNormal, {0, 1, 2, 5, 6, 7, 8}, true, true, 1},
             Case{ModeBrief, {1, 10, 11, 12, 13}, {0, 1, 5, 6, 7}, false, false, 0},
             Case{ModeDiagnostic, allNormal, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true, true, 12},
             Case{ModeCustom, allNormal, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true, true, 12},
         }) {
        // No RebuildColumns follows, so the checks below also require setMode to renew the columns
        // itself.
        table.setMode(c.mode);
        std::vector<int> one, two;
        for (int key : keysFrom(chamberKey(0, 0), chamberKey(0, 13))) one.push_back(key - chamberKey(0, 0));
        for (int key : keysFrom(chamberKey(1, 0), chamberKey(1, 13))) two.push_back(key - chamberKey(1, 0));
        EXPECT_EQ(one, c.chamber1) << "mode " << c.mode;
        EXPECT_EQ(two, c.chamber2) << "mode " << c.mode;
        EXPECT_EQ(hasKey(slotKey(15)), c.slot15) << "mode " << c.mode;
        EXPECT_EQ(hasKey(slotKey(21)), c.slot21) << "mode " << c.mode;
        EXPECT_EQ(int(keysFrom(kFirstAlarmKey, kColumnKeys - 1).size()), c.alarms) << "mode " << c.mode;
    }
    table.setMode(ModeFull);
    EXPECT_EQ(title(alarmKey(0)), "Leaf Wetness");
    table.setMode(ModeDiagnostic);
    EXPECT_EQ(table.columnTitles().back(), "SMTE");
}

TEST_F(TableColumnsTest, CustomModeShowsTheMaskAsTheProjectAllows) {
    chambers("Dark", "Dark", "", "");
    slot(2, "A");
    slot(3, "B");
    ColumnMask mask;
    // Two of the five keys fall away: (0, 0) has no normal chamber before it, and (1, 9) isn't
    // offered for a dark chamber. Slot 2 is filled but not in the mask, so it stays hidden until
    // the mode changes.
    for (int key : {chamberKey(0, 0), chamberKey(1, 3), chamberKey(1, 9), slotKey(3), alarmKey(5)}) mask.set(key);
    table.setMode(ModeCustom);
    table.setCustomMask(mask);
    EXPECT_EQ(table.columnKeys(), (std::vector<int>{chamberKey(1, 3), slotKey(3), alarmKey(5)}))
        << "no time, no real assimilation without a normal chamber, no transpiration in a dark one";
    table.setMode(ModeFull);
    EXPECT_TRUE(hasKey(slotKey(2))) << "the mask is Custom mode's only";
}

TEST_F(TableColumnsTest, ModeAndCustomSettings) {
    ColumnMask mask;
    mask.set(kTimeKey);
    mask.set(alarmKey(11));
    table.setMode(ModeCustom);
    table.setCustomMask(mask);
    table.SaveSettings();
    // Reads through the same Settings object, so this proves the round trip of the values, not
    // that they reached the disk.
    CTableColumns again(&doc, &settings);
    again.LoadSettings();
    EXPECT_EQ(again.mode(), ModeCustom);
    EXPECT_EQ(again.customMask(), mask);

    struct Case {
        const char* mode;
        const char* custom;
        int expectedMode;
    };
    // Mode "3" is accepted, while "7" and "x" fall back to Full. A mask text of "00" doesn't mean
    // no columns: it counts as unreadable, as "FF" and the empty text do.
    for (Case c : {Case{"3", "00", ModeDiagnostic}, Case{"7", "FF", ModeFull}, Case{"x", "", ModeFull}}) {
        settings.WriteString(kTableSection, "Mode", c.mode);
        settings.WriteString(kTableSection, "Custom", c.custom);
        CTableColumns loaded(&doc, &settings);
        loaded.LoadSettings();
        EXPECT_EQ(loaded.mode(), c.expectedMode) << c.mode;
        EXPECT_EQ(loaded.customMask(), ColumnMask::all()) << "an unreadable mask reads as every column";
    }
}

TEST_F(TableColumnsTest, CellTexts) {
    chambers("Normal", "", "", "");
    sensor(0, "P1", 2, -100, 100);
    sensor(1, "P2", 2, 0, 3.14159);  // a reading at the range end is invalid
    // Field S1 fills slot 0 and S2 slot 1. Both carry 3.14159, so only the sensor's range decides
    // which cell gets the asterisk. The final 5 is the minute expected in the time cell.
    add(";C1:CO2o;412.4;C1:CO2c;398.7;S1;3.14159;S2;3.14159;F:JR;1;F:RTH-LW;1", 5);
    table.RebuildColumns();
    EXPECT_EQ(cell(slotKey(0)), decimal("3.14"));
    EXPECT_EQ(cell(slotKey(1)), decimal("*3.14"));
    EXPECT_EQ(cell(slotKey(1), 0, false), decimal("3.14"));
    EXPECT_EQ(cell(chamberKey(0, 1)), "412");
    EXPECT_EQ(cell(chamberKey(0, 10)), "n/a") << "no transpiration in the record";
    EXPECT_EQ(cell(chamberKey(0, 10), 0, true, false), "");
    EXPECT_EQ(cell(alarmKey(0)), "Wetness");
    EXPECT_NE(cell(kTimeKey).find("12:05"), std::string::npos) << cell(kTimeKey);
    EXPECT_EQ(cell(kTimeKey).find(":00"), std::string::npos) << "no seconds";
    EXPECT_EQ(table.GetCellText(1, 0, true, true), "") << "beyond the records";
    EXPECT_EQ(table.GetCellText(0, table.columnCount(), true, true), "");

    // A year of 0 marks a record without a time; the cell shows it at once, without a rebuild.
    doc.records[0].time.year = 0;
    EXPECT_EQ(cell(kTimeKey), "");

    // The texts follow the sensors database as it is now.
    refs.sensors[0].decimals = 0;
    EXPECT_EQ(cell(slotKey(0)), "3");
}

// Without a document or settings the Time column remains, but there are no rows, and asking for a
// cell gives an empty text.
TEST_F(TableColumnsTest, NoDocumentMeansNoRows) {
    CTableColumns empty(nullptr, nullptr);
    empty.RebuildColumns();
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(empty.columnTitles(), (std::vector<std::string>{"Time"}));
    EXPECT_EQ(empty.GetCellText(0, 0, true, true), "");
}

// Key k is bit k % 8 of byte k / 8, lowest bit first: 91 is byte 11, bit 3, hence 0x08. Key 96
// would fall in byte 12 and reads as not set.
TEST(ColumnMaskTest, KeyIsABitOfItsByte) {
    ColumnMask mask;
    mask.set(0);
    mask.set(9);
    mask.set(91);
    EXPECT_EQ(mask.bytes[0], 0x01);
    EXPECT_EQ(mask.bytes[1], 0x02);
    EXPECT_EQ(mask.bytes[11], 0x08);
    mask.set(9, false);
    EXPECT_FALSE(mask.has(9));
    EXPECT_FALSE(mask.has(96));
}

}  // namespace
}  // namespace vrx
