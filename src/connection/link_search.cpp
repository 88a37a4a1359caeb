#include "connection/link_search.h"

#include <cstring>

#include "records/records.h"

namespace vrx {

LinkSearchTick LinkSearchStep(CPacketLink& link, CDeviceCommands& commands, bool radioStep, int& mode) {
    if (radioStep) return link.RadioConnect() ? LinkSearchTick::Continue : LinkSearchTick::Failed;

    if (!link.RadioWake()) return LinkSearchTick::Failed;
    char line[kReplyBufferSize];
    while (link.RecvPacket(line) && std::strncmp(line, "OK", 2) == 0) {
    }
    if (!commands.GetMode(mode)) return LinkSearchTick::Failed;
    // Still starting up: the search goes on, from the radio step again.
    return mode == ModeInit ? LinkSearchTick::Continue : LinkSearchTick::Found;
}

}  // namespace vrx
