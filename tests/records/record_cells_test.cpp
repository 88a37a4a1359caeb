/*
 * Pins down where the chamber cells and flags lie inside a record, and the titles, units and
 * keywords that go with them. Table rows give the expected position for each column or flag; the
 * tests turn it into a byte offset and compare that with the address returned for a local record.
 * Indices outside the tables must give null, -1 or an empty text.
 */
#include <cstddef>
#include <gtest/gtest.h>
#include <string>

#include "records/record_cells.h"

namespace vrx {
namespace {

// Gives the distance in bytes from the start of the record. The pointer must point into that same
// record, or the subtraction is meaningless.
std::ptrdiff_t offsetIn(const DataRecord& r, const void* p) {
    return static_cast<const char*>(p) - reinterpret_cast<const char*>(&r);
}

// Links a display column to its storage position within a chamber; the two orders differ.
struct ColumnCase {
    int column;
    int position;
    const char* title;  // for chamber 2
    const char* units;
};

class ChamberColumn : public testing::TestWithParam<ColumnCase> {};

TEST_P(ChamberColumn, CellTitleAndUnitsFollowTheColumnTable) {
    const ColumnCase& c = GetParam();
    EXPECT_EQ(chamberColumnPosition(c.column), c.position);
    DataRecord r{};
    for (int chamber = 0; chamber < kChambers; ++chamber) {
        const DataValue* cell = cellAddress(r, chamber, c.column);
        ASSERT_NE(cell, nullptr);
        // The chambers start at byte 8, each takes 256 bytes and each cell 16. Column 0 has
        // position 7, so in chamber 1 it lies at 8 + 256 + 112 = 376.
        EXPECT_EQ(offsetIn(r, cell), 8 + chamber * 256 + c.position * 16) << "chamber " << chamber;
        // Goes through the const overload, which must find the same cell as the mutable one.
        EXPECT_EQ(cellAddress(const_cast<const DataRecord&>(r), chamber, c.column), cell);
    }
    // Chambers are indexed from 0 but numbered from 1 in titles, so index 1 yields the "2" in the
    // table.
    EXPECT_EQ(chamberColumnTitle(1, c.column), c.title);
    EXPECT_EQ(chamberColumnUnits(c.column), c.units);
}

INSTANTIATE_TEST_SUITE_P(Table, ChamberColumn, testing::Values(
    ColumnCase{0, 7, "Real Assimilation 2", "micromol(CO2)/m2*s"},
    ColumnCase{1, 0, "CO2 Conc.Ref 2", "ppm"},
    ColumnCase{2, 1, "CO2 Conc.LC 2", "ppm"},
    ColumnCase{3, 10, "CO2 Conc.2 LC 2", "ppm"},
    ColumnCase{4, 11, "CO2 Conc.2 Ref 2", "ppm"},
    ColumnCase{5, 9, "Total Respiration 2", "micromol(CO2)/m2*s"},
    ColumnCase{6, 5, "Dark Respiration 2", "micromol(CO2)/m2*s"},
    ColumnCase{7, 6, "Photo Respiration 2", "micromol(CO2)/m2*s"},
    ColumnCase{8, 2, "Air Flow 2", "lpm"},
    ColumnCase{9, 3, "Abs.Humidity 2", "g/m3"},
    ColumnCase{10, 4, "Transpiration 2", "mg/m2*s"},
    ColumnCase{11, 12, "VCD 2", "g/m3"},
    ColumnCase{12, 13, "Stomatal Conduct. 2", "mm/s"},
    ColumnCase{13, 8, "CO2 Exchange 2", "micromol(CO2)/m2*s"}));

// Works through the last chamber and last column: 8 + 768 + 128 = 904.
TEST(CellAddress, ChamberFourColumnThirteenLiesAtItsRecordOffset) {
    DataRecord r{};
    EXPECT_EQ(offsetIn(r, cellAddress(r, 3, 13)), 8 + 3 * 256 + 8 * 16);
    EXPECT_EQ(chamberColumnTitle(3, 13), "CO2 Exchange 4");
    EXPECT_EQ(chamberColumnTitle(0, 0), "Real Assimilation 1");
}

TEST(CellAddress, EveryColumnHasItsOwnCell) {
    DataRecord r{};
    // Writes column + 1 so that column 0 also leaves a nonzero trace. There are as many positions
    // as columns, so if two columns shared a cell, some position would still be 0 in the loop
    // below.
    for (int column = 0; column < kChamberColumns; ++column) cellAddress(r, 0, column)->decimals = column + 1;
    for (int position = 0; position < kChamberColumns; ++position)
        EXPECT_NE(r.chamber[0].cell[position].decimals, 0) << "position " << position << " belongs to no column";
}

TEST(CellAddress, OutsideTheChambersAndColumnsGivesNothing) {
    DataRecord r{};
    // Includes the first index past each end, chamber 4 and column 14, as well as negative ones.
    for (auto [chamber, column] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 14}, {99, 99}}) {
        EXPECT_EQ(cellAddress(r, chamber, column), nullptr) << chamber << "/" << column;
        EXPECT_EQ(chamberColumnTitle(chamber, column), "") << chamber << "/" << column;
    }
    EXPECT_EQ(chamberColumnPosition(14), -1);
    EXPECT_EQ(chamberColumnUnits(14), "");
    EXPECT_EQ(chamberColumnUnits(-1), "");
}

// The keyword index and the stored index are separate numberings, because some keywords have no
// place in a record.
struct FlagCase {
    int index;
    const char* keyword;
    int stored;  // -1: not kept in a record
};

class Flag : public testing::TestWithParam<FlagCase> {};

TEST_P(Flag, KeywordAndStoredPlace) {
    const FlagCase& c = GetParam();
    EXPECT_STREQ(flagKeyword(c.index), c.keyword);
    EXPECT_EQ(storedFlagIndex(c.index), c.stored);
    DataRecord r{};
    std::int32_t* flag = flagAddress(r, c.index);
    if (c.stored < 0) {
        EXPECT_EQ(flag, nullptr);
    } else {
        ASSERT_NE(flag, nullptr);
        // Stored flags are consecutive 4-byte integers from byte 1656. BL has keyword index 16 but
        // stored index 14, so it lies at 1656 + 56 = 1712.
        EXPECT_EQ(offsetIn(r, flag), 1656 + 4 * c.stored);
        EXPECT_EQ(flagAddress(const_cast<const DataRecord&>(r), c.index), flag);
    }
}

// Each keyword that is not stored shifts the ones after it: RTH-SMTE moves from 5 to 4 after
// RTH-HSHT, and JR from 14 to 12 after HSHT. Inserting a keyword must not move the stored places,
// or records would be read with the wrong flags.
INSTANTIATE_TEST_SUITE_P(Table, Flag, testing::Values(
    FlagCase{0, "RTH-LW", 0}, FlagCase{1, "RTH-FAN", 1}, FlagCase{2, "RTH-MFAN", 2}, FlagCase{3, "RTH-SHT", 3},
    FlagCase{4, "RTH-HSHT", -1}, FlagCase{5, "RTH-SMTE", 4}, FlagCase{6, "RTH", 5}, FlagCase{7, "FM-AL", 6},
    FlagCase{8, "T-AL", 7}, FlagCase{9, "FM", 8}, FlagCase{10, "GA-AL", 9}, FlagCase{11, "GA", 10},
    FlagCase{12, "SHT", 11}, FlagCase{13, "HSHT", -1}, FlagCase{14, "JR", 12}, FlagCase{15, "PUMP", 13},
    FlagCase{16, "BL", 14}, FlagCase{17, "BF", 15}, FlagCase{18, "SGA-W", 16}, FlagCase{19, "SLOW", -1},
    FlagCase{20, "FAST", -1}));

TEST(Flag, IndicesOutsideTheKeywordListGiveNothing) {
    DataRecord r{};
    // Index 21 is the first one past the keyword list, which ends with FAST at 20.
    for (int index : {-1, 21, 1000}) {
        EXPECT_EQ(flagKeyword(index), nullptr);
        EXPECT_EQ(storedFlagIndex(index), -1);
        EXPECT_EQ(flagAddress(r, index), nullptr);
    }
}

TEST(AlarmCategory, TextsInCategoryOrder) {
    // The order matters because categories are addressed by number; swapping two entries would put
    // one category's name on another's state.
    const char* expected[kAlarmCategories] = {"Leaf Wetness", "Temperature Alarm", "VaruZavidu", "SHT",
                                              "CO2 Analyzer", "Air Flow Meter", "Power", "RTH", "RTH SHT",
                                              "RTH FAN", "Pump", "SMTE"};
    for (int category = 0; category < kAlarmCategories; ++category)
        EXPECT_EQ(alarmCategoryText(category), expected[category]) << category;
    EXPECT_EQ(alarmCategoryText(-1), "");
    EXPECT_EQ(alarmCategoryText(12), "");
}

}  // namespace
}  // namespace vrx
