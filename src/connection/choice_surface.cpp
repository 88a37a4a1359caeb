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
    while (!engine.finished()) {
        if (questionWaits(engine)) {
            Question(engine);
            if (engine.finished()) break;
        }
        clock_.SleepMs(tickMs_);
        engine.Tick();
        if (!engine.finished()) Shown(engine);
    }
}

}  // namespace vrx
