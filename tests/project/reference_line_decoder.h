#pragma once
// The data-line decoder as it was before its number scanning and keyword matching were made
// faster, kept unchanged so that tests can check the fast one against it line by line.
#include <string_view>

#include "records/records.h"

namespace vrx {

class CProjectDoc;

namespace reference {

// Same contract as vrx::decodeLine.
int decodeLine(const CProjectDoc& doc, DataRecord& target, std::string_view& text, DeviceStatus* status);

}  // namespace reference
}  // namespace vrx
