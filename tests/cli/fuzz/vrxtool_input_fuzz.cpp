// Fuzz target: what vrxtool reads from its standard input and command line: stdin split into lines
// (the record lines of "project add", the command lines of "term", the answers of "sync"), and each
// line taken as a record line (with the reason for its refusal), a radio address and a sync preference.
// The first byte picks the line limit (bits 0-1) and the size of the pieces read() returns (bits 2-7).
// Each line is also taken as an answer at the terminal: a numbered choice and a yes or no.
//
// Checked against the harness's own rules: the lines are those of the whole input split at LF, CR and
// CR LF, each cut at the limit, however the pieces fall; a refused record line's reason names the
// field of the line that it quotes, by its number; a radio address is decimal 0 to 65535 or "0x" and
// hexadecimal up to FFFF, with at most five digits, and reads back from both its forms; the only
// preferences are "pc", "instrument" and "ask"; a choice is digits alone and no more than the choices
// offered; a yes or no is one of y, yes, n, no in any case.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/input_lines.h"
#include "cli/link_arguments.h"
#include "cli/record_lines.h"
#include "cli/terminal_asker.h"
#include "connection/headless_surface.h"
#include "platform/c_number.h"
#include "project/line_decoder.h"

namespace {

using vrx::cli::InputLine;

[[noreturn]] void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "vrxtool input: %s: \"%.*s\"\n", what, int(line.size()), line.data());
    std::abort();
}

// The lines of the whole input: line ends made one kind, then split; a last piece without an end is
// a line when it holds anything.
std::vector<InputLine> referenceLines(std::string_view input, std::size_t longest) {
    std::string text;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') continue;  // the CR of a CR LF
        text += input[i] == '\r' ? '\n' : input[i];
    }
    std::vector<InputLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string whole = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        lines.push_back({whole.substr(0, longest), whole.size() > longest});
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

void checkLines(std::string_view input, std::size_t longest, std::size_t piece, const std::vector<InputLine>& expected) {
    vrx::cli::LineSplitter splitter(longest);
    std::vector<InputLine> lines;
    InputLine line;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        splitter.Add(input.substr(at, piece));
        while (splitter.Next(line)) lines.push_back(line);
    }
    splitter.End();
    while (splitter.Next(line)) lines.push_back(line);
    if (lines.size() != expected.size()) fail("another number of lines", input);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].text != expected[i].text || lines[i].cut != expected[i].cut) fail("another line", lines[i].text);
}

// The record line as "project add" takes it: with its CR; a refusal's reason quotes the field it names.
void checkRecordLine(const std::string& typed) {
    static const vrx::ProjectParams params{};
    const std::string line = typed + '\r';
    vrx::DataRecord record{};
    std::string_view rest = line;
    if (vrx::decodeLine(params, nullptr, record, rest, nullptr)) return;
    const std::string reason = vrx::cli::rejectionReason(line, rest);
    if (reason.empty()) fail("a refusal without a reason", typed);
    if (!reason.starts_with("field ")) return;
    constexpr std::string_view kTail = "\" is not understood";
    long number = 0;
    const std::size_t digits = vrx::parseCLong(std::string_view(reason).substr(6), number);
    const std::size_t open = 6 + digits;
    if (digits == 0 || number < 1 || reason.compare(open, 2, " \"") != 0 || !reason.ends_with(kTail))
        fail("a reason not of its form", reason);
    const std::string quoted = reason.substr(open + 2, reason.size() - kTail.size() - open - 2);
    // The field of that number: the text between the (number-1)-th and the number-th ";".
    std::size_t start = 0;
    for (long n = 1; n < number; ++n) {
        start = line.find(';', start);
        if (start == std::string::npos) fail("a reason that names a field beyond the line", reason);
        ++start;
    }
    std::string field = line.substr(start, line.find(';', start) - start);
    if (!field.empty() && field.back() == '\r') field.pop_back();
    if (field != quoted) fail("a reason that quotes another field than it names", reason);
}

bool hexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void checkRadioAddress(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    bool form = !digits.empty() && digits.size() <= 5;
    for (char c : digits) form = form && (hex ? hexDigit(c) : c >= '0' && c <= '9');
    const unsigned long value = form ? std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10) : 0;
    const bool expected = form && value <= 0xFFFF;

    std::uint16_t address = 0;
    if (vrx::parseRadioAddress(text, address) != expected) fail("a radio address accepted against the rule, or refused", text);
    if (!expected) return;
    if (address != value) fail("a radio address of another value", text);
    std::uint16_t again = 0;
    if (!vrx::parseRadioAddress(std::to_string(address), again) || again != address ||
        !vrx::parseRadioAddress(vrx::cformat("0x%X", unsigned(address)), again) || again != address)
        fail("a radio address does not read back", text);
}

void checkPreference(const std::string& word) {
    const bool known = word == "pc" || word == "instrument" || word == "ask";
    if (vrx::ParseSyncPreference(word).has_value() != known) fail("a preference against the rule", word);
}

std::string blanksTrimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A numbered question's choice: digits alone (blanks around them), from 0 to the number of choices.
void checkChoice(const std::string& line) {
    const std::string digits = blanksTrimmed(line);
    const bool number = !digits.empty() && digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string::npos;
    for (std::size_t choices : {std::size_t(0), std::size_t(3), std::size_t(7)}) {
        const bool expected = number && std::strtoul(digits.c_str(), nullptr, 10) <= choices;
        const std::optional<int> choice = vrx::cli::choiceNumber(line, choices);
        if (choice.has_value() != expected) fail("a choice against the rule", line);
        if (choice && unsigned(*choice) != std::strtoul(digits.c_str(), nullptr, 10)) fail("another choice", line);
    }
}

// A yes/no answer: y, yes, n, no in any letter case, blanks around them.
void checkYesNo(const std::string& line) {
    std::string word = blanksTrimmed(line);
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::optional<bool> expected =
        word == "y" || word == "yes" ? std::optional<bool>(true) : word == "n" || word == "no" ? std::optional<bool>(false) : std::nullopt;
    if (vrx::cli::yesNoAnswer(line) != expected) fail("a yes/no answer against the rule", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::size_t kLimits[] = {1, 7, 64, 8190};  // the last: "project add"'s
    const std::size_t longest = kLimits[data[0] & 3];
    const std::size_t piece = 1 + (data[0] >> 2);
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<InputLine> lines = referenceLines(input, longest);
    checkLines(input, longest, piece, lines);
    for (const InputLine& line : lines) {
        if (line.cut) continue;
        checkRecordLine(line.text);
        checkRadioAddress(line.text);
        checkPreference(line.text);
        checkChoice(line.text);
        checkYesNo(line.text);
    }
    return 0;
}
