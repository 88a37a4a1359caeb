#pragma once
// Rules every received line must obey whatever bytes arrive, checked by the randomized test and the
// libFuzzer target. The expected line boundaries are worked out here from the bytes alone.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "link/scripted_device.h"
#include "link/transport.h"
#include "platform/clock.h"

namespace vrx::test {

// Feeds `bytes` to a link addressed as `name` ("" = direct) and receives lines until the bytes are
// used up. Returns the first broken rule, or "" when every line obeyed them.
inline std::string recvPacketViolation(std::string_view bytes, const char* name) {
    FakeClock fake;
    setClock(&fake);
    ScriptedDevice device;
    device.Open(1, 9600, ParityNone, 8, StopOne, FlowNone, false);
    device.SetTimeouts({100, 0, 2000, 2, 100});
    device.feed(bytes);
    InstrumentSelection selection;
    std::snprintf(selection.deviceName, sizeof selection.deviceName, "%s", name);
    const std::string prefix = name[0] ? ":" + std::string(name) + ";" : std::string();
    CPacketLink link(device, selection, fake);
    char reply[kReplyBufferSize];

    std::string problem;
    std::size_t cursor = 0;
    while (problem.empty() && cursor < bytes.size()) {
        // The raw line: bytes without LF up to and including CR, or 8190 of them.
        std::string raw;
        bool complete = false;
        while (cursor < bytes.size() && !complete) {
            char c = bytes[cursor++];
            if (c == '\n') continue;
            raw += c;
            complete = c == '\r' || raw.size() == kMaxLineChars;
        }
        const std::uint64_t before = fake.TickMs();
        selection.lastReceived = 0;
        const LinkResult result = link.RecvPacket(reply);
        const bool accepted = bool(result);
        const std::string line(reply);
        const std::string rawText = raw.substr(0, raw.find('\0'));

        if (fake.TickMs() - before > 2000) problem = "waited beyond the receive time-out";
        else if (result.status != (complete ? LinkStatus::Ok : LinkStatus::Timeout))
            problem = complete ? "a complete line not reported as one" : "a quiet line not reported as a time-out";
        else if (line.size() > kMaxLineChars) problem = "line longer than 8190 characters";
        else if (line.find('\n') != std::string::npos) problem = "line feed kept in the line";
        else if ((selection.lastReceived != 0) != complete) problem = "lastReceived does not match completeness";
        else if (!complete && accepted) problem = "incomplete line accepted";
        else if (!complete && line != rawText) problem = "incomplete line not left as received";
        else if (complete && prefix.empty() && !accepted) problem = "direct line rejected";
        else if (complete && raw.find(line) == std::string::npos) problem = "line is not part of what was received";
        else if (complete && !prefix.empty() && accepted && line.compare(0, 2, "OK") != 0 &&
                 raw.find(prefix + line) == std::string::npos)
            problem = "accepted without the instrument's prefix";
        else if (complete && accepted && !prefix.empty() && line.compare(0, prefix.size(), prefix) == 0 &&
                 raw.find(prefix + prefix) == std::string::npos)
            problem = "prefix left on an accepted line";
        if (!problem.empty()) problem += " (line ending at byte " + std::to_string(cursor) + ")";
    }
    if (problem.empty() && device.inputLeft()) problem = "bytes left unread";
    setClock(nullptr);
    return problem;
}

}  // namespace vrx::test
