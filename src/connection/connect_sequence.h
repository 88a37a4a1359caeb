#pragma once
// Reaching one instrument, as the polling loop does: open the port, then run the loop's link search
// tick after tick (one per period) until the instrument answers with a mode other than INIT, or the
// search has had its unsuccessful ticks. No message is shown; the result says what failed and how
// long it took, and each caller words it. A progress function hears of every tick.
#include <cstdint>
#include <functional>

#include "commands/device_commands.h"
#include "connection/link_search.h"
#include "link/transport.h"

namespace vrx {

// Gone: the device went away during the search.
enum class ConnectStep { None, Open, Search, Gone };

struct ConnectProgress {
    int tick = 0;           // ticks run so far, this one included
    int failedTicks = 0;    // unsuccessful ticks since the search's last success
    int limit = 0;          // unsuccessful ticks the search allows
    bool starting = false;  // the instrument answered that it is still starting up (INIT)
    bool found = false;     // this tick reached the instrument: the search is over
};

struct ConnectOptions {
    int failedTicks = kConnectTicks;  // the search ends after this many unsuccessful ticks in a row
    // An instrument stuck in INIT keeps the loop's search going for ever; an unattended run stops here.
    int maxTicks = 4 * kConnectTicks;
    unsigned periodMs = 1000;  // the loop's timer period: a tick starts no sooner than this after the last
    std::function<void(const ConnectProgress&)> progress;
};

struct ConnectResult {
    bool connected = false;
    ConnectStep failed = ConnectStep::None;  // the step that failed; None when connected
    int openError = 0;                       // errno of a failed open
    int mode = 0;                            // the mode the instrument reported last
    int ticks = 0;                           // ticks the search ran
    bool sawInit = false;                    // the instrument reported INIT on the way
    bool sawTalking = false;                 // it went on sending lines of its own instead of answering
    std::uint64_t waitedMs = 0;              // from the first line sent until the search was decided
};

ConnectResult ConnectInstrument(CPacketLink& link, CDeviceCommands& commands, const ConnectOptions& options = {});

}  // namespace vrx
