/*
 * Decides which columns the data table has and produces the texts of its cells. RebuildColumns
 * combines the mode's mask with what the project offers and fills titles, keys and quantities as
 * parallel lists; the cell functions then turn a column's key back into a value of a record.
 * Loading settings changes only the mode and the custom mask, so the columns follow at the next
 * rebuild. Records are evaluated in place in the document just before their texts are made.
 */
#include "export/table_columns.h"

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/user_locale.h"
#include "project/availability.h"
#include "project/document.h"
#include "project/validity.h"
#include "project/value_texts.h"
#include "records/record_cells.h"
#include "records/reference_lookup.h"
#include "records/slot_roles.h"

namespace vrx {
namespace {

constexpr std::string_view kModeKey = "Mode";
constexpr std::string_view kCustomKey = "Custom";
constexpr std::string_view kNotApplicable = "n/a";
constexpr std::string_view kPlugAndPlay = "Plug and Play";
constexpr std::string_view kLeafTemperatureFamily = "LT-LC";

// Chamber columns of Brief mode: q = 0, 1, 5, 6, 7, 10, 11, 12, 13.
constexpr unsigned kBriefChamberColumns = 0x3CE3;
// The order in which the input slots follow the chamber columns; slot 20 is never shown.
constexpr int kSlotDisplayOrder[] = {19, 18, 16, 17, 8, 9, 10, 11, 12, 13, 14, 0, 1, 2, 3, 4, 5, 6, 7, 15, 21, 22};

// An empty type text marks a chamber as not in use.
bool chamberUsed(const ProjectParams& params, int chamber) { return params.chamberType[chamber][0] != '\0'; }

// A column that is neither a chamber's nor a slot's quantity: its title is its name.
ColumnQuantity titledQuantity(std::string_view title) {
    ColumnQuantity quantity;
    quantity.name = title;
    quantity.quantity = title;
    return quantity;
}

}  // namespace

ColumnMask ColumnMask::all() {
    ColumnMask mask;
    mask.bytes.fill(0xFF);
    return mask;
}

// Keys outside the mask are ignored. Key 10, for example, is bit 2 of byte 1. The cast when
// clearing brings ~bit back to eight bits after its promotion to int.
void ColumnMask::set(int key, bool on) {
    if (key < 0 || key >= kMaskBits) return;
    const auto bit = std::uint8_t(1u << (key % 8));
    if (on)
        bytes[key / 8] |= bit;
    else
        bytes[key / 8] &= std::uint8_t(~bit);
}

CTableColumns::CTableColumns(CProjectDoc* doc, Settings* settings) : doc_(doc), settings_(settings) {}

void CTableColumns::LoadSettings() {
    if (!settings_) return;
    mode_ = settings_->GetInt(kTableSection, kModeKey, ModeFull);
    // A mode the program never writes reads as the default.
    if (mode_ < ModeFull || mode_ > ModeDiagnostic) mode_ = ModeFull;
    // Read into a local mask first, so that when nothing usable is stored the custom mask falls
    // back to showing everything.
    ColumnMask stored;
    customMask_ = settings_->GetStruct(kTableSection, kCustomKey, stored.bytes.data(), stored.bytes.size())
                      ? stored
                      : ColumnMask::all();
}

void CTableColumns::SaveSettings() {
    if (!settings_) return;
    settings_->WriteInt(kTableSection, kModeKey, mode_);
    // The mask is stored as raw bytes indexed by key, so renumbering the keys would change what an
    // already saved mask means.
    settings_->WriteStruct(kTableSection, kCustomKey, customMask_.bytes.data(), customMask_.bytes.size());
}

// An unknown mode leaves both the current mode and the columns as they are.
void CTableColumns::setMode(int mode) {
    if (mode < ModeFull || mode > ModeDiagnostic) return;
    mode_ = mode;
    RebuildColumns();
}

void CTableColumns::setCustomMask(const ColumnMask& mask) {
    // Kept in every mode, though it affects the columns only in ModeCustom.
    customMask_ = mask;
    RebuildColumns();
}

int CTableColumns::positionOfKey(int key) const {
    for (int p = 0; p < columnCount(); ++p)
        if (keys_[p] == key) return p;
    return -1;
}

// The only place that adds a column: the three lists must grow together, since one position
// indexes all of them.
void CTableColumns::insertColumn(int key, std::string title, ColumnQuantity quantity) {
    titles_.push_back(std::move(title));
    keys_.push_back(key);
    quantities_.push_back(std::move(quantity));
}

// Builds the list in display order: time, chambers, slots, alarms. A set mask bit only permits a
// column; the project's chambers, sensors and the extended flag can still leave it out.
void CTableColumns::RebuildColumns() {
    const bool extended = isExtendedMode(mode_);
    if (mode_ == ModeBrief) {
        // Brief starts from an empty mask and sets no alarm bit, so it has no alarm columns.
        activeMask_ = ColumnMask{};
        activeMask_.set(kTimeKey);
        for (int c = 0; c < kChambers; ++c)
            for (int q = 0; q < kChamberColumns; ++q)
                if (kBriefChamberColumns >> q & 1) activeMask_.set(chamberKey(c, q));
        for (int s : kSlotDisplayOrder)
            if (s < kAnalyzerSlot) activeMask_.set(slotKey(s));
    } else {
        activeMask_ = mode_ == ModeCustom ? customMask_ : ColumnMask::all();
    }

    // Cleared before the return for a missing project, so columns of an earlier one cannot linger.
    titles_.clear();
    keys_.clear();
    quantities_.clear();

    if (activeMask_.has(kTimeKey)) insertColumn(kTimeKey, "Time", titledQuantity("Time"));
    if (!doc_) return;  // no project: no chamber, slot or alarm gives a column without one
    const ProjectParams& params = doc_->params;
    const ReferenceLookup* refs = doc_->references();

    for (int c = 0; c < kChambers; ++c) {
        if (!chamberUsed(params, c)) continue;
        for (int q = 0; q < kChamberColumns; ++q) {
            if (!activeMask_.has(chamberKey(c, q)) || !columnAvailable(*doc_, c, q, extended)) continue;
            int numbered = c;
            if (q == 0) {
                // A dark chamber reports the real assimilation of the normal chamber before it.
                numbered = lastUsedChamber(*doc_, c);
                // With no chamber to attribute the value to, the column is left out.
                if (numbered < 0) continue;
            }
            if (q == 11 || q == 12) {
                // These two quantities need a leaf temperature sensor in the slot assigned to the
                // chamber. The kSlots test must come first, as it guards the index into slotId.
                const int lt = params.ltInput[c];
                if (lt >= kSlots || !fieldText(params.slotId[lt]).starts_with(kLeafTemperatureFamily)) continue;
            }
            ColumnQuantity quantity;
            quantity.name = cp1252ToUtf8(chamberColumnTitle(numbered, q));
            quantity.quantity = cp1252ToUtf8(chamberQuantityName(q));
            quantity.unit = cp1252ToUtf8(chamberColumnUnits(q));
            quantity.chamber = numbered + 1;
            // The key keeps the chamber's own index c, so cells are read from there, while title
            // and number may name the earlier chamber. The quantity is copied because the title
            // argument reads it in the same call, where a move could empty it first.
            insertColumn(chamberKey(c, q), quantity.name + ", " + quantity.unit, quantity);
        }
    }

    bool soilInserted = false;
    for (int s : kSlotDisplayOrder) {
        const std::string id = fieldText(params.slotId[s]);
        // Slots 16 to 20 give no column whatever the mask says, so of the display order's entries
        // slot 8 is the first that can appear.
        if (id.empty() || (s >= 16 && s <= 20) || id.starts_with(kPlugAndPlay) || !activeMask_.has(slotKey(s)) ||
            s == kCalibratedSlot)
            continue;
        // The soil channel slot and slot 14 depend on the soil slot's own column. If that one is
        // empty or masked off, both disappear too, so the display order must keep it ahead of
        // them.
        if ((s == kSoilChannelSlot || s == 14) && !soilInserted) continue;
        if (s == kSoilSlot) soilInserted = true;
        const SensorDef* sensor = refs ? refs->findSensor(id) : nullptr;
        ColumnQuantity quantity;
        // A sensor missing from the reference data, or no reference data at all, leaves the raw id
        // as name and title, without a unit.
        quantity.name = cp1252ToUtf8(sensor ? sensorTitleShort(*sensor, false) : id);
        quantity.quantity = quantity.name;
        if (sensor) quantity.unit = cp1252ToUtf8(fieldText(sensor->units));
        quantity.slot = s + 1;
        quantity.sensorId = cp1252ToUtf8(id);
        insertColumn(slotKey(s), cp1252ToUtf8(sensor ? sensorTitleShort(*sensor, true) : id), std::move(quantity));
    }

    // Category 0 needs only its mask bit; the others also need an extended mode.
    for (int a = 0; a < kAlarmCategories; ++a)
        if (activeMask_.has(alarmKey(a)) && (a == 0 || extended))
            insertColumn(alarmKey(a), std::string(alarmCategoryText(a)), titledQuantity(alarmCategoryText(a)));
}

int CTableColumns::rowCount() const { return doc_ ? int(doc_->records.size()) : 0; }

// Gives null for time and alarm keys and for values that do not apply to the record. Chamber keys
// run quantity by quantity within each chamber, so kFirstChamberKey + kChamberColumns + 5 means
// chamber index 1, quantity 5.
const DataValue* CTableColumns::KeyCell(const DataRecord& record, int key) const {
    if (!doc_ || key < kFirstChamberKey || key >= kFirstAlarmKey) return nullptr;
    if (key < kFirstSlotKey) {
        const int c = (key - kFirstChamberKey) / kChamberColumns;
        const int q = (key - kFirstChamberKey) % kChamberColumns;
        return cellHasData(*doc_, record, c, q) ? cellAddress(record, c, q) : nullptr;
    }
    const int s = key - kFirstSlotKey;
    // Points into the record itself, so it must not outlive it.
    return slotAvailable(*doc_, &record, s, false) ? &record.slot[s] : nullptr;
}

std::string CTableColumns::keyCellText(const DataRecord& record, int key, bool markInvalid, bool fillMissing) const {
    if (key == kTimeKey) return timeText(record.time, true);
    // Every text but the time's is shown in the locale decimal form; a value's text already is.
    if (key >= kFirstAlarmKey) return toLocaleDecimal(alarmText(record, key - kFirstAlarmKey));
    if (const DataValue* cell = KeyCell(record, key)) return valueText(*cell, markInvalid);
    // The placeholder stands in only for chamber and slot values; time and alarm texts have
    // already returned.
    return fillMissing ? std::string(kNotApplicable) : std::string();
}

// Returns the document's own record, not a copy, and evaluates it again on each call. That is why
// GetRowTexts fetches it once per row instead of calling GetCellText for each column.
const DataRecord* CTableColumns::EvaluatedRecord(int row) {
    if (!doc_ || row < 0 || row >= rowCount()) return nullptr;
    DataRecord& record = doc_->records[std::size_t(row)];
    evaluateRecord(*doc_, record);
    return &record;
}

std::string CTableColumns::GetCellText(int row, int position, bool markInvalid, bool fillMissing) {
    if (position < 0 || position >= columnCount()) return {};
    const DataRecord* record = EvaluatedRecord(row);
    return record ? keyCellText(*record, keys_[std::size_t(position)], markInvalid, fillMissing) : std::string();
}

void CTableColumns::GetRowTexts(int row, bool markInvalid, bool fillMissing, std::vector<std::string>& texts) {
    // Sized to the columns even when the row does not exist; the caller then gets that many empty
    // texts, and nothing from a reused vector survives.
    texts.resize(keys_.size());
    const DataRecord* record = EvaluatedRecord(row);
    for (std::size_t p = 0; p < keys_.size(); ++p)
        texts[p] = record ? keyCellText(*record, keys_[p], markInvalid, fillMissing) : std::string();
}

}  // namespace vrx
