/*
 * Holds two process-wide settings, the verbose switch and a borrowed pointer to the capture file,
 * which the link commands read when they build a session. Both must be set before that:
 * lineTrace() looks at the switch once and returns either the stderr writer or an empty trace.
 */
#include "cli/line_trace.h"

#include <cstdio>

#include "cli/voice.h"
#include "platform/clock.h"

namespace vrx::cli {
namespace {

bool tracing = false;
CaptureFile* capturing = nullptr;

void traceLine(char direction, const std::string& line, std::string_view note) {
    const LocalTime t = clock().Local();
    std::string shown = line;
    if (!shown.empty() && shown.back() == '\r') shown.pop_back();  // every line has one
    shown = shownText(shown);
    if (!note.empty()) shown += (shown.empty() ? "(" : " (") + std::string(note) + ")";
    std::fprintf(stderr, "%02d:%02d:%02d.%03d %c %s\n", t.hour, t.minute, t.second, t.millisecond, direction,
                 shown.c_str());
}

}  // namespace

void setVerbose(bool on) { tracing = on; }
bool verbose() { return tracing; }

LineTrace lineTrace() { return tracing ? LineTrace(traceLine) : LineTrace(); }

void setCapture(CaptureFile* capture) { capturing = capture; }
CaptureFile* capture() { return capturing; }

}  // namespace vrx::cli
