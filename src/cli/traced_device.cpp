/*
 * Passes serial calls on to the wrapped device while gathering the bytes of each direction into
 * lines for stderr. Sent and received bytes collect in separate buffers, and each write or read
 * first flushes the opposite one, which keeps the trace in the order of the exchange. With tracing
 * off the buffers are still filled and emptied, but nothing is printed. The error code of a failed
 * read or write is kept either way, and LinkDevice::gone judges by it.
 */
#include "cli/traced_device.h"

#include <cstdio>
#include <string_view>

#include "cli/voice.h"
#include "platform/c_number.h"
#include "platform/clock.h"

namespace vrx::cli {
namespace {

bool tracing = false;

void traceLine(char direction, const std::string& line, std::string_view note) {
    const LocalTime t = clock().Local();
    std::string shown = line;
    // Taken off before shownText, which would print it as \x0D.
    if (!shown.empty() && shown.back() == '\r') shown.pop_back();  // every line has one
    shown = shownText(shown);
    if (!note.empty()) shown += (shown.empty() ? "(" : " (") + std::string(note) + ")";
    std::fprintf(stderr, "%02d:%02d:%02d.%03d %c %s\n", t.hour, t.minute, t.second, t.millisecond, direction,
                 shown.c_str());
}

}  // namespace

int TracedDevice::Close() {
    flushSent();
    flushReceived("cut off");
    return inner_.Close();
}

std::size_t TracedDevice::Write(const void* buffer, std::size_t count) {
    // Bytes still waiting for their CR belong to an unfinished reply; they are shown ahead of the
    // new command.
    flushReceived("cut off");
    std::size_t written = 0;
    try {
        written = inner_.Write(buffer, count);
    } catch (const CSerialException& e) {
        lastError_ = e.errorCode;
        throw;
    }
    // Appends the count the device reported, not the count asked for, so a short write traces only
    // its own part.
    sent_.append(static_cast<const char*>(buffer), written);
    // A line ends with its CR; the modem's escape "+++" has none and is a line of its own.
    if ((!sent_.empty() && sent_.back() == '\r') || sent_ == "+++") flushSent();
    return written;
}

std::size_t TracedDevice::Read(void* buffer, std::size_t count) {
    flushSent();
    std::size_t n = 0;
    try {
        n = inner_.Read(buffer, count);
    } catch (const CSerialException& e) {
        lastError_ = e.errorCode;
        flushReceived("device gone");
        throw;
    }
    if (n == 0) {
        flushReceived("time-out");
        return 0;
    }
    const char* bytes = static_cast<const char*>(buffer);
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] == '\n') continue;  // the transport drops LF too
        received_ += bytes[i];
        if (bytes[i] == '\r') flushReceived("");
    }
    return n;
}

void TracedDevice::flushSent() {
    if (sent_.empty()) return;
    if (!tracing) {
        sent_.clear();
        return;
    }
    traceLine('>', sent_, "");
    sent_.clear();
}

void TracedDevice::flushReceived(std::string_view note) {
    // A time-out or a lost device is worth a line even when no byte came; with other notes an
    // empty buffer prints nothing.
    if (received_.empty() && note != "time-out" && note != "device gone") return;
    if (!tracing) {
        received_.clear();
        return;
    }
    traceLine('<', received_, note);
    received_.clear();
}

void setVerbose(bool on) { tracing = on; }
bool verbose() { return tracing; }

// port_ is declared before traced_, so it is built first and destroyed last, and the reference
// traced_ holds stays valid.
LinkDevice::LinkDevice(const std::string& path) : port_(path), traced_(port_) {}

SerialDevice& LinkDevice::get() { return traced_; }

}  // namespace vrx::cli
