#pragma once
// Validity of a record's values: the fault rule and confirmation threshold of each device flag,
// the alarm categories, and the evaluation that sets every cell's display precision and validity
// from the flags, the sensors database and the chambers' flow limits.
#include <string>

#include "records/records.h"
#include "records/reference_lookup.h"

namespace vrx {

class CProjectDoc;

// Whether the reported value v of device flag `flag` (FlagKeyword) stands for a fault, given the
// flags already in the record and, for status lines, the presence reports of status.
bool faultRule(const DataRecord& r, int flag, int v, const DeviceStatus* status);
// Consecutive faulty status lines after which a fault of that flag is accepted.
int confirmationThreshold(int flag);
// The record's stored value of the flag is a fault and, with status, its count reached the threshold.
bool flagConfirmed(const DataRecord& r, int flag, const DeviceStatus* status);

bool alarmActive(const DataRecord& r, int category, const DeviceStatus* status);
// The state text of alarm category 0..11 ("On", "Alarm", "Battery Low", ...), possibly empty.
std::string alarmText(const DataRecord& r, int category);

// Sets decimals and validity of the input slots and chamber cells from the project's slot IDs and
// chamber types and their definitions in refs (null: none is found).
void evaluateRecord(const ProjectParams& params, const ReferenceLookup* refs, DataRecord& r);
// The same with the document's parameters and references.
void evaluateRecord(const CProjectDoc& doc, DataRecord& r);

}  // namespace vrx
