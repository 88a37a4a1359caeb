#include "connection/link_search.h"

#include <cstring>

#include "records/records.h"

namespace vrx {

namespace {
// What one tick reads away at most: two seconds of line time, about two record lines.
constexpr unsigned kDrainMs = 2000;
}  // namespace

LinkSearchTick LinkSearchStep(CPacketLink& link, CDeviceCommands& commands, bool radioStep, int& mode) {
    if (radioStep) {
        link.Drain(kDrainMs);
        return link.RadioConnect() ? LinkSearchTick::Continue : LinkSearchTick::Failed;
    }

    // No answer: an instrument that goes on sending its own lines is there all the same.
    auto unanswered = [&] {
        if (link.deviceGone() || link.Drain(kDrainMs).instrumentLines == 0) return LinkSearchTick::Failed;
        return LinkSearchTick::Talking;
    };
    if (!link.RadioWake()) return unanswered();
    char line[kReplyBufferSize];
    while (link.RecvPacket(line) && std::strncmp(line, "OK", 2) == 0) {
    }
    if (!commands.GetMode(mode)) return unanswered();
    // Still starting up: the search goes on, from the radio step again.
    return mode == ModeInit ? LinkSearchTick::Continue : LinkSearchTick::Found;
}

}  // namespace vrx
