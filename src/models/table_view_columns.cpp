/*
 * Gives the table's columns their tints and widths, both found through the key that table_ lists
 * for a position. Widths sit in two arrays indexed by key: widths_ holds those in effect,
 * savedWidths_ what the settings held at the last load or successful write. A rebuild, a mode
 * change and a new custom mask all run save, change, load, because saving and loading walk only
 * the keys present at that moment.
 */
#include "models/table_view_columns.h"

#include "models/column_widths.h"

#include "platform/c_number.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "project/document.h"
#include "records/record_cells.h"

namespace vrx {
namespace {

std::string widthKey(int key) { return cformat("ColWidth%d", key); }

int defaultWidth(int key) { return key == kTimeKey ? kTimeColumnWidth : kDefaultColumnWidth; }

bool chamberUsed(const ProjectParams& params, int chamber) { return params.chamberType[chamber][0] != '\0'; }

}  // namespace

int modeOfCommand(int id) {
    switch (id) {
    case CmdModeFull: return ModeFull;
    case CmdModeBrief: return ModeBrief;
    case CmdModeCustom: return ModeCustom;
    case CmdModeDiagnostic: return ModeDiagnostic;
    default: return -1;
    }
}

std::vector<std::string> customColumnEntries() {
    std::vector<std::string> entries;
    entries.reserve(kCustomEntries);
    entries.emplace_back("Time");
    // Chambers outside, their columns inside: the order ColumnColor decodes, where key -
    // kFirstChamberKey is c * kChamberColumns + q.
    for (int c = 0; c < kChambers; ++c)
        for (int q = 0; q < kChamberColumns; ++q) entries.push_back(chamberColumnTitle(c, q));
    for (int s = 0; s < kSlots; ++s) entries.push_back(cformat("S%d", s + 1));
    entries.emplace_back(alarmCategoryText(0));
    return entries;
}

CTableViewColumns::CTableViewColumns(CProjectDoc* doc, Settings* settings) : table_(doc, settings), settings_(settings) {
    widths_.fill(kNoWidth);
    savedWidths_.fill(kNoWidth);
}

void CTableViewColumns::SaveSettings() {
    table_.SaveSettings();
    SaveWidths();
}

void CTableViewColumns::RebuildColumns() {
    SaveWidths();
    table_.RebuildColumns();
    loadWidths();
}

void CTableViewColumns::setMode(int mode) {
    if (mode < ModeFull || mode > ModeDiagnostic) return;
    SaveWidths();
    table_.setMode(mode);
    loadWidths();
}

void CTableViewColumns::setCustomMask(const ColumnMask& mask) {
    SaveWidths();
    table_.setCustomMask(mask);
    loadWidths();
}

int CTableViewColumns::storedWidth(int key) const {
    if (!settings_) return kNoWidth;
    return storedColumnWidth(settings_->GetInt(kTableSection, widthKey(key), kNoWidth), kNoWidth);
}

// Equal values in both arrays mark a width as unchanged. A width set but not yet saved is
// overwritten here, hence the SaveWidths before each change of columns.
void CTableViewColumns::loadWidths() {
    for (int key : table_.columnKeys())
        widths_[std::size_t(key)] = savedWidths_[std::size_t(key)] = storedWidth(key);
}

Rgb CTableViewColumns::ColumnColor(int position) const {
    constexpr Rgb white{255, 255, 255};
    if (position < 0 || position >= table_.columnCount()) return white;
    const int key = table_.columnKeys()[std::size_t(position)];
    if (key == kTimeKey || key >= kFirstAlarmKey) return {240, 240, 240};
    if (key < kFirstSlotKey) {
        const int c = (key - kFirstChamberKey) / kChamberColumns;
        if ((key - kFirstChamberKey) % kChamberColumns == 0) return {102, 255, 0};
        // Groups of consecutive used chambers alternate white and grey.
        int usedBefore = 0;
        // Counting the used chambers before c, not c itself, keeps the tints alternating across
        // gaps: with chambers 0 and 2 used, chamber 2 has one before it and turns grey. Without a
        // document the count stays 0, which gives white.
        if (const CProjectDoc* doc = table_.document())
            for (int b = 0; b < c; ++b) usedBefore += chamberUsed(doc->params, b);
        return usedBefore % 2 ? Rgb{224, 224, 224} : white;
    }
    const int s = key - kFirstSlotKey;
    // s counts from 0, so the bands are S1 to S8, S9 to S11, S12 to S16 and the rest.
    if (s <= 7) return {255, 255, 192};
    if (s <= 10) return {192, 255, 255};
    if (s <= 15) return white;
    return {255, 255, 204};
}

int CTableViewColumns::columnWidth(int position) const {
    if (position < 0 || position >= table_.columnCount()) return 0;
    const int key = table_.columnKeys()[std::size_t(position)];
    const int width = widths_[std::size_t(key)];
    return width == kNoWidth ? defaultWidth(key) : width;
}

bool CTableViewColumns::widthSet(int position) const {
    return position >= 0 && position < table_.columnCount() &&
           widths_[std::size_t(table_.columnKeys()[std::size_t(position)])] != kNoWidth;
}

void CTableViewColumns::setColumnWidth(int position, int width) {
    // Zero is kept as a real width; negative values are ignored, so kNoWidth cannot be set from
    // outside.
    if (position >= 0 && position < table_.columnCount() && width >= 0)
        widths_[std::size_t(table_.columnKeys()[std::size_t(position)])] = width;
}

void CTableViewColumns::SaveWidths() {
    if (!settings_) return;
    for (int key : table_.columnKeys()) {
        const std::size_t k = std::size_t(key);
        if (widths_[k] == kNoWidth || widths_[k] == savedWidths_[k]) continue;
        // The saved copy follows only a successful write, so a failed one is tried again at the
        // next call unless a reload comes between.
        if (settings_->WriteInt(kTableSection, widthKey(key), widths_[k])) savedWidths_[k] = widths_[k];
    }
}

}  // namespace vrx
