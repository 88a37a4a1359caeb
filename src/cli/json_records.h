#pragma once
// One JSON form for the shared records and their keywords, so that a sensor mode or a chamber kind has
// the same name in every command that prints JSON (sensors list, chambers list, probe, project show).
// Texts are the records' 8-bit fields converted to UTF-8.
#include <nlohmann/json.hpp>
#include <string>

#include "records/records.h"

namespace vrx::cli {

using Json = nlohmann::ordered_json;

// The keyword of an enumerated value as the instrument's lines spell it; the number when out of range.
std::string sensorModeName(std::int32_t mode);      // STD, COMP, AVG
std::string chamberKindName(std::int32_t kind);     // STD, AVG, DRK
std::string operatingModeName(std::int32_t mode);   // INIT, MANUAL, START, STOP
std::string chamberStateName(std::int32_t state);   // OFF, OPEN, CLOSE

std::string recordTimeText(const RecordTime& t);  // "2026-12-18 20:30:00"; "" for no time

Json sensorJson(const SensorDef& s);
Json chamberJson(const ChamberDef& c);
// The parameters of a project: interval, exact time, configuration time, chambers and slots.
Json paramsJson(const ProjectParams& p);

// One record as one line of JSON (no newline) appended to `out`: time, chambers (cells of value,
// decimals, invalid), slots and flags. Written directly, since a project can hold many records.
void appendRecordJson(const DataRecord& r, std::string& out);

}  // namespace vrx::cli
