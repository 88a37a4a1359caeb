/*
 * Drives a synchronization engine from Open to finished without a window. Each turn of the loop
 * checks the stop flag first, then has Question settle a waiting answer with one button press or a
 * cancel, then ticks the engine. The preference given at construction decides the button.
 */
#include "connection/preference_surface.h"

namespace vrx {

std::optional<SyncPreference> ParseSyncPreference(const std::string& word) {
    if (word == "pc") return SyncPreference::PC;
    if (word == "instrument") return SyncPreference::Instrument;
    if (word == "ask") return SyncPreference::Ask;
    return std::nullopt;
}

void PreferenceSurface::Run(CSyncEngine& engine) {
    engine.Open();
    const bool records = engine.recordsMode();
    while (!engine.finished()) {
        if (stop_ != nullptr && *stop_) {
            engine.Cancel();
            break;
        }
        const bool waits = engine.answer == AnswerSpecific || engine.answer == AnswerGeneral;
        if (waits) {
            Question(engine);
            if (engine.finished()) break;
        }
        // A turn that put a question sleeps even in records mode, so an asker whose button is not
        // on offer is asked again only after a tick.
        if (!records || waits) clock_.SleepMs(kSyncTickMs);
        engine.Tick();
    }
}

void PreferenceSurface::Question(CSyncEngine& engine) {
    const bool* shown = engine.view().buttonShown;
    if (preference_ == SyncPreference::Ask) {
        const std::optional<SyncButton> pressed = ask_ ? ask_(engine) : std::nullopt;
        // A missing asker counts as no answer and cancels.
        if (!pressed) engine.Cancel();
        else if (shown[*pressed]) engine.Press(*pressed);
        return;  // a button not on offer: the question is put again
    }
    const bool pc = preference_ == SyncPreference::PC;
    const SyncButton all = pc ? ButtonPCAll : ButtonInstrumentAll;
    const SyncButton one = pc ? ButtonPC : ButtonInstrument;
    if (shown[all]) engine.Press(all);
    else if (shown[one]) engine.Press(one);
    else engine.Cancel();
}

}  // namespace vrx
