#pragma once
// The capture file: every byte of a serial session in each direction with its time, one event a
// line, printable text that any byte can be written in. Written by the capture device as the session
// goes, read by the simulator's replay and by anyone with a text editor.
//
//   vrx-capture 1 start=2026-01-01T12:00:00.000 unix=1767268800 program=vrxtool/1.0
//   0.000 open /dev/ttyUSB0
//   0.001 dtr on
//   0.102 > +++
//   0.118 < OK\r
//   2.342 > :n7;info\r
//   2.391 < :n7;INFO;VRX-30C;1.0.2.0;"VX0001"\r
//   9.870 close
//
// A header line begins a session: the format's name and version, then fields NAME=VALUE. Each event
// line is the time in seconds since the session began (milliseconds after the point), the kind and,
// for most kinds, one blank and the event's bytes:
//   >      bytes sent to the instrument        <      bytes received from it
//   open   the device opened (its path)        close  the device closed
//   dtr    "on" or "off"                       error  a failure of the device ("read: Input/output error (EIO)")
// Bytes are written as they are, except: "\\" for a backslash, "\r", "\n", "\t", and "\xHH" (two hex
// digits) for every other byte below 0x20 or above 0x7E and for a blank that begins or ends the bytes
// (so no line ends in a blank an editor or a mail program might drop). In header values every blank
// is "\x20". Lines beginning with "#" are comments. A file may hold several sessions, one after the
// other; a session's last line may be cut (its program ended while writing it), and so may the file's.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrx {

inline constexpr std::string_view kCaptureMagic = "vrx-capture";
inline constexpr int kCaptureVersion = 1;

enum class CaptureKind { Sent, Received, Open, Close, Dtr, Error };

struct CaptureEvent {
    std::uint64_t ms = 0;  // since the session began
    CaptureKind kind = CaptureKind::Sent;
    std::string data;      // the bytes (Sent, Received), the path (Open), "on"/"off" (Dtr), the text (Error)
    std::size_t line = 0;  // 1-based line of the file
    bool operator==(const CaptureEvent&) const = default;
};

struct CaptureSession {
    std::size_t line = 0;  // of its header
    int version = kCaptureVersion;
    std::vector<std::pair<std::string, std::string>> fields;  // of the header, in order
    std::vector<CaptureEvent> events;
    std::size_t cutLine = 0;  // the line that was cut off (left out when it was no event); 0: whole
    // The header field `name`, empty when it has none.
    std::string field(std::string_view name) const;
};

struct CaptureContent {
    std::vector<CaptureSession> sessions;
    // The line where the file ends in the middle (the last session's cutLine); 0 when it ends whole.
    std::size_t cutLine() const { return sessions.empty() ? 0 : sessions.back().cutLine; }
};

// Why a capture file cannot be read: the line and what is wrong with it.
struct CaptureDamage {
    std::size_t line = 0;
    std::string what;
    bool operator==(const CaptureDamage&) const = default;
};

// ---- writing ----

// Bytes as an event line carries them; with allBlanks, every blank is escaped (header values).
std::string EscapeCaptureBytes(std::string_view bytes, bool allBlanks = false);
std::string_view CaptureKindName(CaptureKind kind);
// One event line, its LF included.
std::string CaptureEventLine(std::uint64_t ms, CaptureKind kind, std::string_view data);
// A session's header line, its LF included: the start as local time and as seconds since 1970, and
// the program that captured ("vrxtool/1.0").
struct CaptureStart {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    std::time_t unix = 0;
};
std::string CaptureHeaderLine(const CaptureStart& start, std::string_view program);
// Whether `text` (a file's first bytes) begins as a capture file does.
bool LooksLikeCapture(std::string_view text);

// ---- reading ----

// The bytes an escaped text stands for; false with `why` when an escape is broken or a byte that
// must be escaped stands there as it is.
bool UnescapeCaptureBytes(std::string_view text, std::string& bytes, std::string& why);
// The whole file. Nothing when it reads, with `content` filled; else the first damaged line. A last
// line without its line end is the cut: kept when it reads as an event, left out otherwise. A line
// that does not read directly before a header is the cut of the session before it.
std::optional<CaptureDamage> ParseCapture(std::string_view text, CaptureContent& content);

}  // namespace vrx
