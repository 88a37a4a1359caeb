#pragma once
// What the table window shows of the columns beyond their choice and texts: the tint of each
// column, its width remembered per quantity in the settings ("ColWidthK" of section "Table"), the
// entries of the custom-columns dialog and the mode of each mode command. The column choice and the cell
// texts are CTableColumns', which the export reads without any of this.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "export/table_columns.h"
#include "platform/command_ids.h"

namespace vrx {

class CProjectDoc;
class Settings;

// The view mode a mode command chooses; -1 for any other command.
int modeOfCommand(int id);

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

inline constexpr int kTimeColumnWidth = 96;
inline constexpr int kDefaultColumnWidth = 80;

// The 81 entries of the custom-columns dialog: entry i stands for key i.
inline constexpr int kCustomEntries = 81;
std::vector<std::string> customColumnEntries();

class CTableViewColumns {
public:
    // doc may be null (no document: no rows); settings may be null (nothing remembered).
    CTableViewColumns(CProjectDoc* doc, Settings* settings);

    CTableColumns& table() { return table_; }
    const CTableColumns& table() const { return table_; }

    // The table's "Mode" and "Custom"; no columns until a rebuild.
    void LoadSettings() { table_.LoadSettings(); }
    // Writes "Mode" and "Custom", then the widths.
    void SaveSettings();

    // Each of these chooses the columns anew; the widths of the old ones are saved first and each
    // new column takes the width stored for its quantity.
    void RebuildColumns();
    void setMode(int mode);  // mode := 0..3
    void setCustomMask(const ColumnMask& mask);

    Rgb ColumnColor(int position) const;

    // The width stored for the column's quantity or set since; without one, 96 for the time and 80
    // for the others (the window chooses a default of its own for such a column).
    int columnWidth(int position) const;
    // The settings hold a width for the column's quantity, or setColumnWidth gave it one.
    bool widthSet(int position) const;
    void setColumnWidth(int position, int width);
    // Writes the width of every present column that was given one differing from the stored one.
    void SaveWidths();

private:
    int storedWidth(int key) const;
    void loadWidths();

    CTableColumns table_;
    Settings* settings_;
    static constexpr int kNoWidth = -1;
    // Per quantity, so a width can never stand for another column after a rebuild; kNoWidth while
    // none is stored or set.
    std::array<int, kColumnKeys> widths_{};
    std::array<int, kColumnKeys> savedWidths_{};  // as the settings hold them, to write only what changed
};

}  // namespace vrx
