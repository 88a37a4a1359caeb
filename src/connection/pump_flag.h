#pragma once
// Whether a record (or the current values) says the pump runs.
#include <cstdint>

#include "records/record_cells.h"
#include "records/records.h"

namespace vrx {

// The PUMP flag of a record or of the current values.
inline bool PumpRunning(const DataRecord& r) {
    const std::int32_t* flag = flagAddress(r, FlagPump);
    return flag != nullptr && *flag != 0;
}

}  // namespace vrx
