#pragma once
// Where a quantity lives in a record: chamber columns and their cell positions, device-flag keywords
// and the stored flags, alarm categories; and the titles and units of the chamber columns.
#include <string>
#include <string_view>

#include "records/records.h"

namespace vrx {

// The chamber columns in the order the views, exports and texts number them.
enum ChamberColumn : int {
    ColRealAssimilation, ColCo2Ref, ColCo2Lc, ColCo2Lc2, ColCo2Ref2, ColTotalRespiration, ColDarkRespiration,
    ColPhotoRespiration, ColAirFlow, ColAbsHumidity, ColTranspiration, ColVcd, ColStomatalConductance,
    ColCo2Exchange
};

// Cell position (CellPosition, index into ChamberValues::cell) of chamber column 0..13; -1 outside.
int chamberColumnPosition(int column);
// The cell of chamber 0..3, column 0..13; nullptr for any other chamber or column.
DataValue* cellAddress(DataRecord& r, int chamber, int column);
const DataValue* cellAddress(const DataRecord& r, int chamber, int column);

// Device-flag keywords, index 0..20 (FlagKeyword); nullptr outside.
const char* flagKeyword(int index);
// Index of the stored flag (0..16, DataRecord::flag) for keyword index; -1 for RTH-HSHT, HSHT, SLOW, FAST and others.
// Inline and constant, as the decoder looks it up for every flag of every line.
constexpr int storedFlagIndex(int keywordIndex) {
    constexpr int kStoredFlag[kFlagKeywords] = {0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 9, 10, 11, -1, 12, 13, 14, 15, 16, -1, -1};
    return keywordIndex >= 0 && keywordIndex < kFlagKeywords ? kStoredFlag[keywordIndex] : -1;
}
// The record's int32 for keyword index; nullptr for the flags that are not stored and any other index.
std::int32_t* flagAddress(DataRecord& r, int keywordIndex);
const std::int32_t* flagAddress(const DataRecord& r, int keywordIndex);

// Title of chamber column 0..13 for chamber 0..3 ("Real Assimilation 1" ...), and its units.
std::string chamberColumnTitle(int chamber, int column);
std::string_view chamberColumnUnits(int column);
// The quantity of chamber column 0..13 without a chamber number ("Real Assimilation"); empty outside.
std::string chamberQuantityName(int column);
// Alarm category text 0..11 ("Leaf Wetness" ...); empty outside.
std::string_view alarmCategoryText(int category);

}  // namespace vrx
