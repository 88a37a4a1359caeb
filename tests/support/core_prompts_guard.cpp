// Linked into the test programs of the libraries below the polling loop (see vrx_test): those
// libraries return problems and put their questions to an asker handed in, so a message shown
// through the process's prompts is a fault, and fails the test that caused it.
#include <gtest/gtest.h>

#include "platform/prompts.h"
#include "test_support.h"

namespace {

class FailingPrompts final : public vrx::Prompts {
public:
    int Show(int id, vrx::PromptIcon, vrx::PromptButtons, const std::string& text) override {
        ADD_FAILURE() << "a core library showed message " << id << " through the process's prompts (it returns "
                      << "a problem or asks an asker instead): " << text;
        return vrx::AnswerCancel;
    }
};

FailingPrompts failing;
// Before main(): the process's prompts start as the default ones, which these programs never use.
[[maybe_unused]] const bool guarded = (vrx::test::guardProcessPrompts(failing), true);

}  // namespace
