#pragma once
// The synchronization's questions put to the person at the terminal (vrxtool sync and download
// with --prefer ask): each question with its buttons numbered on standard output, the choice read
// from standard input without waiting, so the keep-alive goes on while nobody has typed yet; the
// end of the input cancels.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/input_lines.h"
#include "connection/headless_surface.h"

namespace vrx::cli {

// Lines typed on standard input, read without waiting when asked so.
class InputLines {
public:
    enum Result { Line, Nothing, End };
    // The next line (its line end taken off): at once, within waitMs (-1: as long as it takes), or
    // Nothing; End when the input has ended.
    Result Take(std::string& line, int waitMs);

private:
    static constexpr std::size_t kLongestAnswer = 256;  // far beyond any answer
    LineSplitter lines_{kLongestAnswer};
};

// A typed choice among numbered ones: a whole number from 0 to `choices` (blanks around it allowed);
// nothing for any other line.
std::optional<int> choiceNumber(std::string_view line, std::size_t choices);
// A typed answer to a yes/no question: "y", "yes", "n" or "no" in any letter case (blanks around
// them allowed); nothing for any other line.
std::optional<bool> yesNoAnswer(std::string_view line);

// A question as the terminal shows it: its own line breaks and tabs kept, every other control
// character of a name from the instrument escaped.
std::string questionText(const std::string& text);

class TerminalAsker final : public SyncAsker {
public:
    explicit TerminalAsker(InputLines& input) : input_(input) {}
    SyncReply Answer(const SyncView& view) override;

private:
    InputLines& input_;
    bool shown_ = false;
    std::vector<SyncButton> choices_;
};

}  // namespace vrx::cli
