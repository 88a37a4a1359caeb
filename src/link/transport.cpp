#include "link/transport.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/c_number.h"
#include "records/device_name.h"

namespace vrx {
namespace {

constexpr unsigned kPauseMs = 100;
constexpr SerialTimeouts kLinkTimeouts{100, 0, 2000, 2, 100};
// A drain reads until the line has been quiet this long.
constexpr unsigned kQuietMs = 100;
constexpr SerialTimeouts kDrainTimeouts{kQuietMs, 0, kQuietMs, 2, 100};

// ASCII only: the process locale must not make bytes above 0x7F letters.
bool isLetterOrDigit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

unsigned char asciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// True when the first n characters of `text` equal those of `expected`, ignoring ASCII letter case.
// Line noise (bytes above 0x7F, which no answer holds) may stand in front of an answer. An addressed
// answer loses it in the noise trim, but a direct line's answer has no ";" for that trim to find.
const char* pastLineNoise(const char* reply) {
    while (static_cast<unsigned char>(*reply) >= 0x80) ++reply;
    return reply;
}

bool beginsWithIgnoringCase(const char* text, const char* expected, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (asciiLower(text[i]) != asciiLower(expected[i])) return false;  // a shorter text fails at its end
    return true;
}

bool beginsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Noise in front of a reply. With an address prefix for the selected name in the line, the line
// starts there: names may hold characters such as "-" that the general walk below stops at.
// Otherwise from the first ";" walk back over letters, digits and ";"; the character the walk stops
// at (normally the ":" of the prefix) becomes the line's first. `length` counts stored bytes, so a
// zero byte met on the way stops the walk and empties the line.
void trimLeadingNoise(char* line, std::size_t length, std::string_view prefix) {
    if (!prefix.empty()) {
        const std::size_t at = std::string_view(line, length).find(prefix);
        if (at != std::string_view::npos) {
            if (at > 0) std::memmove(line, line + at, length - at + 1);
            return;
        }
    }
    const void* found = std::memchr(line, ';', length);
    if (found == nullptr) return;
    std::size_t at = std::size_t(static_cast<const char*>(found) - line);
    while (at > 0) {
        const unsigned char c = static_cast<unsigned char>(line[at]);
        if (!isLetterOrDigit(c) && c != ';') break;
        --at;
    }
    if (at == 0) return;
    std::memmove(line, line + at, length - at + 1);
}

// A line as the instrument sends them: after noise and an address prefix, an upper-case keyword
// and ";". Line noise or a device at another speed hardly ever makes one.
bool inInstrumentForm(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && static_cast<unsigned char>(line[at]) >= 0x80) ++at;
    if (at < line.size() && line[at] == ':') {
        const std::size_t end = line.find(';', at);
        if (end == std::string_view::npos) return false;
        at = end + 1;
    }
    std::size_t letters = 0;
    while (at + letters < line.size() && line[at + letters] >= 'A' && line[at + letters] <= 'Z') ++letters;
    return letters >= 2 && at + letters < line.size() && line[at + letters] == ';';
}

std::string_view selectedName(const InstrumentSelection& sel) {
    return std::string_view(sel.deviceName, strnlen(sel.deviceName, sizeof sel.deviceName));
}

std::string addressPrefix(const InstrumentSelection& sel) {
    const std::string_view name = selectedName(sel);
    return name.empty() ? std::string() : ":" + std::string(name) + ";";
}

}  // namespace

LinkResult CPacketLink::noted(LinkResult result) {
    status_ = result.status;
    if (result.gone()) gone_ = true;
    return result;
}

LinkStatus CPacketLink::failureOf(int error) {
    const LinkStatus status = StatusOfError(error);
    if (status != LinkStatus::Timeout)
        logs_->Trace("Link - %s: %s", std::string(LinkStatusText(status)).c_str(), std::strerror(error));
    return status;
}

bool CPacketLink::OpenLink(int portNo) {
    portNo_ = portNo;
    try {
        port_.Open(portNo, 9600, ParityNone, 8, StopOne, FlowNone, false);
        port_.SetDTR();
        port_.SetTimeouts(kLinkTimeouts);
        openError_ = 0;
        gone_ = false;
        status_ = LinkStatus::Ok;
        return true;
    } catch (const CSerialException& e) {
        openError_ = e.errorCode;
    }
    // A device obtained but not configured is no link: close it so that the next connect opens afresh.
    if (port_.IsOpen()) port_.Close();
    return false;
}

void CPacketLink::CloseLink() {
    try {
        port_.ClearDTR();
    } catch (const CSerialException&) {
        // A vanished device cannot drop DTR; closing it is all that is left.
    }
    port_.Close();
}

bool CPacketLink::CheckDevice() {
    if (gone_) return false;
    if (!port_.IsOpen() || !port_.HungUp()) return true;
    logs_->Trace("Link - device gone: it hung up");
    (void)noted(LinkResult::Failed(LinkStatus::Gone));
    return false;
}

LinkResult CPacketLink::SendPacket(const char* command) {
    const std::size_t length = std::strlen(command);
    std::string prefix;
    if (std::strncmp(command, "+++", 3) != 0 && std::strncmp(command, "AT", 2) != 0) {
        prefix = addressPrefix(sel_);
        // The last guard of a name that did not come through setDeviceName: it would add commands.
        if (!isWireSafeName(selectedName(sel_))) {
            logs_->Trace("SendPacket(0) refused: unusable device name");
            return noted(LinkResult::Failed(LinkStatus::IoError));
        }
    }
    if (gone_) return noted(LinkResult::Failed(LinkStatus::Gone));
    std::size_t written = 0;
    LinkStatus status = LinkStatus::Ok;
    try {
        // A prefix cut short would turn the command into a line for nobody, so it is not sent then.
        if (prefix.empty() || port_.Write(prefix.data(), prefix.size()) == prefix.size())
            written = port_.Write(command, length);
    } catch (const CSerialException& e) {
        written = 0;
        status = failureOf(e.errorCode);
    }
    logs_->Trace("SendPacket(%d) [%s%s]", int(written), prefix.c_str(), command);
    // Bytes the line did not take within the write time-out.
    if (status == LinkStatus::Ok && written != length) status = LinkStatus::Timeout;
    return noted({status, written == length});
}

LinkResult CPacketLink::RecvPacket(char* reply) {
    reply[0] = '\0';
    if (gone_) return noted(LinkResult::Failed(LinkStatus::Gone));
    std::size_t stored = 0;
    bool complete = false;
    LinkStatus status = LinkStatus::Ok;
    try {
        while (!complete) {
            unsigned char byte = 0;
            if (port_.Read(&byte, 1) == 0) {
                status = LinkStatus::Timeout;
                break;
            }
            if (byte == '\n') continue;
            reply[stored++] = char(byte);
            complete = byte == '\r' || stored == kMaxLineChars;
        }
    } catch (const CSerialException& e) {
        complete = false;
        status = failureOf(e.errorCode);
    }
    reply[stored] = '\0';
    if (complete) sel_.lastReceived = clock_.Now();
    logs_->Trace("RecvPacket(%d) [%.479s]", complete ? 1 : 0, reply);
    if (!complete) return noted(LinkResult::Failed(status));

    const std::string prefix = addressPrefix(sel_);
    trimLeadingNoise(reply, stored, prefix);

    bool accepted = true;
    if (!prefix.empty()) {
        if (beginsWith(reply, prefix.c_str()))
            std::memmove(reply, reply + prefix.size(), std::strlen(reply) - prefix.size() + 1);
        else
            accepted = beginsWith(reply, "OK");  // the radio modem's own answers carry no prefix
    }

    if (logging && logs_->Data(reply) == 0 && onDataLogRotated) onDataLogRotated();
    return noted(accepted ? LinkResult::Accepted() : LinkResult::Refused());
}

LinkResult CPacketLink::Transact(const char* command, char* reply, int attempts, const char* prefix) {
    reply[0] = '\0';
    if (attempts <= 0) return LinkResult::Accepted();
    if (gone_) return noted(LinkResult::Failed(LinkStatus::Gone));
    LinkResult got = LinkResult::Failed(LinkStatus::Timeout);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt == 0) clock_.SleepMs(kPauseMs);
        if (LinkResult sent = SendPacket(command); !sent) return sent;
        got = RecvPacket(reply);
        if (got && std::strcmp(reply, command) == 0) got = RecvPacket(reply);  // the command's echo
        if (got) {
            if (prefix == nullptr || strnlen(prefix, kReplyBufferSize) >= kReplyBufferSize) return got;
            return beginsWith(reply, prefix) ? got : LinkResult::Refused();
        }
        if (got.gone()) return got;  // nobody left to ask again
        clock_.SleepMs(kPauseMs);
    }
    return got;
}

LinkResult CPacketLink::SendChecked(const char* command, unsigned waitMs) {
    char reply[kReplyBufferSize];
    LinkResult result = Transact(command, reply, 1, nullptr);
    if (!result) return result;
    const std::size_t n = std::strlen(command);
    if (beginsWithIgnoringCase(pastLineNoise(reply), command, n)) return result;
    clock_.SleepMs(waitMs);
    result = RecvPacket(reply);
    if (!result) return result;
    return beginsWithIgnoringCase(pastLineNoise(reply), command, n) ? result : LinkResult::Refused();
}

LinkResult CPacketLink::RadioConnect() {
    char reply[kReplyBufferSize];
    const LinkResult escape = Transact("+++", reply, 1, nullptr);
    const bool commandMode = escape && beginsWith(reply, "OK");
    char destination[32];
    csnprintf(destination, sizeof destination, "ATFH,DT %X,CN\r",
              unsigned(sel_.deviceAddress == kDirectAddress ? 0 : sel_.deviceAddress));
    // Exactly "OK": a modem that ends its answer with CR does not count (the link search relies on it).
    const LinkResult set = Transact(destination, reply, 1, nullptr);
    const bool destinationSet = set && std::strncmp(reply, "OK", 5) == 0;
    if (commandMode && destinationSet) return set;
    if (!set) return set;
    return escape ? LinkResult::Refused() : escape;
}

LinkResult CPacketLink::RadioWake() {
    char reply[kReplyBufferSize];
    const LinkResult result = Transact("+\r", reply, 1, nullptr);
    if (!result) return result;
    return beginsWith(pastLineNoise(reply), "OK") ? result : LinkResult::Refused();
}

CPacketLink::Drained CPacketLink::Drain(unsigned limitMs) {
    Drained drained;
    if (gone_ || !port_.IsOpen()) return drained;
    const std::uint64_t start = clock_.TickMs();
    std::string line;
    try {
        port_.SetTimeouts(kDrainTimeouts);
        char buffer[512];
        for (std::size_t n = 0; (n = port_.Read(buffer, sizeof buffer)) > 0;) {
            drained.bytes += n;
            for (std::size_t i = 0; i < n; ++i) {
                if (buffer[i] == '\n') continue;
                if (buffer[i] != '\r') {
                    if (line.size() < kMaxLineChars) line += buffer[i];
                    continue;
                }
                if (inInstrumentForm(line)) ++drained.instrumentLines;
                line.clear();
            }
            if (clock_.TickMs() - start >= limitMs) break;
        }
    } catch (const CSerialException& e) {
        (void)noted(LinkResult::Failed(failureOf(e.errorCode)));
    }
    port_.SetTimeouts(kLinkTimeouts);
    if (drained.bytes > 0)
        logs_->Trace("Drain(%d) - read away what nobody asked for, %d line(s) of the instrument", int(drained.bytes),
                     drained.instrumentLines);
    return drained;
}

}  // namespace vrx
