/*
 * Hands out one process-wide clock through a pointer that starts at the built-in system clock;
 * setClock stores the caller's pointer without owning it, so an installed clock must outlive its
 * use.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace vrx {
namespace {

LocalTime toLocal(std::time_t t, int ms) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so tm_year 126 with tm_mon 0 becomes 2026,
    // month 1.
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
}

SystemClock systemClock;
Clock* current = &systemClock;

}  // namespace

std::time_t SystemClock::Now() { return std::time(nullptr); }

LocalTime SystemClock::Local() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Both parts come from one reading, so they agree: 1500 ms gives second 1 and millisecond 500.
    return toLocal(std::time_t(ms / 1000), int(ms % 1000));
}

std::uint64_t SystemClock::TickMs() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

void SystemClock::SleepMs(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

LocalTime FakeClock::Local() {
    const std::int64_t ms = epochMs_.load();
    return toLocal(std::time_t(ms / 1000), int(ms % 1000));
}

Clock& clock() { return *current; }
void setClock(Clock* c) { current = c ? c : &systemClock; }

}  // namespace vrx
