/*
 * Passes reads and writes on to the wrapped device while gathering the bytes of each direction
 * into lines for the trace. A write first ends a half-received line and a read first ends a
 * half-sent one, so the trace keeps the order of the exchange.
 */
#include "connection/traced_device.h"

namespace vrx {

int TracedDevice::Close() {
    flushSent();
    flushReceived("cut off");
    return inner_.Close();
}

std::size_t TracedDevice::Write(const void* buffer, std::size_t count) {
    flushReceived("cut off");
    std::size_t written = 0;
    try {
        written = inner_.Write(buffer, count);
    } catch (const CSerialException& e) {
        lastError_ = e.errorCode;
        throw;
    }
    // Only the count the device reported is added, so a short write leaves the line open for the
    // next one.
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
        // "OK\r\n" is traced as "OK\r", and its LF does not start the next line.
        if (bytes[i] == '\n') continue;  // the transport drops LF too
        received_ += bytes[i];
        if (bytes[i] == '\r') flushReceived("");
    }
    return n;
}

bool TracedDevice::HungUp() {
    if (!inner_.HungUp()) return false;
    flushReceived("device gone");
    return true;
}

void TracedDevice::flushSent() {
    if (sent_.empty()) return;
    if (trace_) trace_('>', sent_, "");
    sent_.clear();
}

void TracedDevice::flushReceived(std::string_view note) {
    // Silence is itself worth a trace line; a cut with nothing pending is not.
    if (received_.empty() && note != "time-out" && note != "device gone") return;
    if (trace_) trace_('<', received_, note);
    received_.clear();
}

}  // namespace vrx
