#pragma once
// Test support for every GoogleTest program of the system.
//
// Every program made with vrx_test() links vrx_test_support, which provides main(): it creates a
// QCoreApplication first (so the process locale is the environment's, as in the shipped programs),
// points the data folder at a fresh temporary folder for the whole run, and, when the environment
// says VIRIDEX_TEST_DECIMAL_COMMA=1 (the "_decimal_comma" run of LOCALE_SENSITIVE tests), installs
// a German user locale whose decimal separator is ",". Do not link GTest::gtest_main.
//
// Per test:
//   vrx::test::ScopedDataDir data;      // own empty data folder, removed afterwards; data.file("x.phj")
//   vrx::test::ScopedFakeClock clock;   // vrx::clock() is clock.fake until the scope ends
//   vrx::test::ScopedPrompts answers({vrx::AnswerNo});  // scripted answers; answers.shown() lists ids
//   vrx::test::ScriptedAsker asker({true, false});      // an operation's questions: Yes, then No
//   vrx::test::outcome(rules.Ok(asker))                 // "true", "false" or "problem 10055"
//
// In the test programs of the libraries below the polling loop (records, refdb, project, link,
// commands, export, models, stores) the process's prompts fail the test on any call: those
// libraries return problems and take an asker instead. A ScopedPrompts there only answers where it
// is handed in.
//   vrx::test::ScopedUserLocale de(std::make_unique<vrx::QtUserLocale>(QLocale(QLocale::German)));
//   vrx::test::decimalCommaRun()        // true in the decimal-comma run
//   vrx::test::folderEntries(data.path())  // sorted names, e.g. to see no temporary file is left
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/problem.h"
#include "platform/prompts.h"
#include "platform/user_locale.h"

namespace vrx::test {

// True when this run plays a user with a decimal comma (VIRIDEX_TEST_DECIMAL_COMMA=1).
bool decimalCommaRun();
// The user locale of this run: the decimal-comma one or the system one.
void installRunUserLocale();

// The names in a folder, sorted, without "." and ".."; empty when it cannot be read. For checks such
// as "a rewrite left no temporary file behind".
std::vector<std::string> folderEntries(const std::string& folder);

// A new empty data folder for one test; the previous data folder is restored and the new one
// removed with everything in it when the object goes.
class ScopedDataDir {
public:
    ScopedDataDir();
    ~ScopedDataDir();
    ScopedDataDir(const ScopedDataDir&) = delete;
    ScopedDataDir& operator=(const ScopedDataDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
    std::string previous_;
};

class ScopedFakeClock {
public:
    explicit ScopedFakeClock(std::time_t start = 1767225600) : fake(start) { setClock(&fake); }
    ~ScopedFakeClock() { setClock(nullptr); }
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

    FakeClock fake;
};

// Records every message shown and answers from a script; once the script is used up it answers
// Ok/Yes like the default prompts.
class ScopedPrompts final : public Prompts {
public:
    struct Shown {
        int id;
        PromptIcon icon;
        PromptButtons buttons;
        std::string text;
    };

    explicit ScopedPrompts(std::vector<int> answers = {});
    ~ScopedPrompts() override;
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

    int Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) override;
    const std::vector<Shown>& shown() const { return shown_; }
    std::vector<int> ids() const;

private:
    std::vector<int> answers_;
    std::size_t next_ = 0;
    std::vector<Shown> shown_;
    Prompts* previous_ = nullptr;  // the process's prompts this one stands in for; null: not installed
};

// Answers the questions of an operation from a script (true: Yes) and records them. A question
// beyond the script fails the test and is answered No.
class ScriptedAsker final : public Asker {
public:
    explicit ScriptedAsker(std::vector<bool> answers = {}) : answers_(std::move(answers)) {}
    bool Confirm(const Question& question) override;
    const std::vector<Question>& asked() const { return asked_; }
    std::vector<int> ids() const;

private:
    std::vector<bool> answers_;
    std::vector<Question> asked_;
};

// What an operation that returns Result<bool> said, as a test compares it: "true", "false", or
// "problem N" with the problem's message id.
std::string outcome(const Result<bool>& result);

// Whether this program is one of the core's, whose process prompts fail the test on any call.
bool processPromptsGuarded();
// Called once by the guard of those programs (core_prompts_guard.cpp).
void guardProcessPrompts(Prompts& guard);

// Installs a user locale for one scope; afterwards the run's own user locale is back.
class ScopedUserLocale {
public:
    explicit ScopedUserLocale(std::unique_ptr<UserLocale> locale) { setUserLocale(std::move(locale)); }
    ~ScopedUserLocale() { installRunUserLocale(); }
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;
};

}  // namespace vrx::test
