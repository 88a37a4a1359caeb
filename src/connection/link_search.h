#pragma once
// The polling loop's link search, one tick at a time: the radio step on the first tick of a search
// (and after every success), otherwise the wake, the modem's further "OK" lines read away, and the
// mode query. An instrument still starting up (INIT) keeps the search going. CConnection runs one
// tick per timer tick; vrxtool runs the whole search through ConnectInstrument. What waits on the
// line when a search begins is no answer to it and is read away first.
#include "commands/device_commands.h"
#include "link/transport.h"

namespace vrx {

inline constexpr int kConnectTicks = 30;  // unsuccessful ticks a link search allows, and the bar's range

enum class LinkSearchTick {
    Failed,    // an unsuccessful tick: it counts towards the search's limit
    Continue,  // a successful tick that did not reach the instrument yet (radio step, or INIT)
    Found,     // the instrument answered the mode query with a mode other than INIT
    // The instrument's lines came, but not the answers: it is still sending what was asked before
    // (the rest of a batch nobody reads any more). It is there, so the tick counts neither way;
    // what it sent is read away and the next tick asks again.
    Talking,
};

// radioStep: no unsuccessful tick since the search's last success (pollTicks 0). `mode` is set when
// the mode query was answered.
LinkSearchTick LinkSearchStep(CPacketLink& link, CDeviceCommands& commands, bool radioStep, int& mode);

}  // namespace vrx
