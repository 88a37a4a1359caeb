#pragma once
// Every message box of the system goes through this one call. The Qt shell shows a QMessageBox,
// vrxtool prints and answers by its policy, tests script the answers and record the ids.
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/problem.h"

namespace vrx {

enum class PromptIcon { Error, Warning, Question, Information };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum PromptAnswer { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

class Prompts {
public:
    virtual ~Prompts() = default;
    // id: the string-table id of the message; text: the message with its placeholders filled.
    virtual int Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) = 0;
};

// Process-wide prompts: by default the message goes to stderr and the answer is Ok/Yes.
Prompts& prompts();
void setPrompts(Prompts* p);  // nullptr restores the default

// Shows message `id` from the string table with "%1"... filled from args, through `to` (or the
// process's prompts).
int ShowMessage(Prompts& to, int id, PromptIcon icon, PromptButtons buttons,
                std::initializer_list<std::string_view> args = {});
// Shows a problem an operation returned: its severity as the icon, with an OK button.
int ShowProblem(Prompts& to, const Problem& problem);

int ShowMessage(int id, PromptIcon icon, PromptButtons buttons, std::initializer_list<std::string_view> args = {});

// Puts an operation's questions through prompts: the question icon, Yes and No.
class PromptAsker final : public Asker {
public:
    explicit PromptAsker(Prompts& to) : to_(to) {}
    bool Confirm(const Question& question) override;

private:
    Prompts& to_;
};

}  // namespace vrx
