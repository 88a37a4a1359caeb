/*
 * Translates the column, chamber and flag numbers used by callers into places in a record and into
 * display texts. Columns have their own order, which kColumnPosition maps to cells. Numbers out of
 * range give null, -1 or an empty text, so callers can test the result instead of the range.
 */
#include "records/record_cells.h"

#include <array>

#include "platform/strings.h"
#include "platform/text_ids.h"
#include "records/vocabulary.h"

namespace vrx {
namespace {

// ChamberColumn -> its cell inside a chamber block.
constexpr std::array<CellPosition, kChamberColumns> kColumnPosition = {
    CellRealAssimilation, CellCo2Ref,      CellCo2Lc,         CellCo2Lc2, CellCo2Ref2,
    CellTotalRespiration, CellDarkRespiration, CellPhotoRespiration, CellAirFlow, CellAbsHumidity,
    CellTranspiration,    CellVcd,         CellStomatalConductance, CellCo2Exchange};


// Both numbers count from 0; the accessors below index their arrays only after this test.
bool validCell(int chamber, int column) {
    return chamber >= 0 && chamber < kChambers && column >= 0 && column < kChamberColumns;
}

}  // namespace

int chamberColumnPosition(int column) {
    return column >= 0 && column < kChamberColumns ? kColumnPosition[column] : -1;
}

// Points into r itself, so writing through it changes the record, and it is valid only as long as
// r stays in place.
DataValue* cellAddress(DataRecord& r, int chamber, int column) {
    return validCell(chamber, column) ? &r.chamber[chamber].cell[kColumnPosition[column]] : nullptr;
}

const DataValue* cellAddress(const DataRecord& r, int chamber, int column) {
    return validCell(chamber, column) ? &r.chamber[chamber].cell[kColumnPosition[column]] : nullptr;
}

const char* flagKeyword(int index) {
    // The keyword texts are literals, so their data ends with a NUL.
    return index >= 0 && index < kFlagKeywords ? kFlagKeywordTexts[std::size_t(index)].data() : nullptr;
}

// Keyword numbers are not positions in r.flag; a negative stored index means the record keeps no
// value for that keyword, and the caller gets null.
std::int32_t* flagAddress(DataRecord& r, int keywordIndex) {
    int stored = storedFlagIndex(keywordIndex);
    return stored < 0 ? nullptr : &r.flag[stored];
}

const std::int32_t* flagAddress(const DataRecord& r, int keywordIndex) {
    int stored = storedFlagIndex(keywordIndex);
    return stored < 0 ? nullptr : &r.flag[stored];
}

// Puts the chamber's number in place of "%d": chamber 0 with a title "Flow %d" gives "Flow 1". A
// title without "%d" is returned unchanged.
std::string chamberColumnTitle(int chamber, int column) {
    if (!validCell(chamber, column)) return {};
    std::string_view title = LoadText(text_id::kChamberColumnTitleBase + column);
    auto at = title.find("%d");
    if (at == std::string_view::npos) return std::string(title);
    // Chambers are numbered from 1 in every text.
    std::string text(title.substr(0, at));
    text += std::to_string(chamber + 1);
    text += title.substr(at + 2);
    return text;
}

std::string chamberQuantityName(int column) {
    if (column < 0 || column >= kChamberColumns) return {};
    std::string title(LoadText(text_id::kChamberColumnTitleBase + column));
    // Removes the blank along with the "%d", three characters in all, so "Flow %d" becomes "Flow"
    // with nothing trailing.
    if (const auto at = title.find(" %d"); at != std::string::npos) title.erase(at, 3);
    return title;
}

// Titles and units are both found by adding the column to a base ID, so their texts must stay in
// column order.
std::string_view chamberColumnUnits(int column) {
    return column >= 0 && column < kChamberColumns ? LoadText(text_id::kChamberColumnUnitsBase + column) : std::string_view{};
}

std::string_view alarmCategoryText(int category) {
    return category >= 0 && category < kAlarmCategories ? LoadText(text_id::kAlarmCategoryBase + category)
                                                        : std::string_view{};
}

}  // namespace vrx
