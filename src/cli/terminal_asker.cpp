#include "cli/terminal_asker.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "cli/voice.h"
#include "platform/c_number.h"

namespace vrx::cli {

InputLines::Result InputLines::Take(std::string& line, int waitMs) {
    for (;;) {
        auto nl = pending_.find('\n');
        if (nl != std::string::npos) {
            line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return Line;
        }
        if (ended_) {
            if (pending_.empty()) return End;
            line.swap(pending_);
            pending_.clear();
            return Line;
        }
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, waitMs) <= 0) return Nothing;
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) ended_ = true;
        else pending_.append(buffer, std::size_t(n));
    }
}

std::string questionText(const std::string& text) {
    std::string out, piece;
    for (char c : text) {
        if (c == '\n' || c == '\t') {
            out += shownText(piece);
            out += c;
            piece.clear();
        } else {
            piece += c;
        }
    }
    return out + shownText(piece);
}

SyncReply TerminalAsker::Answer(const SyncView& view) {
    if (!shown_) {
        shown_ = true;
        std::printf("\n%s\n", questionText(view.text).c_str());
        int number = 0;
        choices_.clear();
        for (int b = 0; b < kSyncButtons; ++b) {
            if (!view.buttonShown[b]) continue;
            choices_.push_back(SyncButton(b));
            std::printf("  %d) %s\n", ++number, std::string(SyncButtonCaption(SyncButton(b))).c_str());
        }
        std::printf("  0) Cancel\nChoice: ");
        std::fflush(stdout);
    }
    std::string line;
    switch (input_.Take(line, 0)) {
    case InputLines::Nothing: return SyncReply::NotYet();  // asked again at the next tick
    case InputLines::End: return SyncReply::Cancelled();
    case InputLines::Line: break;
    }
    long choice = -1;
    if (parseCLong(line, choice) != line.size() || line.empty() || choice < 0 || choice > long(choices_.size())) {
        std::printf("Choose 0 to %zu: ", choices_.size());
        std::fflush(stdout);
        return SyncReply::NotYet();
    }
    shown_ = false;
    if (choice == 0) return SyncReply::Cancelled();
    return SyncReply::Pressed(choices_[std::size_t(choice - 1)]);
}

}  // namespace vrx::cli
