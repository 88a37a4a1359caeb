#pragma once
// What happened on the line, as the transport reports it: a line or a write went through, the line
// stayed quiet for the time-out, the device went away, or the system failed otherwise. Silence is
// worth trying again; a device that is gone is not, and its caller ends the connection at once.
#include <string_view>

namespace vrx {

enum class LinkStatus {
    Ok,       // the bytes went out, or a complete line came
    Timeout,  // the line stayed quiet for the receive time-out, or a write did not finish in time
    Gone,     // the device went away: a hang-up, a pulled cable or adapter, the pseudo-terminal's other side closed
    IoError,  // any other failure the system reported
};

// The status a failed read or write with errno `error` stands for.
LinkStatus StatusOfError(int error);

// "answer", "time-out", "device gone", "I/O error".
std::string_view LinkStatusText(LinkStatus status);

// The result of one transport operation: what happened on the line, and whether the operation did
// what it promises (a line accepted, a command written whole, a reply with the expected prefix). A
// line for another instrument came (Ok) and was not accepted.
struct [[nodiscard]] LinkResult {
    LinkStatus status = LinkStatus::Ok;
    bool accepted = false;

    explicit operator bool() const { return accepted; }
    bool gone() const { return status == LinkStatus::Gone; }
    // Something came from the other end, whether or not it was what was asked for.
    bool answered() const { return status == LinkStatus::Ok; }

    static LinkResult Accepted() { return {LinkStatus::Ok, true}; }
    static LinkResult Refused() { return {LinkStatus::Ok, false}; }
    static LinkResult Failed(LinkStatus why) { return {why, false}; }
};

}  // namespace vrx
