#pragma once
// Small pieces the connection's sources share: the re-entry flag held for a scope, and whether the
// current values say the pump runs.
#include <cstdint>

#include "records/record_cells.h"
#include "records/records.h"

namespace vrx {

// Sets a re-entry flag (busy) and restores what it was however the scope is left.
class FlagScope {
public:
    explicit FlagScope(int& flag) : flag_(flag), previous_(flag) { flag_ = 1; }
    ~FlagScope() { flag_ = previous_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    int& flag_;
    int previous_;
};

// The PUMP flag of a record or of the current values.
inline bool PumpRunning(const DataRecord& r) {
    const std::int32_t* flag = flagAddress(r, FlagPump);
    return flag != nullptr && *flag != 0;
}

}  // namespace vrx
