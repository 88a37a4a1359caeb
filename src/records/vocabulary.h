#pragma once
// The words of the system, one list each: the keywords the instrument's lines, the command set and
// the databases use, in the order of their program values, and the names a person is shown for
// them. Everything that reads or writes such a word takes it from here (the simulator keeps its own
// lists on purpose, as an independent check of these).
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "records/records.h"

namespace vrx {

// Device-flag keywords in FlagKeyword order; also the presence-report keywords of status lines.
inline constexpr std::array<std::string_view, kFlagKeywords> kFlagKeywordTexts = {
    "RTH-LW", "RTH-FAN", "RTH-MFAN", "RTH-SHT", "RTH-HSHT", "RTH-SMTE", "RTH", "FM-AL", "T-AL", "FM", "GA-AL",
    "GA",     "SHT",     "HSHT",     "JR",      "PUMP",     "BL",       "BF",  "SGA-W", "SLOW", "FAST"};

// DeviceMode order: the data lines' "MODE;" field and the "mode" command.
inline constexpr std::array<std::string_view, 4> kOperatingModeKeywords = {"INIT", "MANUAL", "START", "STOP"};
// ChamberState order: the data lines' "CH;" field and the "chamber" command.
inline constexpr std::array<std::string_view, 3> kChamberStateKeywords = {"OFF", "OPEN", "CLOSE"};
// ChamberKind order: chambers.xcfg's "Type" and the chamber definition lines.
inline constexpr std::array<std::string_view, 3> kChamberKindKeywords = {"STD", "AVG", "DRK"};
inline constexpr std::array<std::string_view, 3> kChamberKindNames = {"Normal", "Average", "Dark"};
// SensorMode order: the sensors' exchange text and the sensor definition lines.
inline constexpr std::array<std::string_view, 3> kSensorModeKeywords = {"STD", "COMP", "AVG"};
// What a person is shown for a sensor mode: an averaging sensor measures as a normal one does.
inline constexpr std::array<std::string_view, 3> kSensorModeNames = {"Normal", "Zeroing", "Normal"};

// Power devices by their program value, and their keywords in the "power" command.
enum PowerDevice : int {
    PowerSlow, PowerFast, PowerFm, PowerJr, PowerGprs, PowerGa, PowerPump, PowerRth, PowerFan, PowerSmte,
    PowerHsht, PowerZero, PowerJHsht
};
inline constexpr std::array<std::string_view, 13> kPowerDeviceKeywords = {
    "SLOW", "FAST", "FM", "JR", "GPRS", "GA", "PUMP", "RTH", "FAN", "SMTE", "HSHT", "ZERO", "J-HSHT"};

// The chamber-value keywords of the data lines in matching order, and the cell position
// (ChamberValues::cell) each one fills.
inline constexpr std::array<std::string_view, 16> kChamberValueKeywords = {
    "CO2c2", "CO2o2", "CO2o", "CO2c", "AF", "H", "TRSP", "TR", "VCD", "SC", "DRSP", "RSP", "PRSP", "BPHS", "RA", "EX"};
inline constexpr std::array<CellPosition, 16> kChamberValueCells = {
    CellCo2Lc2,          CellCo2Ref2,         CellCo2Ref,         CellCo2Lc,          CellAirFlow,
    CellAbsHumidity,     CellTotalRespiration, CellTranspiration, CellVcd,            CellStomatalConductance,
    CellDarkRespiration, CellDarkRespiration, CellPhotoRespiration, CellRealAssimilation, CellRealAssimilation,
    CellCo2Exchange};
inline constexpr int kPhotoRespirationKeyword = 12;  // "PRSP"
inline constexpr std::string_view kTimerKeyword = "CH";
inline constexpr std::string_view kAnalyzerTextKeyword = "GA";

// Index of the entry equal to text; -1 when there is none.
constexpr int keywordIndex(std::span<const std::string_view> table, std::string_view text) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == text) return int(i);
    }
    return -1;
}

// The data lines' rule: the first entry that is a prefix of the field text; -1 when none is. The
// tables are ordered so that no entry is a prefix of a later one.
constexpr int prefixKeywordIndex(std::span<const std::string_view> table, std::string_view field) {
    if (field.empty()) return -1;  // no entry is empty
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].front() == field.front() && field.starts_with(table[i])) return int(i);
    }
    return -1;
}

// The entry for a program value; fallback's entry for a value outside the table.
constexpr std::string_view keywordOrFirst(std::span<const std::string_view> table, int value, int fallback = 0) {
    return value >= 0 && std::size_t(value) < table.size() ? table[std::size_t(value)] : table[std::size_t(fallback)];
}

}  // namespace vrx
