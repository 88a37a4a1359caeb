/*
 * Turns the project document into the texts, row lists and picture states of the control panel.
 * Update is the centre: it picks the record to show, has computeMasks mark in rowMask_ what that
 * record and the live status offer, lets RebuildRows make one row per marked bit, and then fills
 * in the texts. The order matters, because rows, lamps and alarm texts all read the same rowMask_.
 * Commands and settings change mode_ or diagnostic_, which steer the next Update.
 */
#include "models/panel_model.h"

#include "models/column_widths.h"

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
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
constexpr std::string_view kDiagModeKey = "DiagMode";
constexpr std::string_view kNotApplicable = "n/a";
constexpr std::string_view kPlugAndPlay = "Plug and Play";
constexpr std::string_view kLeafTemperatureFamily = "LT-LC";
constexpr int kPumpCategory = 10;
constexpr int kSmteCategory = 11;
constexpr int kAnalyzerCategory = 4;
constexpr int kShownCauses = 2;
// The status and alarm lists have two columns, so their third width stays 0. The values match the
// initial widths_ of the class, which remain in force when there are no settings to load.
constexpr std::array<std::array<int, 3>, kPanelLists> kDefaultWidths{{{170, 120, 110}, {100, 200, 0}, {100, 200, 0}}};

// The input slots in the order the values list shows them; slot 20 is never shown.
constexpr int kSlotDisplayOrder[] = {19, 18, 16, 17, 8, 9, 10, 11, 12, 13, 14, 0, 1, 2, 3, 4, 5, 6, 7, 15, 21, 22};

// writeStatus addresses these rows by index, 0 for the instrument up to 6 for the pump, so a
// change of order here needs the same change there.
constexpr std::string_view kStatusParameters[] = {"VRX-30C Status", "Mode",       "Next Record Time", "Chamber Status",
                                                  "GA Status",      "RTH Status", "Pump Status"};

struct AnalyzerForm {
    std::string_view keyword, before;  // the format is before + "%s"
};
// The keyword is compared with the start of gaInfo, comma included, so a text that merely begins
// with the same letter does not match.
constexpr AnalyzerForm kAnalyzerForms[] = {{"B,", "Board"},   {"I,", "Initialization"}, {"W,", "Warming up"},
                                           {"Z,", "Zero"},    {"M,", "Measure"},        {"E,", "Error"}};

std::string listKey(int list) { return cformat("MnemoList%d", list + 1); }
std::string widthKey(int column) { return cformat("ColWidth%d", column); }

bool chamberUsed(const ProjectParams& params, int chamber) { return params.chamberType[chamber][0] != '\0'; }

// "# id (v.a.b.c.d)" after the instrument's or the RTH unit's state.
std::string versionSuffix(const std::string& id, std::uint32_t version) {
    // The version is packed with its first part in the top byte: 0x01020304 prints as "v.1.2.3.4".
    return cformat(" - # %s (v.%u.%u.%u.%u)", id.c_str(), unsigned(version >> 24), unsigned(version >> 16 & 0xFF),
                   unsigned(version >> 8 & 0xFF), unsigned(version & 0xFF));
}

std::string fieldUtf8(const char* field, std::size_t size) { return cp1252ToUtf8(fieldText(field, size)); }

}  // namespace

// The first matching form decides the text, and what follows the keyword is appended as detail.
// "M,12" gives "Measure: 12" while jrPresent is set and plain "Measure" otherwise; "E,5" gives
// "Error: 5" in both cases. A gaInfo that matches no form falls back to the presence flag, "Pause"
// or "Off".
std::string analyzerStatusText(const DeviceStatus& status) {
    const std::string info = fieldText(status.gaInfo);
    for (const AnalyzerForm& form : kAnalyzerForms) {
        if (!info.starts_with(form.keyword)) continue;
        std::string text(form.before);
        const std::string rest = info.substr(form.keyword.size());
        // Only an error code is worth showing without the junction reporting the analyzer.
        if (!rest.empty() && (form.keyword == "E," || status.jrPresent)) text += ": " + rest;
        return text;
    }
    return status.gaPresent ? "Pause" : "Off";
}

// The status rows are created once with fixed names; later only their values are cleared and
// rewritten. The values list starts with its "Time" row, whose bit of -1 keeps it apart from rows
// that stand for a mask bit.
CPanelModel::CPanelModel(CProjectDoc& doc, Settings* settings) : doc_(doc), settings_(settings) {
    status_.resize(std::size(kStatusParameters));
    for (std::size_t i = 0; i < status_.size(); ++i) status_[i].parameter = kStatusParameters[i];
    values_.push_back({-1, "Time", "", ""});
    caption_ = "Values";
}

void CPanelModel::LoadSettings() {
    if (settings_) {
        // Any stored number other than PanelLastRecord is read as current values, so mode_ holds
        // only the two known modes.
        mode_ = settings_->GetInt(kPanelSection, kModeKey, PanelCurrentValues) == PanelLastRecord ? PanelLastRecord
                                                                                                  : PanelCurrentValues;
        diagnostic_ = settings_->GetInt(kPanelSection, kDiagModeKey, 0) ? 1 : 0;
        for (int list = 0; list < kPanelLists; ++list)
            for (int column = 0; column < columnCount(list); ++column) {
                // A negative result means that no usable width is stored. The default is then
                // taken and widthSet_ stays false, which also keeps SaveSettings from writing that
                // width.
                const int stored = storedColumnWidth(settings_->GetInt(listKey(list), widthKey(column), -1), -1);
                widthSet_[std::size_t(list)][std::size_t(column)] = stored >= 0;
                widths_[std::size_t(list)][std::size_t(column)] =
                    stored >= 0 ? stored : kDefaultWidths[std::size_t(list)][std::size_t(column)];
            }
    }
    rowMask_.reset();
    RebuildRows(true, false);
    Update(0);
}

void CPanelModel::SaveSettings() const {
    if (!settings_) return;
    // Only what differs from what the file says (or its default), so a run that changed nothing
    // leaves the file as it was.
    auto write = [this](std::string_view section, std::string_view key, int value, int def) {
        // The default passed here has to be the one LoadSettings uses for the same key. A missing
        // mode key then reads as current values and is not written for that mode, while a width of
        // 150 differs from the missing width's -1 and is.
        if (settings_->GetInt(section, key, def) != value) settings_->WriteInt(section, key, value);
    };
    // A width is the user's once set; the others keep fitting their texts and are not written.
    for (int list = 0; list < kPanelLists; ++list)
        for (int column = 0; column < columnCount(list); ++column)
            if (widthSet_[std::size_t(list)][std::size_t(column)])
                write(listKey(list), widthKey(column), widths_[std::size_t(list)][std::size_t(column)], -1);
    write(kPanelSection, kModeKey, mode_, PanelCurrentValues);
}

int CPanelModel::columnWidth(int list, int column) const {
    if (list < 0 || list >= kPanelLists || column < 0 || column >= columnCount(list)) return 0;
    return widths_[std::size_t(list)][std::size_t(column)];
}

// A width of 0 is accepted and counts as set; a negative width or an index outside the list is
// ignored.
void CPanelModel::setColumnWidth(int list, int column, int width) {
    if (list < 0 || list >= kPanelLists || column < 0 || column >= columnCount(list) || width < 0) return;
    widths_[std::size_t(list)][std::size_t(column)] = width;
    widthSet_[std::size_t(list)][std::size_t(column)] = true;
}

bool CPanelModel::widthSet(int list, int column) const {
    return list >= 0 && list < kPanelLists && column >= 0 && column < columnCount(list) &&
           widthSet_[std::size_t(list)][std::size_t(column)];
}

bool CPanelModel::Run(int id) {
    switch (id) {
    case CmdCurrentValues:
    case CmdLastRecord: SetMode(id == CmdCurrentValues ? PanelCurrentValues : PanelLastRecord); return true;
    // Only the switch changes here. The lists and the mode follow at the next Update, which reads
    // diagnostic_ when it decides whether to leave the current values.
    case CmdDiagnosticMode: diagnostic_ = !diagnostic_; return true;
    default: return false;
    }
}

// The rows are first rebuilt from the old masks, and the Update that RebuildRows then starts
// computes the masks for the new mode and builds them again. That Update may itself return to the
// last record when the instrument is online in automatic operation and diagnostics are off.
void CPanelModel::SetMode(int mode) {
    mode_ = mode == PanelLastRecord ? PanelLastRecord : PanelCurrentValues;
    RebuildRows(true, false);
}

bool CPanelModel::pumpOn() const { return flagSet(doc_.current, FlagPump); }

// Update calls this with refreshAfter false, which keeps the two methods from calling each other
// without end. Value texts are left empty here for writeValues to fill, and valuesMode_ records
// which mode the rows belong to, so that a later Update knows whether they may be kept.
void CPanelModel::RebuildRows(bool refreshAfter, bool keepValueRows) {
    const bool project = doc_.hasProject();
    if (!keepValueRows) {
        values_.clear();
        values_.push_back({-1, "Time", "", ""});
        valuesMode_ = mode_;
        ++valuesRevision_;
    }
    if (!keepValueRows && project) {
        const ProjectParams& params = doc_.params;
        for (int c = 0; c < kChambers; ++c) {
            if (!chamberUsed(params, c)) continue;
            for (int q = 0; q < kChamberColumns; ++q) {
                if (!rowMask_.test(std::size_t(chamberRowBit(c, q)))) continue;
                int numbered = c;
                // Column 0 is titled with the number of the chamber found by lastUsedChamber, yet
                // the row keeps the bit of chamber c, because writeValues looks up the cell by
                // that bit. A negative result means there is no such chamber, and the row is left
                // out.
                if (q == 0) {
                    // A dark chamber reports the real assimilation of the chamber before it.
                    numbered = lastUsedChamber(doc_, c);
                    if (numbered < 0) continue;
                }
                values_.push_back({chamberRowBit(c, q), cp1252ToUtf8(chamberColumnTitle(numbered, q)), "",
                                   cp1252ToUtf8(chamberColumnUnits(q))});
            }
        }
        const ReferenceLookup* refs = doc_.references();
        const bool recordMode = mode_ == PanelLastRecord;
        for (int s : kSlotDisplayOrder) {
            const std::string id = fieldText(params.slotId[s]);
            if (id.empty() || id.starts_with(kPlugAndPlay) || !rowMask_.test(std::size_t(slotRowBit(s)))) continue;
            const SensorDef* sensor = refs ? refs->findSensor(id) : nullptr;
            std::string description;
            // A sensor missing from the reference data still gets a row, described by its ID and
            // without units. Outside record mode the description also carries the input number,
            // counted from 1, so slot 0 is passed as 1.
            if (sensor)
                description = recordMode ? sensorTitleShort(*sensor, false) : sensorTitle(*sensor, s + 1, false);
            else
                description = recordMode ? id : sensorRef(s + 1, id);
            values_.push_back({slotRowBit(s), cp1252ToUtf8(description), "",
                               sensor ? fieldUtf8(sensor->units, sizeof sensor->units) : std::string()});
        }
        for (int a = 0; a < kAlarmCategories; ++a)
            if (rowMask_.test(std::size_t(categoryRowBit(a))))
                values_.push_back({categoryRowBit(a), cp1252ToUtf8(alarmCategoryText(a)), "", ""});
    }

    for (PanelPairRow& row : status_) row.value.clear();

    alarms_.clear();
    // Causes are taken in category order until kShownCauses rows exist. With categories 2, 5 and 7
    // active, only 2 and 5 are listed; the alarm lamp still counts all of them, since it reads the
    // mask and not the list.
    for (int a = 0; a < kAlarmCategories && int(alarms_.size()) < kShownCauses; ++a)
        if (rowMask_.test(std::size_t(liveCauseBit(a)))) alarms_.push_back({cp1252ToUtf8(alarmCategoryText(a)), ""});
    alarmsVisible_ = !alarms_.empty();

    caption_ = mode_ == PanelLastRecord && project ? "Last downloaded record" : "Current values";

    if (refreshAfter) Update(0);
}

// Fills one block of category bits starting at base: the record's block with a null status, or the
// live causes with the device status. Every bit is set or cleared, so nothing of an earlier state
// survives in the block.
void CPanelModel::setCategoryBits(const DataRecord& record, int base, const DeviceStatus* status) {
    for (int a = 0; a < kAlarmCategories; ++a) {
        bool on;
        if (a == kAnalyzerCategory)
            on = alarmActive(record, a, status) && (!status || status->jrPresent);
        else if (a == kPumpCategory)
            on = !flagSet(record, FlagPump) && mode_ == PanelLastRecord;
        else if (a == kSmteCategory)
            on = flagSet(record, FlagRth) && flagSet(record, FlagRthSmte);
        else
            on = alarmActive(record, a, status);
        rowMask_.set(std::size_t(base + a), on);
    }
}

// rowMask_ says which rows exist and slotValid which of the slot rows have a value to show; a slot
// that is shown but not available gets a row reading "n/a". A null record leaves the chamber, slot
// and record category bits clear. The record is evaluated before any bit is derived from it.
void CPanelModel::computeMasks(bool recordMode, DataRecord* record, RowMask& slotValid) {
    rowMask_.reset();
    slotValid.reset();
    if (record) evaluateRecord(doc_, *record);
    const ProjectParams& params = doc_.params;
    if (recordMode && record) {
        for (int c = 0; c < kChambers; ++c) {
            if (!chamberUsed(params, c)) continue;
            for (int q = 0; q < kChamberColumns; ++q) {
                // Each chamber column depends on a flow: column 8 on the flow meter's slot, the
                // others on the analyzer flow slot. Without that slot the column gets no row.
                const int flowSlot = q == 8 ? kFlowMeterSlot : kAnalyzerFlowSlot;
                if (!slotAvailable(doc_, record, flowSlot, false)) continue;
                // Columns 11 and 12 need a leaf temperature sensor, so the chamber's ltInput must
                // name a user input whose sensor ID starts with the leaf temperature family. The
                // range is tested first because the number is then used as an index into slotId.
                if (q == 11 || q == 12) {
                    const int lt = params.ltInput[c];
                    if (lt >= kUserInputs || !fieldText(params.slotId[lt]).starts_with(kLeafTemperatureFamily))
                        continue;
                }
                if (columnAvailable(doc_, c, q, false)) rowMask_.set(std::size_t(chamberRowBit(c, q)));
            }
        }
    }
    if (record) {
        const bool live = !recordMode;
        for (int s = 0; s < kSlots; ++s) {
            if (!slotShown(doc_, record, s, live)) continue;
            rowMask_.set(std::size_t(slotRowBit(s)));
            if (slotAvailable(doc_, record, s, live)) slotValid.set(std::size_t(slotRowBit(s)));
        }
    }
    if (recordMode && record) setCategoryBits(*record, categoryRowBit(0), nullptr);
    // Live causes are computed in both modes but only online. Offline their bits stay clear from
    // the reset above, which empties the alarm list and turns its lamp off.
    if (doc_.connection().online) {
        setCategoryBits(doc_.current, liveCauseBit(0), &doc_.status);
        // The pump has its own status row, and the soil sensor's presence is no fault.
        rowMask_.reset(std::size_t(liveCauseBit(kPumpCategory)));
        rowMask_.reset(std::size_t(liveCauseBit(kSmteCategory)));
    }
}

void CPanelModel::computePicture() {
    const bool online = doc_.connection().online;
    const DeviceStatus& status = doc_.status;
    const bool manual = status.lastMode == ModeManual;
    const bool pump = pumpOn();
    // The remainder is brought into 0..2 for negative states too, since C++ keeps the sign: -1 % 3
    // is -1, and adding 3 before the second remainder gives 2. The result can then serve directly
    // as a picture frame.
    const int state = ((status.chamberState % 3) + 3) % 3;

    for (int i = 0; i < kChambers; ++i) {
        int frame = ChamberFrameIdle;
        // Only the active chamber leaves the idle frame. With the pump on it shows its state; with
        // the pump off it is marked as selected in manual operation and stays idle otherwise.
        if (online && i == status.activeChamber) frame = pump ? state : manual ? ChamberFrameSelected : ChamberFrameIdle;
        picture_.chamberFrame[std::size_t(i)] = frame;
    }

    bool anyCause = false;
    for (int a = 0; a < kAlarmCategories; ++a) anyCause |= rowMask_.test(std::size_t(liveCauseBit(a)));
    // The lamps are, in order, manual, not manual, alarm cause, and twice the pump. Offline all of
    // them are dark.
    picture_.lampOn = {online && manual, online && !manual, online && anyCause, online && pump, online && pump};

    const bool flowing = online && pump;
    // The second line carries air for whichever chamber is active, the first only for chambers 0
    // and 1. Without flow both show frame 0.
    picture_.airLineFrame[1] = flowing ? state : 0;
    picture_.airLineFrame[0] = flowing && (status.activeChamber == 0 || status.activeChamber == 1) ? state : 0;

    const bool byHand = online && manual;
    // The first three buttons work only in manual operation; the mode button needs just a
    // connection, so that the operator can get back from automatic operation.
    picture_.buttonEnabled = {byHand, byHand, byHand, online};
    picture_.buttonLabel = {byHand ? "Number" : "", byHand ? "Open / Close" : "", byHand ? "Pump" : ""};
}

void CPanelModel::Update(int hint) {
    // New records alone change nothing here.
    if (hint == HintRecords) return;
    const bool online = doc_.connection().online;
    const DeviceStatus& status = doc_.status;

    // In automatic operation the panel follows the downloads unless diagnostics are wanted.
    if (online && status.lastMode == ModeStart && mode_ == PanelCurrentValues && !diagnostic_) mode_ = PanelLastRecord;

    if (doc_.hasProject()) {
        const bool recordMode = mode_ == PanelLastRecord;
        DataRecord* record = nullptr;
        if (!recordMode)
            record = &doc_.current;
        else if (!doc_.records.empty())
            record = &doc_.records[doc_.records.size() - 1];
        RowMask slotValid;
        computeMasks(recordMode, record, slotValid);
        // A status line leaves the last record's values alone, but only rows built for that record.
        const bool keepValues = hint == HintStatus && recordMode && valuesMode_ == PanelLastRecord;
        RebuildRows(false, keepValues);
        if (record && !keepValues) writeValues(*record, slotValid);
    }
    // The lamps follow the causes found by this update, so the alarm lamp and the list agree.
    computePicture();
    writeStatus();
    writeAlarmValues();
}

// The bit of each row tells where its value comes from. The ranges are tested in rising order,
// chamber cells, slots from 56 and categories from 79, so each branch can subtract its own base:
// bit 58 is slot 2.
void CPanelModel::writeValues(const DataRecord& record, const RowMask& slotValid) {
    for (PanelValueRow& row : values_) {
        if (row.bit < 0) {
            if (mode_ == PanelLastRecord)
                row.value = timeText(record.time, true);
            else
                row.value = doc_.connection().online ? timeText(record.time, false) : std::string();
        } else if (row.bit < slotRowBit(0)) {
            const int c = row.bit / kChamberColumns, q = row.bit % kChamberColumns;
            // cellHasData has to be asked first, as the address is dereferenced without a further
            // test.
            row.value = cellHasData(doc_, record, c, q) ? valueText(*cellAddress(record, c, q), true)
                                                        : std::string(kNotApplicable);
        } else if (row.bit < categoryRowBit(0)) {
            const int s = row.bit - slotRowBit(0);
            row.value = slotValid.test(std::size_t(row.bit)) ? valueText(record.slot[s], true)
                                                             : std::string(kNotApplicable);
        } else {
            row.value = toLocaleDecimal(alarmText(record, row.bit - categoryRowBit(0)));
        }
    }
    ++valuesRevision_;
}

// Offline only the first row has a text and the others stay blank, so that no old device state
// looks current.
void CPanelModel::writeStatus() {
    const ConnectionState& link = doc_.connection();
    const bool online = link.online;
    const DeviceStatus& status = doc_.status;
    const DataRecord& current = doc_.current;
    const bool automatic = status.lastMode == ModeStart;
    const bool pump = pumpOn();
    for (PanelPairRow& row : status_) row.value.clear();

    status_[0].value = online ? "ON-LINE" : "OFF-LINE";
    if (!online) return;
    if (link.deviceVersion) status_[0].value += cp1252ToUtf8(versionSuffix(fieldText(link.deviceId), link.deviceVersion));

    status_[1].value = std::string(LoadText(text_id::kModeBase + status.lastMode));

    if (automatic) {
        const CalendarTime& next = doc_.connection().nextRecordTime;
        RecordTime at{next.year, std::uint8_t(next.month), std::uint8_t(next.day), std::uint8_t(next.hour),
                      std::uint8_t(next.minute), std::uint8_t(next.second), 0};
        // Only a time after midnight of 1 January 1980 counts as a planned record; that instant
        // itself, like any earlier year, leaves the row blank.
        if (next.year > 1980 || (next.year == 1980 && (next.month > 1 || next.day > 1 || next.hour || next.minute ||
                                                        next.second)))
            status_[2].value = timeText(at, true);
    }

    std::string chamber;
    // In automatic operation a stopped pump means a pause, so no chamber is named. Otherwise the
    // chamber is counted from 1 and any state but ChamberClose reads "OPEN": active chamber 1,
    // closed, with the pump on and 30 on the timer, gives "Chamber 2 - CLOSED - 30s".
    if (automatic && !pump) {
        chamber = "Pause";
        if (flagSet(current, FlagRthLw)) chamber += " (GA off due to rain/dew)";
    } else {
        chamber = cformat("Chamber %d - %s", status.activeChamber + 1,
                          status.chamberState == ChamberClose ? "CLOSED" : "OPEN");
        if (pump && status.chamberTimer != 0) chamber += cformat(" - %ds", int(status.chamberTimer));
    }
    status_[3].value = chamber;

    status_[4].value = cp1252ToUtf8(analyzerStatusText(status));

    std::string rth;
    // "On" needs both the flag in the current record and the presence report. A unit that is
    // present without the flag reads "Off", even in automatic operation.
    if (flagSet(current, FlagRth) && status.rthPresent)
        rth = "On";
    else if (automatic && !status.rthPresent)
        rth = "Pause";
    else
        rth = "Off";
    if (link.rthVersion) rth += cp1252ToUtf8(versionSuffix(fieldText(link.rthId), link.rthVersion));
    status_[5].value = rth;

    status_[6].value = alarmText(current, kPumpCategory);
}

// Walks the live cause bits in the same order as RebuildRows did, so the n-th set bit belongs to
// the n-th row. This holds only while rowMask_ is unchanged since the rows were built.
void CPanelModel::writeAlarmValues() {
    if (!doc_.connection().online) return;
    std::size_t row = 0;
    for (int a = 0; a < kAlarmCategories && row < alarms_.size(); ++a)
        if (rowMask_.test(std::size_t(liveCauseBit(a)))) alarms_[row++].value = toLocaleDecimal(alarmText(doc_.current, a));
}

}  // namespace vrx
