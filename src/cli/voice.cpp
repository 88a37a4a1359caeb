/*
 * Prepares text for the terminal and reports on stderr. The fail overloads and CliPrompts end in
 * say, which joins a message into one line, escapes it and puts the stored command name in front.
 * That name is shared by the whole process, so it has to be set before the messages that should
 * carry it. runGuarded turns an exception leaving its body into such a line and an exit code.
 */
#include "cli/voice.h"

#include <cstdio>
#include <exception>

#include "platform/c_number.h"

namespace vrx::cli {
namespace {

std::string& current() {
    static std::string name;
    return name;
}

}  // namespace

void setCommandName(std::string name) { current() = std::move(name); }
const std::string& commandName() { return current(); }

std::string shownText(std::string_view utf8) {
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F) {
            shown += cformat("\\x%02X", unsigned(c));
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += cformat("\\u%04X", unsigned(next));  // U+0080..U+009F, the C1 controls
            ++i;
        } else {
            shown += char(c);
        }
    }
    return shown;
}

std::string oneLine(std::string_view text) {
    std::string line;
    bool pendingSpace = false;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            // A break only marks a space as due, so a run of breaks gives one space, and breaks at
            // the start or end give none: "a\r\n\r\nb" becomes "a b".
            pendingSpace = !line.empty();
            continue;
        }
        if (pendingSpace && c != ' ') line += ' ';
        pendingSpace = false;
        line += c;
    }
    return line;
}

void say(std::string_view what) {
    const std::string& name = commandName();
    // oneLine must run before shownText, which would otherwise turn the line breaks into visible
    // \x0A.
    std::fprintf(stderr, "vrxtool%s%s: %s\n", name.empty() ? "" : " ", name.c_str(), shownText(oneLine(what)).c_str());
    std::fflush(stderr);
}

void say(const Problem& problem) { say(problem.text()); }

int fail(std::string_view what, int exitCode) {
    say(what);
    return exitCode;
}

int fail(const Problem& problem, int exitCode) { return fail(problem.text(), exitCode); }

int runGuarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        // The stack is already unwound here, so a prompt handler that lived in body would be gone;
        // resetting first keeps it from being called.
        setPrompts(nullptr);
        return fail(std::string("internal error: ") + e.what(), kInternalErrorExit);
    } catch (...) {
        setPrompts(nullptr);
        return fail("internal error: an exception of unknown type", kInternalErrorExit);
    }
}

std::string counted(long long n, std::string_view one, std::string_view many) {
    return cformat("%lld ", n) + std::string(n == 1 ? one : many);
}

int CliPrompts::Show(int, PromptIcon, PromptButtons buttons, const std::string& text) {
    switch (buttons) {
    case PromptButtons::Ok:
        say(text);
        return AnswerOk;
    case PromptButtons::OkCancel:
        say(oneLine(text) + (yes_ ? " - Ok (--yes)" : " - Cancel (--yes answers Ok)"));
        return yes_ ? AnswerOk : AnswerCancel;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        say(oneLine(text) + (yes_ ? " - Yes (--yes)" : " - No (--yes answers Yes)"));
        return yes_ ? AnswerYes : AnswerNo;
    }
    // Reached only by a value outside the enumerators above, and treated as a refusal.
    return AnswerCancel;
}

}  // namespace vrx::cli
