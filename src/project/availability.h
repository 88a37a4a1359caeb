#pragma once
// Which input slots and chamber columns a project shows and has, and which cells hold data;
// asked by the control panel, the data table and the exports.
#include "records/records.h"
#include "records/reference_lookup.h"

namespace vrx {

class CProjectDoc;

// record may be null (no record at hand). live: the instrument's status when the question is about
// its live values; null when it is about a stored record.
bool slotShown(const ProjectParams& params, const DataRecord* record, int slot, const DeviceStatus* live);
bool slotAvailable(const DataRecord* record, int slot, const DeviceStatus* live);
// refs: the chambers the project's chamber types name (null: none is found). secondChannel: the
// analyzer's second CO2 channel is to be shown.
bool columnAvailable(const ProjectParams& params, const ReferenceLookup* refs, int chamber, int column,
                     bool secondChannel);
bool cellHasData(const DataRecord& record, int chamber, int column);
// Index of the last of the first `count` chambers whose chamber type is set; -1 when none is.
int lastUsedChamber(const ProjectParams& params, int count);

// The same questions about the document's project, references and status (live: its status).
bool slotShown(const CProjectDoc& doc, const DataRecord* record, int slot, bool live);
bool slotAvailable(const CProjectDoc& doc, const DataRecord* record, int slot, bool live);
bool columnAvailable(const CProjectDoc& doc, int chamber, int column, bool secondChannel);
bool cellHasData(const CProjectDoc& doc, const DataRecord& record, int chamber, int column);
int lastUsedChamber(const CProjectDoc& doc, int count);

}  // namespace vrx
