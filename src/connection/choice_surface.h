#pragma once
// The surface that shows the synchronization's question and presses its buttons: the Qt dialog,
// vrxtool sync and the tests implement it.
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
    explicit TickingSurface(Clock& clock, unsigned tickMs = kSyncTickMs) : clock_(clock), tickMs_(tickMs) {}
    void Run(CSyncEngine& engine) override;

protected:
    // After the opening and after every tick (a surface may Cancel here).
    virtual void Shown(CSyncEngine&) {}
    // A question waits: press one of the shown buttons, Cancel, or leave it for a later tick.
    virtual void Question(CSyncEngine& engine) = 0;

private:
    Clock& clock_;
    unsigned tickMs_;
};

}  // namespace vrx
