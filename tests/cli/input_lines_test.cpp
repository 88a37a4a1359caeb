// Standard input's lines as vrxtool reads them: the same lines however read() happens to cut the
// stream, every line end of the usual kinds, and a limit that no endless line gets past.
#include "cli/input_lines.h"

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

}  // namespace
}  // namespace vrx::cli
