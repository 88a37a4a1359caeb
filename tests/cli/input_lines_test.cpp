// Standard input's lines as vrxtool reads them: the same lines however read() happens to cut the
// stream, every line end of the usual kinds, and a limit that no endless line gets past.
#include "cli/input_lines.h"
#include "cli/terminal_asker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrx::cli {
namespace {

// The lines of `bytes` fed in pieces of `piece` bytes, a cut line shown with a trailing "+".
std::vector<std::string> split(const std::string& bytes, std::size_t piece, std::size_t longest) {
    LineSplitter splitter(longest);
    std::vector<std::string> lines;
    InputLine line;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        splitter.Add(std::string_view(bytes).substr(at, piece));
        while (splitter.Next(line)) lines.push_back(line.text + (line.cut ? "+" : ""));
    }
    splitter.End();
    while (splitter.Next(line)) lines.push_back(line.text + (line.cut ? "+" : ""));
    return lines;
}

TEST(InputLines, EveryLineEndAndEveryPieceSizeGiveTheSameLines) {
    const struct {
        const char* bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"info\nmode\n", {"info", "mode"}},
        {"info\rmode\r", {"info", "mode"}},       // the instrument's own line end
        {"info\r\nmode\r\n", {"info", "mode"}},   // a Windows file's
        {"info\n\nmode", {"info", "", "mode"}},   // an empty line stays one; the last needs no end
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {"abcdefgh\nab\n", {"abcde+", "ab"}},     // cut at five, the rest of the line dropped
        {"abcdefgh", {"abcde+"}},
        {"abcde\n", {"abcde"}},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {1, 2, 3, 64}) {
            SCOPED_TRACE(testing::Message() << '"' << c.bytes << "\" in pieces of " << piece);
            EXPECT_EQ(split(c.bytes, piece, 5), c.lines);
        }
    }
}

TEST(InputLines, ALineWaitsForItsEndOrTheEndOfTheInput) {
    LineSplitter splitter(100);
    InputLine line;
    splitter.Add("mode");
    EXPECT_FALSE(splitter.HasLine());
    splitter.Add(";START\r");
    ASSERT_TRUE(splitter.Next(line));
    EXPECT_EQ(line.text, "mode;START");
    splitter.Add("\ninfo");  // the LF belongs to the CR before it
    EXPECT_FALSE(splitter.Next(line));
    splitter.End();
    ASSERT_TRUE(splitter.Next(line));
    EXPECT_EQ(line.text, "info");
    EXPECT_FALSE(line.cut);
    EXPECT_TRUE(splitter.ended());
    EXPECT_FALSE(splitter.Next(line));
}

// The answers typed at the terminal during a synchronization: a slip is asked again, never taken
// for another answer.
TEST(TerminalAnswers, AChoiceIsAWholeNumberAmongThoseOffered) {
    const struct {
        const char* line;
        int choice;  // -1: asked again
    } cases[] = {{"1", 1}, {" 3\t", 3}, {"0", 0}, {"4", -1}, {"+1", -1}, {"-0", -1}, {"1x", -1},
                 {"", -1}, {"  ", -1}, {"99999999999999999999", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<int> choice = choiceNumber(c.line, 3);
        EXPECT_EQ(choice.value_or(-1), c.choice);
    }
}

TEST(TerminalAnswers, YesAndNoInAnyLetterCase) {
    for (const char* yes : {"y", "Y", "yes", "YES", " Yes "}) EXPECT_EQ(yesNoAnswer(yes), true) << yes;
    for (const char* no : {"n", "No", "NO", "\tno"}) EXPECT_EQ(yesNoAnswer(no), false) << no;
    for (const char* other : {"", "ye", "nope", "yes please", "1"}) EXPECT_EQ(yesNoAnswer(other), std::nullopt) << other;
}

}  // namespace
}  // namespace vrx::cli
