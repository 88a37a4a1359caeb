#pragma once
// vrxtool's one voice: every error, note and question is one line on stderr that begins with
// "vrxtool COMMAND: " (COMMAND the chosen subcommand path, such as "project add"), and texts that come
// from files or the instrument are shown with their control characters escaped.
#include <functional>
#include <string>
#include <string_view>

#include "platform/prompts.h"

namespace vrx::cli {

// The subcommand path the messages carry; empty before one is chosen ("vrxtool: ...").
void setCommandName(std::string name);
const std::string& commandName();

// A text for the terminal: control characters (C0, DEL and the C1 range of UTF-8) as \xNN or
// \u00NN, so that a name can neither split a line nor send terminal escapes.
std::string shownText(std::string_view utf8);

// A message of several lines (as the string table has them) as one: the lines joined by one space.
std::string oneLine(std::string_view text);

// "vrxtool COMMAND: what" on stderr, as one escaped line.
void say(std::string_view what);
void say(const Problem& problem);
// say(what), then the exit code to return.
int fail(std::string_view what, int exitCode = 1);
// The problem an operation returned, as one line; then the exit code.
int fail(const Problem& problem, int exitCode = 1);

// Runs body; anything it throws ends as one line "internal error: ..." and exit code 70, and the
// default prompts come back.
inline constexpr int kInternalErrorExit = 70;  // EX_SOFTWARE
int runGuarded(const std::function<int()>& body);

// "1 sensor", "2 sensors", "0 sensors".
std::string counted(long long n, std::string_view one, std::string_view many);

// The prompt policy: every message becomes one line of the voice; a question is answered No (Cancel)
// unless the user gave --yes, so nothing is ever changed by an answer nobody gave.
class CliPrompts final : public Prompts {
public:
    explicit CliPrompts(bool yes) : yes_(yes) {}
    int Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) override;

private:
    bool yes_;
};

}  // namespace vrx::cli
