// What the table window shows beyond the column choice: tints, widths per quantity, the custom
// dialog's entries and the table commands' texts.
#include "models/table_view_columns.h"
#include "models/column_widths.h"

#include <gtest/gtest.h>

#include "table_fixture.h"

namespace vrx {
namespace {

// The base supplies the document, the settings and the chambers() and slot() helpers. As a base it
// is constructed before the members below, so the view may take the addresses of its document and
// settings.
class TableViewColumnsTest : public ::testing::Test, public test::TableProject {
protected:
    // Filters the current column keys to an inclusive range and keeps their display order. An
    // empty result means that no column of the range is shown, which is how a test proves that a
    // chamber has no columns.
    std::vector<int> keysFrom(int first, int last) const {
        std::vector<int> keys;
        for (int key : columns.columnKeys())
            if (key >= first && key <= last) keys.push_back(key);
        return keys;
    }

    CTableViewColumns view{&doc, &settings};
    // Must stay declared after the view, since members are initialised in declaration order and
    // this reference points at the view's own table. Positions looked up through it therefore
    // follow each mode change and rebuild.
    CTableColumns& columns = view.table();
};

// Colours are asked by position, so a key is first turned into its place in the current columns.
// The last check uses the column count itself, one past the last valid position, and expects plain
// white there.
TEST_F(TableViewColumnsTest, RealAssimilationIsGreenAndTimeAndAlarmsGrey) {
    chambers("Normal", "Dark", "", "");
    view.setMode(ModeFull);
    EXPECT_EQ(view.ColumnColor(columns.positionOfKey(chamberKey(1, 0))), (Rgb{102, 255, 0}));
    EXPECT_EQ(view.ColumnColor(0), (Rgb{240, 240, 240}));
    EXPECT_EQ(view.ColumnColor(columns.positionOfKey(alarmKey(0))), (Rgb{240, 240, 240}));
    EXPECT_EQ(view.ColumnColor(columns.columnCount()), (Rgb{255, 255, 255})) << "beyond the columns";
}

// The tint follows the number of used chambers before a chamber, not its index. With chambers 0
// and 2 in use, chamber 2 has one before it and is grey; with all four in use it has two before it
// and is white.
TEST_F(TableViewColumnsTest, ChamberGroupsAlternateWhiteAndGrey) {
    const Rgb white{255, 255, 255}, grey{224, 224, 224};
    chambers("Normal", "", "Normal", "");
    view.RebuildColumns();
    EXPECT_EQ(view.ColumnColor(columns.positionOfKey(chamberKey(0, 1))), white);
    EXPECT_EQ(view.ColumnColor(columns.positionOfKey(chamberKey(2, 1))), grey) << "one used chamber before it";
    chambers("Normal", "Average", "Normal", "Dark");
    view.RebuildColumns();
    EXPECT_EQ(view.ColumnColor(columns.positionOfKey(chamberKey(1, 2))), grey);
    EXPECT_EQ(view.ColumnColor(columns.positionOfKey(chamberKey(2, 2))), white);
    EXPECT_EQ(view.ColumnColor(columns.positionOfKey(chamberKey(3, 1))), grey);
    EXPECT_EQ(view.ColumnColor(columns.positionOfKey(chamberKey(3, 0))), (Rgb{102, 255, 0})) << "whatever its group";
    // An unknown chamber gives no column but still counts as used for the tint.
    chambers("Missing", "Normal", "", "");
    view.RebuildColumns();
    EXPECT_TRUE(keysFrom(chamberKey(0, 0), chamberKey(0, 13)).empty());
    EXPECT_EQ(view.ColumnColor(columns.positionOfKey(chamberKey(1, 1))), grey);
}

// The chosen slots sit on both sides of the tint changes: 7 and 8 differ, and so do 10 and 11.
// Slot 21 has a tint of its own, close to that of slot 0 but with 204 instead of 192 in the last
// part.
TEST_F(TableViewColumnsTest, SlotTints) {
    for (int s : {0, 7, 8, 10, 11, 15, 21}) slot(s, "X" + std::to_string(s));
    view.RebuildColumns();
    struct Case {
        int slot;
        Rgb colour;
    };
    for (Case c : {Case{0, {255, 255, 192}}, Case{7, {255, 255, 192}}, Case{8, {192, 255, 255}},
                   Case{10, {192, 255, 255}}, Case{11, {255, 255, 255}}, Case{15, {255, 255, 255}},
                   Case{21, {255, 255, 204}}})
        EXPECT_EQ(view.ColumnColor(columns.positionOfKey(slotKey(c.slot))), c.colour) << c.slot;
}

// An entry's index is the column key itself, so a choice in the dialog needs no translation. The
// size is asserted first because the indexing after it is unchecked.
TEST_F(TableViewColumnsTest, CustomDialogEntriesStandForTheirKeys) {
    const std::vector<std::string> entries = customColumnEntries();
    ASSERT_EQ(int(entries.size()), kCustomEntries);
    EXPECT_EQ(entries[kTimeKey], "Time");
    EXPECT_EQ(entries[std::size_t(chamberKey(0, 0))], "Real Assimilation 1");
    EXPECT_EQ(entries[std::size_t(chamberKey(3, 13))], "CO2 Exchange 4");
    EXPECT_EQ(entries[std::size_t(chamberKey(2, 0))], "Real Assimilation 3") << "its own chamber's number";
    EXPECT_EQ(entries[std::size_t(slotKey(0))], "S1");
    EXPECT_EQ(entries[std::size_t(slotKey(22))], "S23");
    EXPECT_EQ(entries[std::size_t(alarmKey(0))], "Leaf Wetness");
}

// Widths belong to the quantity, not the position. The number in a setting's name shows this: time
// is 0, four chambers of 14 quantities take 1 to 56, and the first slot is 57, so quantity 10 of
// chamber 0 is stored as ColWidth11.
TEST_F(TableViewColumnsTest, WidthsFollowTheirQuantityAcrossModesAndRestarts) {
    chambers("Normal", "", "", "");
    slot(0, "A");
    view.RebuildColumns();
    EXPECT_EQ(view.columnWidth(0), kTimeColumnWidth);
    EXPECT_EQ(view.columnWidth(columns.positionOfKey(slotKey(0))), kDefaultColumnWidth);
    EXPECT_FALSE(view.widthSet(0));
    view.setColumnWidth(columns.positionOfKey(chamberKey(0, 10)), 143);
    view.setColumnWidth(0, 61);
    // A width the user chose is kept even when it equals the default.
    view.setColumnWidth(columns.positionOfKey(slotKey(0)), kDefaultColumnWidth);
    EXPECT_TRUE(view.widthSet(0));

    view.setMode(ModeBrief);  // a different set: transpiration moves to another position
    // The position is negative when the mode lacks the column, so it is asserted before it is used
    // to ask for a width.
    const int brief = columns.positionOfKey(chamberKey(0, 10));
    ASSERT_GE(brief, 0);
    EXPECT_EQ(view.columnWidth(brief), 143);
    EXPECT_EQ(view.columnWidth(0), 61);
    view.SaveSettings();

    // A second view on the same settings stands for the next start of the program. It shares
    // nothing in memory with the first view's widths, so what it reports must have come through
    // SaveSettings.
    CTableViewColumns restarted(&doc, &settings);
    restarted.LoadSettings();
    EXPECT_EQ(restarted.table().mode(), ModeBrief);
    restarted.RebuildColumns();
    EXPECT_EQ(restarted.columnWidth(restarted.table().positionOfKey(chamberKey(0, 10))), 143);
    EXPECT_EQ(settings.GetInt(kTableSection, "ColWidth11", 0), 143);
    EXPECT_EQ(settings.GetInt(kTableSection, "ColWidth57", 0), kDefaultColumnWidth);
    EXPECT_TRUE(restarted.widthSet(restarted.table().positionOfKey(slotKey(0))));
    // Columns nobody widened store nothing: the window's own default stays its own.
    EXPECT_EQ(settings.GetInt(kTableSection, "ColWidth2", -7), -7);
    EXPECT_FALSE(restarted.widthSet(restarted.table().positionOfKey(chamberKey(0, 1))));
}

// A width no screen shows, as an editor or a damaged file may leave it, reads as the column's default.
TEST_F(TableViewColumnsTest, WidthsBeyondAScreenReadAsTheDefault) {
    chambers("Normal", "", "", "");
    slot(0, "A");
    slot(1, "B");
    // The view already exists when these values are written, so stored widths must not be fixed at
    // its construction. The three values are far too large, negative, and exactly the maximum,
    // which is still accepted.
    settings.WriteInt(kTableSection, "ColWidth0", 2147483647);
    settings.WriteInt(kTableSection, "ColWidth57", -5);
    settings.WriteInt(kTableSection, "ColWidth58", kMaxColumnWidth);
    view.RebuildColumns();
    EXPECT_EQ(view.columnWidth(0), kTimeColumnWidth);
    EXPECT_FALSE(view.widthSet(0)) << "an unusable width is not the user's";
    EXPECT_EQ(view.columnWidth(columns.positionOfKey(slotKey(0))), kDefaultColumnWidth);
    EXPECT_EQ(view.columnWidth(columns.positionOfKey(slotKey(1))), kMaxColumnWidth);
    EXPECT_TRUE(view.widthSet(columns.positionOfKey(slotKey(1))));
}

// A command that selects no mode gives -1. That includes the one that defines the custom columns,
// although it concerns a mode.
TEST(TableCommands, EachModeCommandChoosesItsMode) {
    EXPECT_EQ(modeOfCommand(CmdModeFull), ModeFull);
    EXPECT_EQ(modeOfCommand(CmdModeBrief), ModeBrief);
    EXPECT_EQ(modeOfCommand(CmdModeCustom), ModeCustom);
    EXPECT_EQ(modeOfCommand(CmdModeDiagnostic), ModeDiagnostic);
    EXPECT_EQ(modeOfCommand(CmdExportAll), -1);
    EXPECT_EQ(modeOfCommand(CmdDefineCustom), -1);
}

}  // namespace
}  // namespace vrx
