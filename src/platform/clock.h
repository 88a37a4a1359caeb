#pragma once
// The one place the system reads time or waits. The transport's pauses and receive time-outs go
// through it, so unit tests run with a fake clock in microseconds.
#include <atomic>
#include <cstdint>
#include <ctime>

namespace vrx {

struct LocalTime {  // broken-down local wall-clock time
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::time_t Now() = 0;           // seconds since 1970
    virtual LocalTime Local() = 0;           // local wall-clock time, now
    virtual std::uint64_t TickMs() = 0;      // monotonic milliseconds
    virtual void SleepMs(unsigned ms) = 0;
};

class SystemClock final : public Clock {
public:
    std::time_t Now() override;
    LocalTime Local() override;
    std::uint64_t TickMs() override;
    void SleepMs(unsigned ms) override;
};

// Time stands still until a test moves it; SleepMs moves it, so waits cost nothing but are measured.
// A test may move it while the program's link thread sleeps on it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::time_t start = 1767225600 /* 2026-01-01 00:00:00 UTC */) : epochMs_(std::int64_t(start) * 1000) {}
    std::time_t Now() override { return std::time_t(epochMs_.load() / 1000); }
    LocalTime Local() override;
    std::uint64_t TickMs() override { return tickMs_.load(); }
    void SleepMs(unsigned ms) override { Advance(ms); }
    void Advance(std::uint64_t ms) {
        tickMs_ += ms;
        epochMs_ += std::int64_t(ms);
    }
    void SetNow(std::time_t t) { epochMs_ = std::int64_t(t) * 1000; }
    std::uint64_t slept() const { return tickMs_.load(); }

private:
    std::atomic<std::uint64_t> tickMs_{0};
    std::atomic<std::int64_t> epochMs_;
};

// Process-wide clock: the system clock unless a test installs another one.
Clock& clock();
void setClock(Clock* c);  // nullptr restores the system clock

}  // namespace vrx
