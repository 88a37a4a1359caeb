/*
 * Sends messages to whichever Prompts object is current, or to one the caller hands in, and
 * returns its answer. The helpers turn ids, problems and questions into an icon, buttons and
 * finished text, then leave showing and answering to Show. Until another object is set, a built-in
 * one prints to stderr and agrees.
 */
#include "platform/prompts.h"

#include <cstdio>

#include "platform/strings.h"

namespace vrx {
namespace {

const char* iconWord(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Error: return "Error";
    case PromptIcon::Warning: return "Warning";
    case PromptIcon::Question: return "Question";
    case PromptIcon::Information: return "Information";
    }
    return "Message";
}

// Without a screen there is nobody to ask: the message is printed and the affirmative answer taken.
class StderrPrompts final : public Prompts {
public:
    int Show(int, PromptIcon icon, PromptButtons buttons, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", iconWord(icon), text.c_str());
        return (buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel) ? AnswerYes : AnswerOk;
    }
};

StderrPrompts defaultPrompts;
Prompts* current = &defaultPrompts;

}  // namespace

Prompts& prompts() { return *current; }
// The pointer is kept without ownership, so the object must stay alive until another one or
// nullptr is set.
void setPrompts(Prompts* p) { current = p ? p : &defaultPrompts; }

int ShowMessage(Prompts& to, int id, PromptIcon icon, PromptButtons buttons,
                std::initializer_list<std::string_view> args) {
    return to.Show(id, icon, buttons, FormatMessage(id, args));
}

int ShowProblem(Prompts& to, const Problem& problem) {
    // A severity that is neither Error nor Warning gets the information icon.
    PromptIcon icon = problem.severity == Severity::Error     ? PromptIcon::Error
                      : problem.severity == Severity::Warning ? PromptIcon::Warning
                                                              : PromptIcon::Information;
    return to.Show(problem.id, icon, PromptButtons::Ok, problem.text());
}

int ShowMessage(int id, PromptIcon icon, PromptButtons buttons, std::initializer_list<std::string_view> args) {
    return ShowMessage(prompts(), id, icon, buttons, args);
}

bool PromptAsker::Confirm(const Question& question) {
    const PromptIcon icon = question.afterFailure ? PromptIcon::Error : PromptIcon::Question;
    // Only AnswerYes confirms; another answer, such as AnswerCancel, counts as No.
    return to_.Show(question.id, icon, PromptButtons::YesNo, question.text()) == AnswerYes;
}

}  // namespace vrx
