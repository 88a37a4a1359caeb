#pragma once
// Standard input as vrxtool reads it, line by line: the record lines of "project add", the command
// lines of "term", the answers of "sync" and "download". A line ends at LF, at CR or at CR LF (a
// terminal's, a Unix file's, the instrument's own and a Windows file's line ends alike); the end of
// the input ends a last line that has none. Every line has a length limit, so that a stream without
// line ends (/dev/zero) cannot exhaust memory: a longer line is cut there and marked, and the rest of
// it is dropped.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace vrx::cli {

struct InputLine {
    std::string text;
    bool cut = false;  // the line was longer than the limit: text holds its start
};

class LineSplitter {
public:
    explicit LineSplitter(std::size_t longest) : longest_(longest) {}

    // Bytes as they came, in pieces of any size.
    void Add(std::string_view bytes);
    // No more bytes come: a last line without its end is complete now.
    void End();
    bool ended() const { return ended_; }

    // A complete line waits for Next.
    bool HasLine() const { return !lines_.empty(); }
    // Takes the next complete line; false when none waits.
    bool Next(InputLine& line);

private:
    void Complete();

    std::size_t longest_;
    std::deque<InputLine> lines_;
    InputLine current_;
    bool skipLineFeed_ = false;  // a CR ended the last line: an LF right after it belongs to it
    bool ended_ = false;
};

}  // namespace vrx::cli
