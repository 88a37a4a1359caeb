/*
 * Answers synchronization questions for programs without a window. The ticking base class drives
 * the steps; Question hands the engine's current view to the asker and turns the reply into a
 * button press, a cancel or nothing. PreferenceAsker is the asker that decides by a fixed side,
 * and SurfaceFor packs one into a surface that owns it.
 */
#include "connection/headless_surface.h"

namespace vrx {

std::optional<SyncPreference> ParseSyncPreference(const std::string& word) {
    if (word == "pc") return SyncPreference::PC;
    if (word == "instrument") return SyncPreference::Instrument;
    if (word == "ask") return SyncPreference::Ask;
    return std::nullopt;
}

SyncReply PreferenceAsker::Answer(const SyncView& view) {
    const bool* shown = view.buttonShown;
    const SyncButton all = pc_ ? ButtonPCAll : ButtonInstrumentAll;
    const SyncButton one = pc_ ? ButtonPC : ButtonInstrument;
    // The button for all goes first, so one answer settles as many items as the question allows.
    if (shown[all]) return SyncReply::Pressed(all);
    if (shown[one]) return SyncReply::Pressed(one);
    return SyncReply::Cancelled();
}

HeadlessSurface::HeadlessSurface(Clock& clock, SyncAsker& asker, unsigned tickMs, const volatile std::sig_atomic_t* stop)
    : TickingSurface(clock, tickMs, stop), asker_(asker) {
    recordsAtLinePace_ = true;
}

// The base class stores a reference, so owned_ must be initialized before asker_ is bound to it;
// the order of the members in the class ensures this.
HeadlessSurface::HeadlessSurface(Clock& clock, std::unique_ptr<SyncAsker> asker, unsigned tickMs,
                                 const volatile std::sig_atomic_t* stop)
    : TickingSurface(clock, tickMs, stop), owned_(std::move(asker)), asker_(*owned_) {
    recordsAtLinePace_ = true;
}

void HeadlessSurface::Question(CSyncEngine& engine) {
    const SyncReply reply = asker_.Answer(engine.view());
    switch (reply.kind) {
    case SyncReply::Press:
        if (engine.view().buttonShown[reply.button]) engine.Press(reply.button);
        break;
    case SyncReply::Cancel: engine.Cancel(); break;
    case SyncReply::Later: break;
    }
}

std::unique_ptr<HeadlessSurface> SurfaceFor(Clock& clock, SyncPreference side) {
    return std::make_unique<HeadlessSurface>(clock, std::make_unique<PreferenceAsker>(side));
}

}  // namespace vrx
