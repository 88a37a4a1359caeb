#pragma once
// The surface that shows the synchronization's question and presses its buttons: the Qt dialog,
// the headless programs (headless_surface.h) and the tests implement it.
#include <csignal>

#include "connection/sync_engine.h"
#include "platform/clock.h"

namespace vrx {

class ChoiceSurface {
public:
    virtual ~ChoiceSurface() = default;
    // Runs the engine modally: Open(), then one Tick() per 300 ms until finished(), showing what the
    // engine shows and pressing its buttons (at once or on a later tick).
    virtual void Run(CSyncEngine& engine) = 0;
};

inline constexpr unsigned kSyncTickMs = 300;

// A surface without a window: the ticks are waits on the clock (so a fake clock runs the whole
// synchronization in no time), and a question is put to Question() until it is answered.
class TickingSurface : public ChoiceSurface {
public:
    // stop: set from a signal handler; the dialog is then cancelled before its next tick (in records
    // mode the records already stored stay). May be null.
    explicit TickingSurface(Clock& clock, unsigned tickMs = kSyncTickMs,
                            const volatile std::sig_atomic_t* stop = nullptr)
        : clock_(clock), tickMs_(tickMs), stop_(stop) {}
    void Run(CSyncEngine& engine) override;

protected:
    // After the opening and after every tick (a surface may Cancel here).
    virtual void Shown(CSyncEngine&) {}
    // A question waits: press one of the shown buttons, Cancel, or leave it for a later tick.
    virtual void Question(CSyncEngine& engine) = 0;

    // In records mode a record line follows the last one at once: with this set the ticks do not
    // wait there (unless a question does), so a download runs at the pace of the line.
    bool recordsAtLinePace_ = false;

private:
    Clock& clock_;
    unsigned tickMs_;
    const volatile std::sig_atomic_t* stop_;
};

}  // namespace vrx
