#pragma once
// The input slots whose role the rules of decoding, validity and availability name, and the
// stored value of a device flag as those rules read it.
#include "records/record_cells.h"
#include "records/records.h"

namespace vrx {

inline constexpr int kRadiationSlot = 8;       // S9, RTH radiation
inline constexpr int kAirTemperatureSlot = 9;  // S10, RTH air temperature
inline constexpr int kHumiditySlot = 10;       // S11, RTH relative humidity
inline constexpr int kSoilSlot = 11;           // S12, the soil sensor
inline constexpr int kSoilChannelSlot = 12;    // S13
inline constexpr int kCalibratedSlot = 13;     // S14, calibrated on the PC, never shown
inline constexpr int kAnalyzerSlot = 15;       // S16, first channel of the instrument's controller
inline constexpr int kShtSlot = 17;            // S18
inline constexpr int kFlowMeterSlot = 18;      // S19
inline constexpr int kAnalyzerFlowSlot = 19;   // S20

// The record's stored value of a device flag (FlagKeyword); 0 for the flags a record does not keep.
inline int flagValue(const DataRecord& r, int flag) {
    const std::int32_t* stored = flagAddress(r, flag);
    return stored ? *stored : 0;
}
inline bool flagSet(const DataRecord& r, int flag) { return flagValue(r, flag) != 0; }

}  // namespace vrx
