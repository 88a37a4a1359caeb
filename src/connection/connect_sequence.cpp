#include "connection/connect_sequence.h"

#include <cstring>


namespace vrx {

ConnectResult ConnectInstrument(CPacketLink& link, bool viaRadio) {
    ConnectResult result;
    if (!link.port().IsOpen() && !link.OpenLink(1)) {
        result.failed = ConnectStep::Open;
        result.openError = link.openError();
        return result;
    }
    const std::uint64_t startMs = link.clock().TickMs();
    if (viaRadio) result.radioConfirmed = link.RadioConnect();
    const bool woke = link.RadioWake();
    result.waitedMs = link.clock().TickMs() - startMs;
    if (!woke) {
        result.failed = ConnectStep::Wake;
        return result;
    }
    if (viaRadio) {
        // Each further modem answer is read until a line that is none, or the receive time-out: a
        // direct line has no modem, and would only wait the time-out here.
        char reply[kReplyBufferSize];
        while (link.RecvPacket(reply) && std::strncmp(reply, "OK", 2) == 0) ++result.drainedLines;
    }
    result.connected = true;
    return result;
}

}  // namespace vrx
