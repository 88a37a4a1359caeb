#pragma once
// Decoding of the instrument's data lines: a time stamp followed by keyed fields (chamber values,
// device flags, presence reports, mode, input slots, chamber timer, analyzer text).
#include <string_view>

#include "records/records.h"

namespace vrx {

class CProjectDoc;

// Decodes one line into target (which is never cleared first). Without status the line is a
// downloaded record and must end at a carriage return right after its last field; with status it
// is a live status line that must be used up completely, and the flags pass the confirmation
// counts of status->flagRun. A NUL ends the text as it ends a C string. Returns nonzero when the
// line is accepted; text is left at the position after the last field read. A rejected line may
// leave the fields before the fault stored.
int decodeLine(const CProjectDoc& doc, DataRecord& target, std::string_view& text, DeviceStatus* status);

// Keyword tables of the data lines, in matching order (the first entry that is a prefix of the
// field text wins). Index results are positions in these tables; -1 when nothing matches.
int chamberValueKeyword(std::string_view field);  // index of "CO2c2" ... "EX"
int chamberValuePosition(int keywordIndex);       // cell position of that keyword
int flagKeywordIndex(std::string_view field);     // FlagKeyword
int chamberStateKeyword(std::string_view field);  // ChamberState
int deviceModeKeyword(std::string_view field);    // DeviceMode

}  // namespace vrx
