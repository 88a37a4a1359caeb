/*
 * Gives each test known process-wide state (data folder, user locale, prompts) and scripted
 * answers in place of a user's. A scoped object saves the current setting when it is made and puts
 * that one back when it goes, so nested ones must end in reverse order. A prompts guard changes
 * this: once set it stays, and ScopedPrompts then neither installs itself nor restores anything.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/data_dir.h"
#include "platform/qt_user_locale.h"

namespace vrx::test {
namespace {

std::string makeTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/viridex-test-XXXXXX";
    // mkdtemp writes over the six X's in place, so the pattern must be a writable buffer;
    // afterwards it is the new folder's path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder");
    return pattern;
}

}  // namespace

bool decimalCommaRun() {
    const char* flag = std::getenv("VIRIDEX_TEST_DECIMAL_COMMA");
    return flag && std::string_view(flag) == "1";
}

void installRunUserLocale() {
    if (decimalCommaRun())
        setUserLocale(std::make_unique<QtUserLocale>(QLocale(QLocale::German, QLocale::Germany)));
    else
        setUserLocale(nullptr);
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ScopedDataDir::ScopedDataDir() : path_(makeTempFolder()), previous_(dataDir()) { setDataDir(path_); }

ScopedDataDir::~ScopedDataDir() {
    setDataDir(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {
Prompts* promptsGuard = nullptr;
}  // namespace

bool processPromptsGuarded() { return promptsGuard != nullptr; }

void guardProcessPrompts(Prompts& guard) {
    promptsGuard = &guard;
    setPrompts(&guard);
}

ScopedPrompts::ScopedPrompts(std::vector<int> answers) : answers_(std::move(answers)) {
    // previous_ stays null here, which tells the destructor to leave the guard in place.
    if (processPromptsGuarded()) return;
    previous_ = &prompts();
    setPrompts(this);
}

ScopedPrompts::~ScopedPrompts() {
    if (previous_) setPrompts(previous_);
}

int ScopedPrompts::Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) {
    shown_.push_back({id, icon, buttons, text});
    if (next_ < answers_.size()) return answers_[next_++];
    return (buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel) ? AnswerYes : AnswerOk;
}

std::vector<int> ScopedPrompts::ids() const {
    std::vector<int> out;
    for (const auto& s : shown_) out.push_back(s.id);
    return out;
}

bool ScriptedAsker::Confirm(const Question& question) {
    asked_.push_back(question);
    // The question is already recorded, so the size is its number in the script: the second
    // question makes it 2 and takes answers_[1].
    if (asked_.size() <= answers_.size()) return answers_[asked_.size() - 1];
    ADD_FAILURE() << "unexpected question " << question.id << ": " << question.text();
    return false;
}

std::vector<int> ScriptedAsker::ids() const {
    std::vector<int> out;
    for (const auto& q : asked_) out.push_back(q.id);
    return out;
}

std::string outcome(const Result<bool>& result) {
    if (!result) return "problem " + std::to_string(result.problem().id);
    return *result ? "true" : "false";
}

}  // namespace vrx::test
