/*
 * Runs the connection's polling loop on a Clock instead of a window timer. RunUntil calls Tick,
 * tests the caller's condition and the limits, then lets Wait fill the rest of the period in short
 * slices. Watch builds on both: it connects, polls until the connection ends, disconnects, waits
 * and connects again. Its time limit covers all rounds together, while the stop flag is looked at
 * between ticks and slices.
 */
#include "connection/headless_driver.h"

#include <algorithm>

namespace vrx {
namespace {
// Bounds each sleep, so a stop request or a vanished device is noticed during a long wait and not
// just at its end.
constexpr std::uint64_t kWaitSliceMs = 100;
}

bool SettledOnline(const CProjectDoc& doc) {
    const ConnectionState& c = doc.connection();
    return c.online && c.synchronized && !c.connecting && c.pollState == PollState::Idle;
}

bool HeadlessDriver::Wait(std::uint64_t ms) {
    const std::uint64_t end = clock_.TickMs() + ms;
    for (std::uint64_t now = clock_.TickMs(); now < end; now = clock_.TickMs()) {
        if (stopped()) return false;
        clock_.SleepMs(unsigned(std::min(kWaitSliceMs, end - now)));
        connection_.WatchDevice();
    }
    return !stopped();
}

DriveEnd HeadlessDriver::RunUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
    const std::uint64_t start = clock_.TickMs();
    for (;;) {
        if (stopped()) return DriveEnd::Stopped;
        if (!connection_.portOpen()) return DriveEnd::Disconnected;
        const std::uint64_t tickStart = clock_.TickMs();
        connection_.Tick();
        if (done()) return DriveEnd::Done;
        // Tick itself may have closed the port. The condition is tested before this, so a tick
        // that both fulfils it and closes the port counts as Done.
        if (!connection_.portOpen()) return DriveEnd::Disconnected;
        // Tested after the tick, so even a limit of 0 gives one tick when the port is open and no
        // stop is set.
        if (clock_.TickMs() - start >= limitMs) return DriveEnd::TimedOut;
        // A timer fires a period after the last time it fired; a long tick is followed at once.
        const std::uint64_t spent = clock_.TickMs() - tickStart;
        // A period of 1000 ms with 300 ms spent in the tick leaves a wait of 700 ms; at 1000 ms or
        // more there is none.
        const std::uint64_t period = connection_.TimerPeriodMs();
        if (spent < period && !Wait(period - spent)) return DriveEnd::Stopped;
    }
}

DriveEnd Watch(CConnection& connection, HeadlessDriver& driver, const WatchHooks& hooks, std::uint64_t reconnectPauseMs,
               std::uint64_t limitMs) {
    CProjectDoc& doc = connection.document();
    Clock& clock = connection.seams().clock;
    const std::uint64_t start = clock.TickMs();
    // Stops at 0 once the limit has passed, since the unsigned difference would otherwise wrap to
    // a huge wait.
    auto left = [&] {
        const std::uint64_t spent = clock.TickMs() - start;
        return spent < limitMs ? limitMs - spent : 0;
    };
    connection.setAutoDownload(true);
    std::size_t count = doc.records.size();
    for (;;) {
        connection.ConnectDevice();
        if (connection.portOpen()) {
            // The condition never holds, so this returns just for a closed port, a stop or the
            // time limit. The checks below find out which, so the result is not used.
            driver.RunUntil(
                [&] {
                    if (doc.records.size() != count) {
                        if (hooks.onRecords) hooks.onRecords();
                        count = doc.records.size();
                    }
                    return false;
                },
                left());
        }
        if (driver.stopped()) return DriveEnd::Stopped;
        if (left() == 0) return DriveEnd::TimedOut;
        const bool gone = connection.deviceLost();
        connection.DisconnectDevice(false);
        if (hooks.onLost) hooks.onLost();
        if (gone && hooks.deviceBack) {
            while (!hooks.deviceBack()) {
                if (!driver.Wait(std::min(kDeviceBackPollMs, left()))) return DriveEnd::Stopped;
                if (left() == 0) return DriveEnd::TimedOut;
            }
            if (!driver.Wait(std::min(kDeviceSettleMs, left()))) return DriveEnd::Stopped;
            if (left() == 0) return DriveEnd::TimedOut;
            continue;
        }
        if (!driver.Wait(std::min(reconnectPauseMs, left()))) return DriveEnd::Stopped;
        if (left() == 0) return DriveEnd::TimedOut;
    }
}

}  // namespace vrx
