#pragma once
// The polling loop without a window: ticks at the period the loop asks for, on a clock, as the
// desktop program's timer does. vrxtool's download and the long tests run the loop through it.
#include <csignal>
#include <cstdint>
#include <functional>

#include "connection/connection.h"
#include "platform/clock.h"

namespace vrx {

enum class DriveEnd { Done, Disconnected, Stopped, TimedOut };

class HeadlessDriver {
public:
    // stop: set from a signal handler to end the run between two ticks (may be null).
    HeadlessDriver(CConnection& connection, Clock& clock, const volatile std::sig_atomic_t* stop = nullptr)
        : connection_(connection), clock_(clock), stop_(stop) {}

    // Ticks until `done` holds after a tick (Done), the port is closed (Disconnected), the stop flag
    // is set (Stopped) or `limitMs` of the clock have passed (TimedOut).
    DriveEnd RunUntil(const std::function<bool()>& done, std::uint64_t limitMs);
    // Waits `ms` on the clock, in slices, giving up early when the stop flag is set. Between the
    // slices the device is asked whether it is still there (CConnection::WatchDevice).
    bool Wait(std::uint64_t ms);
    bool stopped() const { return stop_ != nullptr && *stop_ != 0; }

private:
    CConnection& connection_;
    Clock& clock_;
    const volatile std::sig_atomic_t* stop_;
};

// Connected, identified and synchronized, and no request waiting.
bool SettledOnline(const CProjectDoc& doc);

// Unattended collection: connects, and while connected lets the automatic download bring every
// record as it falls due; a lost connection is tried again after `reconnectPauseMs`. `onRecords` is
// called after every tick that added records, `onLost` when the connection ended (before the pause;
// CConnection::deviceLost() tells whether its device went away). A device that went away is waited
// for instead of the pause when `deviceBack` is given: it is asked every kDeviceBackPollMs whether
// the device is there again, and the connection is tried kDeviceSettleMs after it says so (the
// system gives a new device node its owner and mode a moment after it appears).
// Runs until the stop flag is set or `limitMs` of the clock have passed.
inline constexpr std::uint64_t kDeviceBackPollMs = 250;
inline constexpr std::uint64_t kDeviceSettleMs = 1000;
struct WatchHooks {
    std::function<void()> onRecords;
    std::function<void()> onLost;
    std::function<bool()> deviceBack;
};
DriveEnd Watch(CConnection& connection, HeadlessDriver& driver, const WatchHooks& hooks, std::uint64_t reconnectPauseMs,
               std::uint64_t limitMs);

}  // namespace vrx
