/*
 * Checks how a numbered problem turns into text, travels inside a Result and reaches the user
 * through a Prompts. RecordingPrompts takes the place of the dialog: it stores what Show receives
 * and returns a preset answer, so ShowProblem and PromptAsker run without a user. The tests then
 * read the stored calls by index, which relies on one Show for each problem or question.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/problem.h"
#include "platform/prompts.h"

namespace vrx {
namespace {

struct RecordingPrompts final : Prompts {
    struct Seen {
        int id;
        PromptIcon icon;
        PromptButtons buttons;
        std::string text;
    };
    std::vector<Seen> seen;
    // Read at the moment of each Show, so a test can change it between two calls on the same
    // asker.
    int answer = AnswerOk;
    int Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) override {
        seen.push_back({id, icon, buttons, text});
        return answer;
    }
};

TEST(Problem, TextFillsThePlaceholdersOfItsMessage) {
    Problem p(10009, Severity::Error, {"/data/Field 1.phj"});
    EXPECT_EQ(p.text(), "Save failed - can't write to file!\n\n/data/Field 1.phj");
    // A placeholder without an argument is left empty, never read past the list.
    EXPECT_EQ(Problem(10009, Severity::Error).text(), "Save failed - can't write to file!\n\n");
}

TEST(Problem, ResultHoldsEitherAValueOrAProblem) {
    Result<int> good(42);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 42);
    // Asking for the wrong side throws in both directions, so callers must look at ok() first. The
    // cast to void marks the result as dropped on purpose.
    EXPECT_THROW((void)good.problem(), std::logic_error);

    Result<int> bad(Problem(10007, Severity::Error, {"x"}));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.problem().id, 10007);
    EXPECT_THROW((void)bad.value(), std::logic_error);

    // A default Done is a success, and a Problem converts to a failed one without a cast, so a
    // function can simply return the problem.
    Done done;
    EXPECT_TRUE(done.ok());
    Done failed = Problem(10008, Severity::Warning);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.problem().severity, Severity::Warning);
}

TEST(Problem, ShownWithTheIconOfItsSeverityAndAnOkButton) {
    RecordingPrompts to;
    ShowProblem(to, Problem(10007, Severity::Error, {"a"}));
    ShowProblem(to, Problem(10007, Severity::Warning, {"b"}));
    ShowProblem(to, Problem(10007, Severity::Information, {"c"}));
    ASSERT_EQ(to.seen.size(), 3u);
    EXPECT_EQ(to.seen[0].icon, PromptIcon::Error);
    EXPECT_EQ(to.seen[1].icon, PromptIcon::Warning);
    EXPECT_EQ(to.seen[2].icon, PromptIcon::Information);
    for (const auto& s : to.seen) {
        EXPECT_EQ(s.id, 10007);
        EXPECT_EQ(s.buttons, PromptButtons::Ok);
    }
    EXPECT_EQ(to.seen[2].text, "Error opening file!\n\nc");
}

TEST(Problem, AQuestionPutThroughPromptsIsYesOnlyOnYes) {
    RecordingPrompts to;
    PromptAsker asker(to);
    const Question twice(10054, {"CV/T"});
    EXPECT_EQ(twice.text(), "Warning!\n\nSensor [CV/T] is defined more than once.\nDo you want to continue?");
    // Cancel and Ok are tried although the prompt offers only Yes and No: Confirm has to compare
    // with yes, not merely rule out no.
    const struct {
        int answer;
        bool yes;
    } cases[] = {{AnswerYes, true}, {AnswerNo, false}, {AnswerCancel, false}, {AnswerOk, false}};
    for (const auto& c : cases) {
        to.answer = c.answer;
        EXPECT_EQ(asker.Confirm(twice), c.yes) << c.answer;
    }
    ASSERT_EQ(to.seen.size(), 4u);
    EXPECT_EQ(to.seen[0].id, 10054);
    EXPECT_EQ(to.seen[0].icon, PromptIcon::Question);
    EXPECT_EQ(to.seen[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(to.seen[0].text, twice.text());

    to.answer = AnswerYes;
    // The third argument marks a question that follows a failure; it changes the icon from
    // Question to Error.
    EXPECT_TRUE(asker.Confirm(Question(61707, {"/d/sensors.dat"}, true)));
    EXPECT_EQ(to.seen.back().icon, PromptIcon::Error) << "a question after a failure";
    EXPECT_NE(to.seen.back().text.find("/d/sensors.dat"), std::string::npos);
}

}  // namespace
}  // namespace vrx
