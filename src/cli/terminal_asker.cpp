/*
 * Turns lines typed on standard input into answers to numbered and yes/no questions.
 * TerminalAsker::Answer calls Take with a zero wait, so one question can span many calls, and
 * shown_ and choices_ carry it from one call to the next. Question texts go out through
 * questionText; typed lines come back through choiceNumber or yesNoAnswer, which return nothing
 * for a line they can't match so that the caller can ask again.
 */
#include "cli/terminal_asker.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/voice.h"
#include "platform/c_number.h"

namespace vrx::cli {

InputLines::Result InputLines::Take(std::string& line, int waitMs) {
    for (;;) {
        InputLine typed;
        if (lines_.Next(typed)) {
            line = std::move(typed.text);
            return Line;
        }
        // Tested after Next, so lines already buffered are handed out before the end is reported.
        if (lines_.ended()) return End;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, waitMs) <= 0) return Nothing;
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;  // a signal, not the end of the input
        if (n <= 0) lines_.End();
        else lines_.Add(std::string_view(buffer, std::size_t(n)));
    }
}

namespace {

std::string_view blanksTrimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<int> choiceNumber(std::string_view line, std::size_t choices) {
    const std::string_view digits = blanksTrimmed(line);
    // Nine digits at most: 999999999 still fits an int and a 32-bit long, so the range test below
    // works on a true value. A sign is refused as a non-digit.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    long number = 0;
    parseCLong(digits, number);
    if (std::size_t(number) > choices) return std::nullopt;
    return int(number);
}

std::optional<bool> yesNoAnswer(std::string_view line) {
    std::string word(blanksTrimmed(line));
    for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (word == "y" || word == "yes") return true;
    if (word == "n" || word == "no") return false;
    return std::nullopt;
}

std::string questionText(const std::string& text) {
    std::string out, piece;
    for (char c : text) {
        if (c == '\n' || c == '\t') {
            // Text between breaks is escaped as a whole piece, because shownText must see both
            // bytes of a C1 control together. A CR is no break here and comes out as \x0D.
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
            // Hidden buttons get no number. With buttons 0 and 2 shown, the person sees 1 and 2,
            // and typing 2 picks choices_[1], which is button 2.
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
    const std::optional<int> choice = choiceNumber(line, choices_.size());
    if (!choice) {
        std::printf("Choose 0 to %zu: ", choices_.size());
        std::fflush(stdout);
        return SyncReply::NotYet();
    }
    // Cleared only by a valid choice, so the next call prints its own question; a rejected line
    // repeats just the short prompt.
    shown_ = false;
    if (*choice == 0) return SyncReply::Cancelled();
    return SyncReply::Pressed(choices_[std::size_t(*choice - 1)]);
}

}  // namespace vrx::cli
