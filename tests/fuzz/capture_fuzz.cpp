// Fuzz target: the capture file's reader, and the replay built on what it read. Arbitrary bytes are
// read as a capture; a damage names a line the input has; what reads obeys the format's rules, is
// written back by the writer's own functions and reads again the same, and its replay plays every
// byte the instrument sent, in order, when the program sends the captured lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/capture_format.h"
#include "sim/replay.h"

namespace {

[[noreturn]] void broken(const std::string& rule) {
    std::fprintf(stderr, "capture rule broken: %s\n", rule.c_str());
    std::abort();
}

std::size_t lineCount(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); ++lines) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

// The content as the writer writes it.
std::string written(const vrx::CaptureContent& content) {
    std::string text;
    for (const vrx::CaptureSession& session : content.sessions) {
        text += std::string(vrx::kCaptureMagic) + " " + std::to_string(vrx::kCaptureVersion);
        for (const auto& [name, value] : session.fields) text += " " + name + "=" + vrx::EscapeCaptureBytes(value, true);
        text += "\n";
        for (const vrx::CaptureEvent& e : session.events) text += vrx::CaptureEventLine(e.ms, e.kind, e.data);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    vrx::CaptureContent content;
    if (const auto damage = vrx::ParseCapture(input, content)) {
        if (damage->line == 0 || damage->line > std::max<std::size_t>(lineCount(input), 1))
            broken("a damage at line " + std::to_string(damage->line) + " of " + std::to_string(lineCount(input)));
        if (damage->what.empty()) broken("a damage without its reason");
        return 0;
    }

    std::string received, sent;
    for (const vrx::CaptureSession& session : content.sessions) {
        std::uint64_t lastMs = 0;
        std::size_t lastLine = session.line;
        for (const vrx::CaptureEvent& e : session.events) {
            if (e.ms < lastMs) broken("the time goes back within a session");
            if (e.line <= lastLine || e.line > lineCount(input)) broken("an event's line is out of order");
            lastMs = e.ms;
            lastLine = e.line;
            const bool bytes = e.kind == vrx::CaptureKind::Sent || e.kind == vrx::CaptureKind::Received;
            if (bytes && e.data.empty()) broken("an event of bytes without bytes");
            if (e.kind == vrx::CaptureKind::Close && !e.data.empty()) broken("a close with data");
            if (e.kind == vrx::CaptureKind::Dtr && e.data != "on" && e.data != "off") broken("a dtr neither on nor off");
            if (e.kind == vrx::CaptureKind::Received) received += e.data;
            if (e.kind == vrx::CaptureKind::Sent) sent += e.data;
        }
    }

    // Written back, it reads the same, whole.
    vrx::CaptureContent again;
    const std::string text = written(content);
    if (const auto damage = vrx::ParseCapture(text, again))
        broken("what was read, written back, is damaged at line " + std::to_string(damage->line) + ": " + damage->what);
    if (again.sessions.size() != content.sessions.size()) broken("written back, the sessions differ");
    for (std::size_t s = 0; s < content.sessions.size(); ++s) {
        const auto& a = content.sessions[s];
        const auto& b = again.sessions[s];
        if (a.fields != b.fields || a.events.size() != b.events.size()) broken("written back, a session differs");
        for (std::size_t i = 0; i < a.events.size(); ++i)
            if (a.events[i].ms != b.events[i].ms || a.events[i].kind != b.events[i].kind || a.events[i].data != b.events[i].data)
                broken("written back, an event differs");
    }
    if (again.cutLine() != 0) broken("written back, the file is cut");

    // Replayed at once, the captured lines get every byte the instrument sent, in order.
    vrx::sim::Replayer replayer(content, true, [](const std::string&) {});
    std::string played = replayer.Take(std::string::npos);
    replayer.Receive(sent);
    played += replayer.Take(std::string::npos);
    if (played != received) broken("the replay played other bytes than the capture holds");
    if (replayer.linesDiffering() != 0 || replayer.linesPastTheEnd() != 0) broken("the captured lines differ from themselves");
    return 0;
}
