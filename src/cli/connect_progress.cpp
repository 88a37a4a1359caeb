/*
 * Both functions touch stderr only when it is a terminal, so a redirected stderr gets no escape
 * sequences. The progress callback redraws a single line, and the failure text comes after that
 * line has been erased.
 */
#include "cli/connect_progress.h"

#include <unistd.h>

#include <cstdio>

#include "cli/voice.h"
#include "platform/c_number.h"

namespace vrx::cli {

ConnectOptions connectOptions(const LinkArguments& arguments, const std::string& device) {
    ConnectOptions options;
    options.failedTicks = arguments.searchTicks;
    if (!::isatty(STDERR_FILENO)) return options;
    const std::string shown = shownText(device);
    // The callback runs after this function has returned, so it captures its own copy of the text.
    options.progress = [shown](const ConnectProgress& p) {
        // One line rewritten in place; the search's end leaves it blank for what follows.
        if (p.found) {
            std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
            return;
        }
        std::fprintf(stderr, "\r\033[Kconnecting to %s: tick %d, %d of %d unsuccessful%s", shown.c_str(), p.tick,
                     p.failedTicks, p.limit, p.starting ? ", the instrument is starting up" : "");
        std::fflush(stderr);
    };
    return options;
}

std::string noAnswerText(const std::string& device, const ConnectResult& result) {
    // The callback erases its line only when found is set; a failed search needs the erasure here.
    if (::isatty(STDERR_FILENO)) std::fprintf(stderr, "\r\033[K");
    return cformat("no answer from the instrument on %s (waited %.1f s, %s%s)", device.c_str(),
                   double(result.waitedMs) / 1000.0, counted(result.ticks, "tick", "ticks").c_str(),
                   result.sawInit ? ", it was still starting up" : "");
}

}  // namespace vrx::cli
