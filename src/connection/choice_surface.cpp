/*
 * Drives the synchronization engine from its opening to its end on a clock instead of a window,
 * putting a waiting question to the derived surface before the next tick.
 */
#include "connection/choice_surface.h"

namespace vrx {

namespace {
bool questionWaits(const CSyncEngine& engine) {
    return engine.answer == AnswerSpecific || engine.answer == AnswerGeneral;
}
}  // namespace

void TickingSurface::Run(CSyncEngine& engine) {
    engine.Open();
    Shown(engine);
    const bool atLinePace = recordsAtLinePace_ && engine.recordsMode();
    while (!engine.finished()) {
        if (stop_ != nullptr && *stop_) {
            engine.Cancel();
            break;
        }
        const bool waits = questionWaits(engine);
        if (waits) {
            Question(engine);
            // The answer may have ended the run, and then no further tick may follow.
            if (engine.finished()) break;
        }
        if (!atLinePace || waits) clock_.SleepMs(tickMs_);
        engine.Tick();
        if (!engine.finished()) Shown(engine);
    }
}

}  // namespace vrx
