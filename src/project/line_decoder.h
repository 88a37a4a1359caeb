#pragma once
// Decoding of the instrument's data lines: a time stamp followed by keyed fields (chamber values,
// device flags, presence reports, mode, input slots, chamber timer, analyzer text).
#include <string_view>

#include "records/records.h"
#include "records/reference_lookup.h"

namespace vrx {

class CProjectDoc;

// Decodes one line into target (which is never cleared first). params gives the ID of the slot
// calibrated on the PC, refs its sensor (null: nothing is found). Without status the line is a
// downloaded record and must end at a carriage return right after its last field; with status it
// is a live status line that must be used up completely, and the flags pass the confirmation
// counts of status->flagRun. A NUL ends the text as it ends a C string. A value beyond the range
// of a double ("1e999") rejects the line rather than being stored as infinity. Returns nonzero
// when the line is accepted; text is left at the position after the last field read. A rejected
// line may leave the fields before the fault stored.
int decodeLine(const ProjectParams& params, const ReferenceLookup* refs, DataRecord& target, std::string_view& text,
               DeviceStatus* status);
// The same with the document's parameters and references.
int decodeLine(const CProjectDoc& doc, DataRecord& target, std::string_view& text, DeviceStatus* status);

}  // namespace vrx
