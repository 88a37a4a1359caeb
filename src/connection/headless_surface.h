#pragma once
// The one synchronization surface of the programs without a window (vrxtool sync and download, the
// long tests): it ticks on a clock and hands every question that waits to an asker, which answers for
// a preferred side or puts the question to a person.
#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "connection/choice_surface.h"

namespace vrx {

// What an asker makes of a question: a button to press, Cancel, or nothing yet (the question is put
// again after the next tick, whose keep-alive goes on meanwhile).
struct SyncReply {
    enum Kind { Press, Cancel, Later } kind = Later;
    SyncButton button = ButtonViewDetails;

    static SyncReply Pressed(SyncButton b) { return {Press, b}; }
    static SyncReply Cancelled() { return {Cancel, ButtonViewDetails}; }
    static SyncReply NotYet() { return {}; }
};

class SyncAsker {
public:
    virtual ~SyncAsker() = default;
    // A question waits; `view` shows its text and the buttons on offer.
    virtual SyncReply Answer(const SyncView& view) = 0;
};

enum class SyncPreference { PC, Instrument, Ask };

// "pc", "instrument", "ask"; nothing for any other word.
std::optional<SyncPreference> ParseSyncPreference(const std::string& word);

// Every difference for one side: its "to all" button where one is offered (the general question's
// side button acts for all by itself), else its button for the item. A question that offers neither
// cannot be answered for the side and is cancelled, rather than left to run out the time budget.
class PreferenceAsker final : public SyncAsker {
public:
    explicit PreferenceAsker(SyncPreference side) : pc_(side == SyncPreference::PC) {}
    SyncReply Answer(const SyncView& view) override;

private:
    bool pc_;
};

class HeadlessSurface final : public TickingSurface {
public:
    // tickMs: the pause between steps (pauses of the instrument's own scale with it); stop: set from a
    // signal handler to cancel before the next tick. In records mode the ticks go at the pace of the line.
    HeadlessSurface(Clock& clock, SyncAsker& asker, unsigned tickMs = kSyncTickMs,
                    const volatile std::sig_atomic_t* stop = nullptr);
    // The same with an asker of its own.
    HeadlessSurface(Clock& clock, std::unique_ptr<SyncAsker> asker, unsigned tickMs = kSyncTickMs,
                    const volatile std::sig_atomic_t* stop = nullptr);

protected:
    // A button the asker presses that is not on offer does nothing: the question is put again.
    void Question(CSyncEngine& engine) override;

private:
    std::unique_ptr<SyncAsker> owned_;
    SyncAsker& asker_;
};

// A surface that answers every question for `side` (pc or instrument).
std::unique_ptr<HeadlessSurface> SurfaceFor(Clock& clock, SyncPreference side);

}  // namespace vrx
