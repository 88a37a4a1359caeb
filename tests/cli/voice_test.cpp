// vrxtool's voice in-process: one escaped line per message, the prompt policy, the exception guard.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "cli/voice.h"
#include "platform/prompts.h"

namespace vrx::cli {
namespace {

// Calls the functions that write vrxtool's messages directly in the test process and compares the
// captured stderr text with exact expectations. The command name is shared state: the fixture sets
// it before each of its tests and clears it afterwards, and the expected prefixes follow from it.
// The prompt object is shared as well, so a test that installs one from its own stack has to take
// it out again. Escaping and plural forms are checked without the fixture.
class Voice : public ::testing::Test {
protected:
    void SetUp() override { setCommandName("project add"); }
    void TearDown() override { setCommandName(""); }
};

// The name becomes part of the test's name through the generator below the table, so googletest
// needs it unique and made of letters, digits or underscores.
struct ShownCase {
    const char* name;
    std::string in, shown;
};

class ShownTextCases : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextCases, EscapesControlsOnly) { EXPECT_EQ(shownText(GetParam().in), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Voice, ShownTextCases,
    ::testing::Values(ShownCase{"Plain", "LC4 Standard", "LC4 Standard"},
                      ShownCase{"Utf8Kept", "\xC2\xB0" "C \xE2\x82\xAC", "\xC2\xB0" "C \xE2\x82\xAC"},
                      ShownCase{"LineBreaks", "a\rmode;STOP\n", "a\\x0Dmode;STOP\\x0A"},
                      ShownCase{"TerminalEscape", "\x1B[2Jx", "\\x1B[2Jx"},
                      ShownCase{"TabAndDelete", "a\tb\x7F", "a\\x09b\\x7F"},
                      ShownCase{"C1Control", "x\xC2\x9B" "31m", "x\\u009B31m"},
                      ShownCase{"LoneLeadByteAtEnd", "x\xC2", "x\xC2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Voice, MessagesOfSeveralLinesBecomeOneWithThePrefix) {
    EXPECT_EQ(oneLine("Error opening file!\n\n/data/x.phj"), "Error opening file! /data/x.phj");
    EXPECT_EQ(oneLine("Load failed - invalid file format!\n\n%1\n"), "Load failed - invalid file format! %1");
    testing::internal::CaptureStderr();
    const int code = fail("The project with this name already exists!\nPlease use different project name.");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, "vrxtool project add: The project with this name already exists! Please use different project name.\n");

    setCommandName("");
    testing::internal::CaptureStderr();
    say("name \x1B]0;owned\x07");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vrxtool: name \\x1B]0;owned\\x07\n");
}

struct PolicyCase {
    PromptButtons buttons;
    bool yes;
    int answer;
    std::string tail;  // how the line ends
};

// Without yes the declining button is taken: No even where Cancel exists, Cancel where there is no
// No. A lone Ok leaves nothing to choose, so its line ends with the question itself.
TEST_F(Voice, QuestionsAreAnsweredNoUnlessYesWasGiven) {
    const PolicyCase cases[] = {
        {PromptButtons::YesNo, false, AnswerNo, " - No (--yes answers Yes)\n"},
        {PromptButtons::YesNoCancel, false, AnswerNo, " - No (--yes answers Yes)\n"},
        {PromptButtons::OkCancel, false, AnswerCancel, " - Cancel (--yes answers Ok)\n"},
        {PromptButtons::YesNo, true, AnswerYes, " - Yes (--yes)\n"},
        {PromptButtons::OkCancel, true, AnswerOk, " - Ok (--yes)\n"},
        {PromptButtons::Ok, false, AnswerOk, "delete?\n"},
    };
    for (const PolicyCase& c : cases) {
        CliPrompts policy(c.yes);
        setPrompts(&policy);
        testing::internal::CaptureStderr();
        const int answer = prompts().Show(1, PromptIcon::Question, c.buttons, "Really\ndelete?");
        const std::string err = testing::internal::GetCapturedStderr();
        // The global must let go of the policy before the loop body ends and destroys it.
        setPrompts(nullptr);
        EXPECT_EQ(answer, c.answer) << err;
        EXPECT_EQ(err.rfind("vrxtool project add: Really delete?", 0), 0u) << err;
        EXPECT_TRUE(err.ends_with(c.tail)) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

TEST_F(Voice, NothingThrownLeavesTheGuard) {
    CliPrompts policy(false);
    setPrompts(&policy);
    testing::internal::CaptureStderr();
    // A lambda that only throws would deduce void, hence the explicit int.
    EXPECT_EQ(runGuarded([]() -> int { throw std::runtime_error("filesystem error: name too long"); }),
              kInternalErrorExit);
    EXPECT_EQ(runGuarded([]() -> int { throw std::bad_alloc(); }), kInternalErrorExit);
    EXPECT_EQ(runGuarded([]() -> int { throw 42; }), kInternalErrorExit);
    EXPECT_EQ(runGuarded([] { return 3; }), 3);
    const std::string err = testing::internal::GetCapturedStderr();
    // Four calls give three lines: the one that returns 3 writes nothing and its value passes
    // through.
    EXPECT_EQ(err,
              "vrxtool project add: internal error: filesystem error: name too long\n"
              "vrxtool project add: internal error: std::bad_alloc\n"
              "vrxtool project add: internal error: an exception of unknown type\n");
    EXPECT_NE(&prompts(), &policy) << "the guard puts the default prompts back";
    setPrompts(nullptr);
}

TEST(Counted, OneIsSingular) {
    EXPECT_EQ(counted(1, "sensor", "sensors"), "1 sensor");
    EXPECT_EQ(counted(0, "sensor", "sensors"), "0 sensors");
    EXPECT_EQ(counted(2, "decimal", "decimals"), "2 decimals");
    EXPECT_EQ(counted(-1, "s", "s"), "-1 s");
}

}  // namespace
}  // namespace vrx::cli
