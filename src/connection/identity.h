#pragma once
// Taking an identified instrument into the document's connection state.
#include "commands/command_identification.h"
#include "project/document.h"

namespace vrx {

// The controller's identification text and version (the RTH unit's too when one is fitted), and
// online: the document as the polling loop's identification leaves it for a VRX-30C.
void ApplyIdentity(CProjectDoc& doc, const InstrumentIdentity& identity);

}  // namespace vrx
