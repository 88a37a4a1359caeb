// The test programs of the core libraries fail a test that shows a message through the process's
// prompts, whatever it installed in their place.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/prompts.h"
#include "platform/text_ids.h"
#include "test_support.h"

namespace vrx {
namespace {

TEST(CorePromptsGuard, AMessageShownThroughTheProcessPromptsFailsTheTest) {
    ASSERT_TRUE(test::processPromptsGuarded());
    EXPECT_NONFATAL_FAILURE(ShowMessage(text_id::kFileOpenError, PromptIcon::Error, PromptButtons::Ok, {"/d/x.phj"}),
                            "a core library showed message 10007");
    // A scripted prompts of a test does not stand in for the guard: it answers only where handed in.
    test::ScopedPrompts answers({AnswerYes});
    EXPECT_NONFATAL_FAILURE(EXPECT_NE(ShowMessage(text_id::kClearAll, PromptIcon::Question, PromptButtons::YesNo),
                                      AnswerYes),
                            "a core library showed message 10097");
    EXPECT_TRUE(answers.ids().empty());
    EXPECT_EQ(ShowMessage(answers, text_id::kClearAll, PromptIcon::Question, PromptButtons::YesNo), AnswerYes);
    EXPECT_EQ(answers.ids(), std::vector<int>{text_id::kClearAll});
}

}  // namespace
}  // namespace vrx
