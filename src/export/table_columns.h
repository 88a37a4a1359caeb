#pragma once
// The data table's columns without a window: which quantities a view mode and the project give
// columns, their titles, and the text of each cell. The table window, the text and CSV export and
// vrxtool all read the records through this one class; what only the screen needs (widths, tints,
// the commands) is in models/table_view_columns.h.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace vrx {

class CProjectDoc;
class Settings;

// Column keys: one integer per quantity, whatever its position in the table.
inline constexpr int kTimeKey = 0;
inline constexpr int kFirstChamberKey = 1;  // 1 + 14 * chamber + column
inline constexpr int kFirstSlotKey = 57;    // 57 + slot
inline constexpr int kFirstAlarmKey = 80;   // 80 + alarm category
inline constexpr int kColumnKeys = 92;
inline constexpr int kMaskBits = 96;

constexpr int chamberKey(int chamber, int column) { return kFirstChamberKey + kChamberColumns * chamber + column; }
constexpr int slotKey(int slot) { return kFirstSlotKey + slot; }
constexpr int alarmKey(int category) { return kFirstAlarmKey + category; }

// A set of column keys in 12 bytes: key k is bit k % 8 of byte k / 8. Bits 92 to 95 carry no column.
struct ColumnMask {
    std::array<std::uint8_t, kMaskBits / 8> bytes{};

    static ColumnMask all();
    bool has(int key) const { return key >= 0 && key < kMaskBits && (bytes[key / 8] >> (key % 8) & 1); }
    void set(int key, bool on = true);
    bool operator==(const ColumnMask&) const = default;
};

enum TableMode : int { ModeFull = 0, ModeBrief = 1, ModeCustom = 2, ModeDiagnostic = 3 };
// Custom and Diagnostic admit the second CO2 channel and every alarm category.
constexpr bool isExtendedMode(int mode) { return mode == ModeCustom || mode == ModeDiagnostic; }

// The settings of section "Table".
inline constexpr std::string_view kTableSection = "Table";

// What a column stands for, in the pieces its title is made of: the tidy CSV's "name [unit]" headers
// and the record stores' quantities. Texts are UTF-8.
struct ColumnQuantity {
    std::string name;      // the title without its units: "Real Assimilation 1", "Leaf temp-LT-LC 1", "Time"
    std::string quantity;  // the name without a chamber number: "Real Assimilation"; else the name
    std::string unit;      // empty when there is none (time, alarm categories, a sensor not in the database)
    int chamber = 0;       // 1..4 as the title numbers it; 0 for other columns
    int slot = 0;          // 1..23 for input slot columns; 0 for others
    std::string sensorId;  // the slot's sensor ID; empty for other columns
};

class CTableColumns {
public:
    // doc may be null (no document: no rows); settings may be null (nothing remembered).
    CTableColumns(CProjectDoc* doc, Settings* settings);

    // Reads "Mode" and "Custom" (all bits when missing or unreadable); no columns until a rebuild.
    void LoadSettings();
    // Writes "Mode" and "Custom".
    void SaveSettings();

    // Chooses the columns of the current mode and project.
    void RebuildColumns();

    int mode() const { return mode_; }
    void setMode(int mode);  // mode := 0..3, rebuild
    const ColumnMask& customMask() const { return customMask_; }
    void setCustomMask(const ColumnMask& mask);  // stores it and rebuilds whatever the mode
    const ColumnMask& activeMask() const { return activeMask_; }

    const std::vector<std::string>& columnTitles() const { return titles_; }  // UTF-8
    const std::vector<int>& columnKeys() const { return keys_; }
    const std::vector<ColumnQuantity>& columnQuantities() const { return quantities_; }
    int columnCount() const { return int(keys_.size()); }
    // -1 when no column has that key.
    int positionOfKey(int key) const;

    int rowCount() const;  // the document's record count

    // The text of row (record index) and column position: empty outside the records; "*" first
    // for invalid values when markInvalid; "n/a" for values that do not apply when fillMissing.
    // The record is evaluated first, against the databases as they are now.
    std::string GetCellText(int row, int position, bool markInvalid, bool fillMissing);
    // The texts of one whole row, the record evaluated once (the export's form of GetCellText).
    void GetRowTexts(int row, bool markInvalid, bool fillMissing, std::vector<std::string>& texts);

    // Record `row`, evaluated against the databases as they are now; nullptr outside the records.
    const DataRecord* EvaluatedRecord(int row);
    // The cell that column key `key` shows for an evaluated record; nullptr when the value does not apply
    // to the record (the table's "n/a") and for the time and alarm-category columns, which show no cell.
    const DataValue* KeyCell(const DataRecord& record, int key) const;

    CProjectDoc* document() const { return doc_; }

private:
    void insertColumn(int key, std::string title, ColumnQuantity quantity);
    std::string keyCellText(const DataRecord& record, int key, bool markInvalid, bool fillMissing) const;

    CProjectDoc* doc_;
    Settings* settings_;
    std::vector<std::string> titles_;
    std::vector<int> keys_;
    std::vector<ColumnQuantity> quantities_;
    int mode_ = ModeFull;
    ColumnMask activeMask_ = ColumnMask::all();
    ColumnMask customMask_ = ColumnMask::all();
};

}  // namespace vrx
