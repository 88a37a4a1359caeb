/*
 * Turns definitions and project parameters into Json values, but writes data records straight into
 * the caller's string without building Json objects. Fixed text fields are converted from code
 * page 1252 to UTF-8 on the way, and enumerated values become keywords.
 */
#include "cli/json_records.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "records/vocabulary.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "project/value_texts.h"

namespace vrx::cli {
namespace {

template <std::size_t N>
std::string keywordOf(const std::array<std::string_view, N>& keywords, std::int32_t value) {
    // A value outside the table is written as its number: with four keywords, 7 gives "7" and -1
    // gives "-1".
    return value >= 0 && std::size_t(value) < N ? std::string(keywords[std::size_t(value)]) : cformat("%d", value);
}

template <std::size_t N> std::string utf8(const char (&field)[N]) { return cp1252ToUtf8(fieldText(field)); }

// Shortest form that reads back to the same double; JSON has no NaN or infinity.
void appendNumber(double v, std::string& out) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    appendShortestNumber(v, out);
}

void appendInt(long long v, std::string& out) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters. to_chars writes no
    // terminating zero, so the end pointer sets the length.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

void appendCell(const DataValue& cell, std::string& out) {
    // A valid 1.5 with 2 decimals gives {"value":1.5,"decimals":2,"invalid":false}. A value that
    // is not finite becomes null, but its cell keeps all three keys.
    out += "{\"value\":";
    appendNumber(cell.value, out);
    out += ",\"decimals\":";
    appendInt(cell.decimals, out);
    out += cell.invalid != 0 ? ",\"invalid\":true}" : ",\"invalid\":false}";
}

}  // namespace

std::string sensorModeName(std::int32_t mode) { return keywordOf(kSensorModeKeywords, mode); }
std::string chamberKindName(std::int32_t kind) { return keywordOf(kChamberKindKeywords, kind); }
std::string operatingModeName(std::int32_t mode) { return keywordOf(kOperatingModeKeywords, mode); }
std::string chamberStateName(std::int32_t state) { return keywordOf(kChamberStateKeywords, state); }

std::string recordTimeText(const RecordTime& t) { return isoTimeText(t); }

Json sensorJson(const SensorDef& s) {
    return Json{{"id", utf8(s.id)},          {"type", utf8(s.type)},         {"units", utf8(s.units)},
                {"decimals", s.decimals},    {"mode", sensorModeName(s.mode)}, {"maxVolts", s.maxVolts},
                {"coef", s.coef},            {"minimum", s.minimum},         {"maximum", s.maximum},
                {"standard", s.standard},    {"description", utf8(s.description)}};
}

Json chamberJson(const ChamberDef& c) {
    return Json{{"name", utf8(c.name)},     {"description", utf8(c.description)}, {"kind", chamberKindName(c.kind)},
                {"square", c.square},       {"flowMin", c.flowMin},               {"flowMax", c.flowMax},
                {"tau", c.tau},             {"dfuRes", c.dfuRes},                 {"tOpen", c.tOpen},
                {"tClose", c.tClose}};
}

Json paramsJson(const ProjectParams& p) {
    Json chambers = Json::array();
    for (int c = 0; c < kChambers; ++c) {
        // Stored indexes count from 0, the output from 1: c = 0 is chamber 1, and an ltInput of 0
        // becomes "S1". An ltInput of kUserInputs or more means no input and gives null.
        chambers.push_back(Json{{"chamber", c + 1},
                                {"type", utf8(p.chamberType[c])},
                                {"note", utf8(p.chamberNote[c])},
                                {"cover", p.cover[c]},
                                {"ltInput", p.ltInput[c] < kUserInputs ? Json(cformat("S%d", p.ltInput[c] + 1)) : Json()}});
    }
    Json slots = Json::array();
    for (int k = 0; k < kSlots; ++k) {
        Json slot{{"slot", cformat("S%d", k + 1)}, {"id", utf8(p.slotId[k])}};
        // Notes exist for the first kUserInputs slots only; the others lack the key, and the test
        // keeps the index inside inputNote.
        if (k < kUserInputs) slot["note"] = utf8(p.inputNote[k]);
        slots.push_back(std::move(slot));
    }
    // A configTime with year 0 counts as unset and becomes null.
    return Json{{"interval", p.interval},
                {"exactTime", p.exactTime == 1},
                {"configTime", p.configTime.year ? Json(recordTimeText(p.configTime)) : Json()},
                {"chambers", std::move(chambers)},
                {"slots", std::move(slots)}};
}

// Appends without clearing out, so the caller can gather several records in one string and must
// put its own separators between them. Cells carry no names: a reader finds them by position, so
// the loop order is part of the format.
void appendRecordJson(const DataRecord& r, std::string& out) {
    out += "{\"time\":\"";
    out += recordTimeText(r.time);
    out += "\",\"chambers\":[";
    for (int c = 0; c < kChambers; ++c) {
        if (c) out += ',';
        out += '[';
        for (int i = 0; i < kChamberColumns; ++i) {
            if (i) out += ',';
            appendCell(r.chamber[c].cell[i], out);
        }
        out += ']';
    }
    out += "],\"slots\":[";
    for (int k = 0; k < kSlots; ++k) {
        if (k) out += ',';
        appendCell(r.slot[k], out);
    }
    out += "],\"flags\":[";
    for (int f = 0; f < kStoredFlags; ++f) {
        if (f) out += ',';
        appendInt(r.flag[f], out);
    }
    out += "]}";
}

}  // namespace vrx::cli
