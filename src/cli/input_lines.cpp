/*
 * Bytes gather in current_ until a line end or End() queues them for Next.
 */
#include "cli/input_lines.h"

namespace vrx::cli {

void LineSplitter::Add(std::string_view bytes) {
    for (const char c : bytes) {
        // The flag survives between calls, so CR LF split over two pieces still ends one line.
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (c == '\n') continue;
        }
        if (c == '\r' || c == '\n') {
            Complete();
            skipLineFeed_ = c == '\r';
        } else if (current_.text.size() < longest_) {
            current_.text += c;
        } else {
            current_.cut = true;
        }
    }
}

void LineSplitter::End() {
    // With a limit of 0 the text stays empty, and only cut shows a line.
    if (!ended_ && (!current_.text.empty() || current_.cut)) Complete();
    ended_ = true;
}

bool LineSplitter::Next(InputLine& line) {
    if (lines_.empty()) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
}

void LineSplitter::Complete() {
    lines_.push_back(std::move(current_));
    current_ = InputLine{};
}

}  // namespace vrx::cli
