#pragma once
// A synchronization surface without a window for the headless programs: every question is answered
// for one side, for all remaining items where that is offered, or handed to a function that asks
// somebody (a terminal) and returns the button, or nothing for Cancel.
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "connection/choice_surface.h"

namespace vrx {

enum class SyncPreference { PC, Instrument, Ask };

// "pc", "instrument", "ask"; nothing for any other word.
std::optional<SyncPreference> ParseSyncPreference(const std::string& word);

class PreferenceSurface final : public ChoiceSurface {
public:
    using Asker = std::function<std::optional<SyncButton>(const CSyncEngine& engine)>;
    // stop: set from a signal handler; the dialog is then cancelled at its next tick (in records mode
    // the records already stored stay).
    PreferenceSurface(Clock& clock, SyncPreference preference, Asker ask = {},
                      const volatile std::sig_atomic_t* stop = nullptr)
        : clock_(clock), preference_(preference), ask_(std::move(ask)), stop_(stop) {}

    // The dialog's 300 ms ticks are waits on the clock, except in records mode: there a record line
    // follows the last one at once, so a download runs at the pace of the line.
    void Run(CSyncEngine& engine) override;

private:
    void Question(CSyncEngine& engine);

    Clock& clock_;
    SyncPreference preference_;
    Asker ask_;
    const volatile std::sig_atomic_t* stop_;
};

}  // namespace vrx
