#pragma once
// The states of the polling loop, kept in the document's pollState. The synchronization uses
// Synchronize, SyncChambers and SyncSensors as its phases and the two download states as its
// records mode.
#include <cstdint>

namespace vrx {

enum PollState : std::int32_t {
    Idle = 0,
    Identify = 1,
    Synchronize = 2,
    SyncChambers = 3,
    SyncSensors = 4,
    DownloadManual = 5,
    DownloadAuto = 6,
    ReadRecordTime = 7,
    ApplyMode = 8,
    SyncTime = 9,
};

// A request while the last line from the instrument is this old (or older) begins with a link
// search; an instrument whose last line is younger is answering.
inline constexpr long kStaleLineSeconds = 10;
// The instrument's next record is due when it is this close.
inline constexpr long kDueSeconds = 2;

}  // namespace vrx
