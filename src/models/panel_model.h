#pragma once
// The control panel without a window: its mode and diagnostic switch with their commands, the row
// masks, the values, status and alarm-cause lists with all their texts, the pictures' frames, the
// lamps, the buttons and their labels, and the "Mnemo" settings. Every piece is computed from the
// document (and the settings) by RebuildRows and Update; the window only shows what is here and
// forwards its buttons to CConnection::PanelAction.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_ids.h"
#include "records/records.h"

namespace vrx {

class CProjectDoc;
class Settings;

// The four buttons' ids; button id - kFirstPanelButton is the PanelAction kind.
inline constexpr int kFirstPanelButton = 5000;
inline constexpr int kPanelButtons = 4;
inline constexpr std::array<std::string_view, kPanelButtons> kPanelButtonNames = {"Switch Chamber", "Open / Close Chamber",
                                                                                 "Pump", "Mode"};
inline constexpr int kPanelLamps = 5;
inline constexpr int kPanelAirLines = 2;

enum PanelMode : int { PanelCurrentValues = 0, PanelLastRecord = 1 };

// Frames of the picture strips.
enum ChamberFrame : int { ChamberFrameIdle = 0, ChamberFrameOpen = 1, ChamberFrameClosed = 2, ChamberFrameSelected = 3 };

// Bits of the row mask.
inline constexpr int kRowMaskBits = 128;
constexpr int chamberRowBit(int chamber, int column) { return kChamberColumns * chamber + column; }
constexpr int slotRowBit(int slot) { return 56 + slot; }
constexpr int categoryRowBit(int category) { return 79 + category; }
constexpr int liveCauseBit(int category) { return 91 + category; }
using RowMask = std::bitset<kRowMaskBits>;

// The settings of the panel.
inline constexpr std::string_view kPanelSection = "Mnemo";
inline constexpr int kPanelLists = 3;  // values, status, alarm causes: "MnemoList1" to "MnemoList3"

// One row of the values list; texts in UTF-8.
struct PanelValueRow {
    int bit = -1;  // the row mask bit of the row; -1 for "Time"
    std::string description, value, units;
};

// One row of the status or the alarm-cause list; texts in UTF-8.
struct PanelPairRow {
    std::string parameter, value;
};

// What the pictures, lamps and buttons show.
struct PanelPicture {
    std::array<int, kChambers> chamberFrame{};  // ChamberFrame
    std::array<bool, kPanelLamps> lampOn{};
    std::array<int, kPanelAirLines> airLineFrame{};  // the chamber state 0..2 of the air in the line
    std::array<bool, kPanelButtons> buttonEnabled{};
    std::array<std::string, 3> buttonLabel;  // labels 5500 to 5502
    bool operator==(const PanelPicture&) const = default;
};

// The analyzer's text from its gaInfo ("M,..." "E,..."), its presence reports and the junction
// report: the status list's "GA Status" value.
std::string analyzerStatusText(const DeviceStatus& status);

class CPanelModel {
public:
    // settings may be null: nothing is read or written.
    CPanelModel(CProjectDoc& doc, Settings* settings);

    // Reads "Mode", "DiagMode" and the column widths; creation then clears the masks and runs
    // RebuildRows(true, false) and Update(0), as the window does.
    void LoadSettings();
    // Writes "Mode" and the column widths where they differ from the file ("DiagMode" is only read).
    void SaveSettings() const;

    // ---- commands ----
    // Carries out a panel command (CmdCurrentValues, CmdLastRecord, CmdDiagnosticMode); false when it
    // is not one. Whether it may be given is the command table's rule.
    bool Run(int id);
    // Mode 0 or 1, then the rows rebuilt and the update run (what the mode commands do).
    void SetMode(int mode);

    // Rebuilds the lists' rows from the masks; keepValueRows leaves the values list alone.
    void RebuildRows(bool refreshAfter, bool keepValueRows);
    // The document changed: hint 1 is ignored, any other hint recomputes everything.
    void Update(int hint);

    // ---- what the window shows ----
    int mode() const { return mode_; }
    int diagnostic() const { return diagnostic_; }
    const RowMask& rowMask() const { return rowMask_; }
    const std::vector<PanelValueRow>& values() const { return values_; }
    const std::vector<PanelPairRow>& statusRows() const { return status_; }
    const std::vector<PanelPairRow>& alarmRows() const { return alarms_; }
    bool alarmsVisible() const { return alarmsVisible_; }
    // Label 5503: "Current values" or "Last downloaded record".
    const std::string& valuesCaption() const { return caption_; }
    const PanelPicture& picture() const { return picture_; }
    // Grows whenever the values list's rows or texts were rewritten, so a window repaints the
    // list only then (a status line in last-record mode leaves it alone).
    std::uint64_t valuesRevision() const { return valuesRevision_; }

    // Column widths of list 0..2, column 0..2: stored, set since, or the default.
    int columnWidth(int list, int column) const;
    void setColumnWidth(int list, int column, int width);
    // The settings held a width for the column or setColumnWidth gave it one: the user's, kept as
    // it is; any other column fits its texts, as wide as its default at least.
    bool widthSet(int list, int column) const;
    static int columnCount(int list) { return list == 0 ? 3 : 2; }

    CProjectDoc& document() { return doc_; }

private:
    bool pumpOn() const;
    void computeMasks(bool recordMode, DataRecord* record, RowMask& slotValid);
    void setCategoryBits(const DataRecord& record, int base, const DeviceStatus* status);
    void computePicture();
    void writeValues(const DataRecord& record, const RowMask& slotValid);
    void writeStatus();
    void writeAlarmValues();

    CProjectDoc& doc_;
    Settings* settings_;
    int mode_ = PanelCurrentValues;
    int diagnostic_ = 0;
    RowMask rowMask_;
    std::vector<PanelValueRow> values_;
    std::vector<PanelPairRow> status_;
    std::vector<PanelPairRow> alarms_;
    bool alarmsVisible_ = false;
    std::string caption_;
    PanelPicture picture_;
    int valuesMode_ = -1;  // the mode the value rows were built for
    std::uint64_t valuesRevision_ = 0;
    std::array<std::array<int, 3>, kPanelLists> widths_{{{170, 120, 110}, {100, 200, 0}, {100, 200, 0}}};
    std::array<std::array<bool, 3>, kPanelLists> widthSet_{};
};

}  // namespace vrx
