#pragma once
// Waiting without freezing the window. The polling tick and the synchronization block on the
// instrument for up to seconds per exchange; these waits run a local event loop instead, so the
// window repaints, resizes and shows progress meanwhile. Re-entry is kept out by the core's busy
// flag (ticks do nothing, the instrument's commands are disabled) and by the dialogs' own guards.
#include "platform/clock.h"

namespace vrx::ui {

// The system clock whose sleeps run the event loop.
class EventLoopClock final : public Clock {
public:
    std::time_t Now() override { return system_.Now(); }
    LocalTime Local() override { return system_.Local(); }
    std::uint64_t TickMs() override { return system_.TickMs(); }
    void SleepMs(unsigned ms) override;

private:
    SystemClock system_;
};

// Runs the event loop until `fd` is readable or `timeoutMs` passed (-1: until readable).
void WaitReadableInEventLoop(int fd, int timeoutMs);

}  // namespace vrx::ui
