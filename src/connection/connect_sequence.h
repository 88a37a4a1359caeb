#pragma once
// Reaching one instrument over an opened-or-not link, once: open the port, set the radio modem's
// destination when the instrument is addressed, send the wake line, and read away the modem's further
// "OK" answers. No message is shown; the result says what failed and how long it took, and each
// caller words it.
#include <cstdint>

#include "link/transport.h"

namespace vrx {

enum class ConnectStep { None, Open, Wake };

struct ConnectResult {
    bool connected = false;
    ConnectStep failed = ConnectStep::None;  // the step that failed; None when connected
    int openError = 0;                       // errno of a failed open
    bool radioConfirmed = false;             // the modem confirmed command mode and destination
    int drainedLines = 0;                    // "OK" lines read away after the wake
    std::uint64_t waitedMs = 0;              // from the first line sent until the wake was decided
};

// viaRadio: the instrument sits behind the radio modem (an address was given), so the modem gets its
// destination first. A modem that ends its answers with CR never confirms, so the wake decides.
ConnectResult ConnectInstrument(CPacketLink& link, bool viaRadio);

}  // namespace vrx
