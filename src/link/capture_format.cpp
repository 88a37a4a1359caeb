/*
 * Writes and reads the text lines of a capture: a header line starts each session, and an event
 * line gives a time, a kind and its escaped bytes. CaptureHeaderLine and CaptureEventLine build
 * the lines, and the parser looks kinds up in the table that also names them for the writer.
 * ParseCapture splits the text, passes headers to parseHeader and events to parseEvent, and
 * gathers the events under the latest header. Escaping keeps line ends out of the data, so one
 * line is one event. A session cut off at its end is accepted and marked; other unreadable lines
 * stop the reading with a line number and a reason.
 */
#include "link/capture_format.h"

#include <cstdio>

namespace vrx {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
// With the three digits after the point this makes at most 15 digits, so the value in parseTime
// cannot overflow 64 bits.
constexpr std::size_t kMaxTimeDigits = 12;  // before the point: far beyond any session

struct KindName {
    CaptureKind kind;
    std::string_view name;
    bool takesData;
};
// Names must be unique and free of blanks, since parseEvent ends the kind at the first blank.
// CaptureEventLine tests for Close itself and not for takesData, so another kind without data has
// to be added there too.
constexpr KindName kKinds[] = {
    {CaptureKind::Sent, ">", true},      {CaptureKind::Received, "<", true}, {CaptureKind::Open, "open", true},
    {CaptureKind::Close, "close", false}, {CaptureKind::Dtr, "dtr", true},   {CaptureKind::Error, "error", true},
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string byteText(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, c >= 0x20 && c < 0x7F ? "\"%c\"" : "0x%02X", c);
    return text;
}

// "12.345" → 12345 ms; false when it is no such time.
bool parseTime(std::string_view text, std::uint64_t& ms) {
    const std::size_t point = text.find('.');
    // The size test asks for exactly three digits after the point: "12.345" has its point at 2 and
    // a size of 6, while "0.5" is refused. A second point fails as a non-digit below.
    if (point == std::string_view::npos || point == 0 || point > kMaxTimeDigits || text.size() != point + 4) return false;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == point) continue;
        if (!isDigit(text[i])) return false;
        value = value * 10 + std::uint64_t(text[i] - '0');
    }
    ms = value;
    return true;
}

// The blank is part of the test, so a longer word that merely begins with the magic is no header.
// It also lets parseHeader skip the magic and one more character without checking.
bool isHeader(std::string_view line) {
    return line.size() > kCaptureMagic.size() && line.starts_with(kCaptureMagic) && line[kCaptureMagic.size()] == ' ';
}

// A header line into `session`; false with `why`.
bool parseHeader(std::string_view line, CaptureSession& session, std::string& why) {
    std::string_view rest = line.substr(kCaptureMagic.size() + 1);
    const std::size_t end = rest.find(' ');
    const std::string_view version = rest.substr(0, end);
    // At most four digits get through, so stoi below cannot throw.
    if (version.empty() || version.size() > 4 || version.find_first_not_of("0123456789") != std::string_view::npos) {
        why = "the header names no format version";
        return false;
    }
    session.version = std::stoi(std::string(version));
    if (session.version != kCaptureVersion) {
        why = "capture format version " + std::string(version) + "; this program reads version " +
              std::to_string(kCaptureVersion);
        return false;
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Fields are split at single blanks, so a blank inside a value has to be escaped and two
    // blanks in a row are refused as an empty field. The first "=" ends the name; later ones
    // belong to the value.
    while (!rest.empty()) {
        const std::size_t next = rest.find(' ');
        const std::string_view field = rest.substr(0, next);
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            why = "a header field is not NAME=VALUE";
            return false;
        }
        std::string value;
        if (!UnescapeCaptureBytes(field.substr(equals + 1), value, why)) return false;
        session.fields.emplace_back(std::string(field.substr(0, equals)), std::move(value));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    return true;
}

// An event line; false with `why`.
bool parseEvent(std::string_view line, CaptureEvent& event, std::string& why) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || !parseTime(line.substr(0, blank), event.ms)) {
        why = "no time in seconds with milliseconds (\"12.345\") at the start";
        return false;
    }
    std::string_view rest = line.substr(blank + 1);
    const std::size_t kindEnd = rest.find(' ');
    const std::string_view kind = rest.substr(0, kindEnd);
    const KindName* found = nullptr;
    for (const KindName& k : kKinds)
        if (k.name == kind) found = &k;
    if (found == nullptr) {
        why = "\"" + EscapeCaptureBytes(kind) + "\" is no kind of event";
        return false;
    }
    event.kind = found->kind;
    if (!found->takesData) {
        if (kindEnd != std::string_view::npos) {
            why = "\"" + std::string(kind) + "\" carries nothing after it";
            return false;
        }
        event.data.clear();
        return true;
    }
    // These kinds need at least one byte, so a writer must not pass empty data for them.
    if (kindEnd == std::string_view::npos || kindEnd + 1 == rest.size()) {
        why = "\"" + std::string(kind) + "\" without its bytes";
        return false;
    }
    if (!UnescapeCaptureBytes(rest.substr(kindEnd + 1), event.data, why)) return false;
    if (event.kind == CaptureKind::Dtr && event.data != "on" && event.data != "off") {
        why = "dtr is \"on\" or \"off\"";
        return false;
    }
    return true;
}

}  // namespace

// The first field of that name wins. A missing field gives the same empty text as one with an
// empty value.
std::string CaptureSession::field(std::string_view name) const {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return {};
}

std::string EscapeCaptureBytes(std::string_view bytes, bool allBlanks) {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // A blank stays as it is only inside the text: "a b" is unchanged, but a lone blank
        // becomes \x20. With allBlanks "a b" becomes a\x20b, as a header value needs.
        const bool edgeBlank = c == ' ' && (allBlanks || i == 0 || i + 1 == bytes.size());
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c > 0x7E || edgeBlank) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += char(c);
        }
    }
    return out;
}

// On false, bytes holds only what was read up to the fault, so use it only on true. Plain blanks
// are accepted anywhere, though the writer escapes those at the edges.
bool UnescapeCaptureBytes(std::string_view text, std::string& bytes, std::string& why) {
    bytes.clear();
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E) {
            why = "the byte " + byteText(c) + " stands unescaped";
            return false;
        }
        if (c != '\\') {
            bytes += char(c);
            continue;
        }
        if (i + 1 >= text.size()) {
            why = "a backslash ends the line";
            return false;
        }
        const char e = text[++i];
        switch (e) {
        case '\\': bytes += '\\'; break;
        case 'r': bytes += '\r'; break;
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case 'x': {
            // A text that ends too early counts as a missing digit, so nothing is read past its
            // end. For \x0D the values are 0 and 13, which give the byte 13, a CR.
            const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                why = "\\x without two hexadecimal digits";
                return false;
            }
            bytes += char(high * 16 + low);
            i += 2;
            break;
        }
        default: why = "unknown escape \\" + std::string(1, e); return false;
        }
    }
    return true;
}

std::string_view CaptureKindName(CaptureKind kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

std::string CaptureEventLine(std::uint64_t ms, CaptureKind kind, std::string_view data) {
    char time[32];
    // The milliseconds are padded to three digits, as parseTime demands: 5 becomes "0.005" and
    // 12345 becomes "12.345".
    std::snprintf(time, sizeof time, "%llu.%03u", static_cast<unsigned long long>(ms / 1000), unsigned(ms % 1000));
    std::string line = time;
    line += ' ';
    line += CaptureKindName(kind);
    if (kind != CaptureKind::Close) {
        line += ' ';
        line += EscapeCaptureBytes(data);
    }
    line += '\n';
    return line;
}

std::string CaptureHeaderLine(const CaptureStart& s, std::string_view program) {
    char start[64];
    std::snprintf(start, sizeof start, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", s.year, s.month, s.day, s.hour, s.minute,
                  s.second, s.millisecond);
    return std::string(kCaptureMagic) + " " + std::to_string(kCaptureVersion) + " start=" + start +
           " unix=" + std::to_string(static_cast<long long>(s.unix)) + " program=" + EscapeCaptureBytes(program, true) +
           "\n";
}

// Only the magic and the blank after it are looked at, so the first bytes of a file are enough and
// the version plays no part.
bool LooksLikeCapture(std::string_view text) { return isHeader(text.substr(0, text.find('\n'))); }

// Returns nothing when the text was read through, else the damage; the sessions and events read
// before it stay in content.
std::optional<CaptureDamage> ParseCapture(std::string_view text, CaptureContent& content) {
    content.sessions.clear();
    std::size_t number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        ++number;
        const std::size_t end = text.find('\n', at);
        // False only for the last line of a text that does not end in a line feed, the mark of a
        // program stopped while writing.
        const bool whole = end != std::string_view::npos;
        std::string_view line = text.substr(at, whole ? end - at : std::string_view::npos);
        at = whole ? end + 1 : text.size();
        // A line end written as CR LF (the file went through Windows) is a line end; a CR of the
        // bytes is always escaped.
        if (whole && !line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::string why;
        if (isHeader(line)) {
            CaptureSession session;
            session.line = number;
            if (!parseHeader(line, session, why)) {
                if (whole) return CaptureDamage{number, why};
                session = CaptureSession{number, kCaptureVersion, {}, {}, number};  // cut inside its header
            }
            // The header could be read, but its last value may have lost its end, so the session
            // is marked as cut all the same.
            if (!whole) session.cutLine = number;
            content.sessions.push_back(std::move(session));
            continue;
        }
        if (content.sessions.empty()) {
            if (!whole && std::string_view(kCaptureMagic).starts_with(line)) {
                content.sessions.push_back(CaptureSession{number, kCaptureVersion, {}, {}, number});
                return std::nullopt;  // cut inside the very first header: an empty capture
            }
            return CaptureDamage{number, "not a capture file: it does not begin with \"" + std::string(kCaptureMagic) + " " +
                                             std::to_string(kCaptureVersion) + "\""};
        }
        if (line.starts_with('#')) continue;
        CaptureSession& session = content.sessions.back();
        CaptureEvent event;
        event.line = number;
        const bool read = !line.empty() && parseEvent(line, event, why);
        // Equal times are allowed. The comparison stays within one session, because each session
        // counts from its own start.
        if (read && !session.events.empty() && event.ms < session.events.back().ms) {
            // Time never goes back within a session.
            return CaptureDamage{number, "the time goes back (line " + std::to_string(session.events.back().line) +
                                             " was later)"};
        }
        // CaptureFile::Open ends a half-written line with a line feed and then writes its own
        // header. An unreadable line directly before a header is therefore taken as the cut end of
        // a session, and anywhere else as damage.
        const bool followedByHeader = whole && isHeader(text.substr(at, text.find('\n', at) - at));
        if (!whole || (!read && followedByHeader)) {
            // A last line without its line feed is kept if it can be read, though bytes may be
            // missing from it: "1.250 > AT" gives the event "AT", and cutLine points to it.
            if (read) session.events.push_back(std::move(event));
            session.cutLine = number;
            continue;
        }
        // parseEvent is not called for an empty line, so why is empty then and the reason is given
        // here.
        if (!read) return CaptureDamage{number, line.empty() ? "an empty line" : why};
        session.events.push_back(std::move(event));
    }
    if (content.sessions.empty()) return CaptureDamage{1, "the file is empty"};
    return std::nullopt;
}

}  // namespace vrx
