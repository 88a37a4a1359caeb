#pragma once
// The input slots whose role the rules of decoding, validity and availability name, and the
// stored value of a device flag as those rules read it.
#include "records/record_cells.h"
#include "records/records.h"

namespace vrx {

// The input slots by role (index into DataRecord::slot and ProjectParams::slotId).
enum SlotRole : int {
    kFirstUserSlot = 0,         // S1 .. S8, the user's analogue inputs
    kLastUserSlot = kUserInputs - 1,
    kRadiationSlot = 8,         // S9, RTH radiation
    kAirTemperatureSlot = 9,    // S10, RTH air temperature
    kHumiditySlot = 10,         // S11, RTH relative humidity
    kSoilSlot = 11,             // S12, the soil sensor
    kSoilChannelSlot = 12,      // S13
    kCalibratedSlot = 13,       // S14, calibrated on the PC, never shown
    kLastSoilSlot = 14,         // S15, the soil sensor's last channel
    kAnalyzerSlot = 15,         // S16, first channel of the instrument's controller
    kControllerShtSlot = 16,    // S17
    kShtSlot = 17,              // S18
    kFlowMeterSlot = 18,        // S19
    kAnalyzerFlowSlot = 19,     // S20
    kLastControllerSlot = 20,   // S21
    kRthDerivedSlot = 21,       // S22 and S23 follow the RTH air temperature and humidity
    kLastRthDerivedSlot = 22,
};
static_assert(kLastRthDerivedSlot == kSlots - 1);

// Slot ranges as the rules name them.
constexpr bool isUserSlot(int slot) { return slot >= kFirstUserSlot && slot <= kLastUserSlot; }
constexpr bool isSoilSlot(int slot) { return slot >= kSoilSlot && slot <= kLastSoilSlot; }
constexpr bool isRthSlot(int slot) { return slot >= kRadiationSlot && slot <= kLastSoilSlot; }
constexpr bool isControllerSlot(int slot) { return slot >= kAnalyzerSlot && slot <= kLastControllerSlot; }
constexpr bool isRthDerivedSlot(int slot) { return slot >= kRthDerivedSlot && slot <= kLastRthDerivedSlot; }

// The record's stored value of a device flag (FlagKeyword); 0 for the flags a record does not keep.
inline int flagValue(const DataRecord& r, int flag) {
    const std::int32_t* stored = flagAddress(r, flag);
    return stored ? *stored : 0;
}
inline bool flagSet(const DataRecord& r, int flag) { return flagValue(r, flag) != 0; }

}  // namespace vrx
