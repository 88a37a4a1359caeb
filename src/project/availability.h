#pragma once
// Which input slots and chamber columns a project shows and has, and which cells hold data;
// asked by the control panel, the data table and the exports.
#include "records/records.h"

namespace vrx {

class CProjectDoc;

// record may be null (no record at hand); live: the question is about the instrument's live values.
bool slotShown(const CProjectDoc& doc, const DataRecord* record, int slot, bool live);
bool slotAvailable(const CProjectDoc& doc, const DataRecord* record, int slot, bool live);
// secondChannel: the analyzer's second CO2 channel is to be shown.
bool columnAvailable(const CProjectDoc& doc, int chamber, int column, bool secondChannel);
bool cellHasData(const CProjectDoc& doc, const DataRecord& record, int chamber, int column);
// Index of the last of the first `count` chambers whose chamber type is set; -1 when none is.
int lastUsedChamber(const CProjectDoc& doc, int count);

}  // namespace vrx
