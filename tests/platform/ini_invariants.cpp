#include "ini_invariants.h"

#include <algorithm>
#include <vector>

#include "platform/ini_text.h"

namespace vrx::test {
namespace {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        lines.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

// ASCII only, as names are matched in the settings file, whatever the process locale.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Names a writer could use: not empty, no line break, nothing that would change the line's meaning.
bool writableName(const std::string& name, std::string_view forbidden) {
    return !name.empty() && name.find_first_of(forbidden) == std::string::npos && trimmed(name) == name;
}

struct Names {
    std::vector<std::string> sections, keys;
};

// Names as they appear in the text, plus a few fixed ones, so writes hit existing and new entries.
Names candidateNames(const std::vector<std::string>& lines) {
    Names n{{"Layout", "a"}, {"Left", "k"}};
    for (const auto& line : lines) {
        if (n.sections.size() > 6 && n.keys.size() > 6) break;
        std::string t = trimmed(line);
        if (t.size() > 2 && t.front() == '[') {
            auto close = t.find(']');
            if (close != std::string::npos) {
                std::string s = trimmed(std::string_view(t).substr(1, close - 1));
                if (writableName(s, "]\r\n")) n.sections.push_back(s);
            }
        } else if (auto eq = t.find('='); eq != std::string::npos) {
            std::string k = trimmed(std::string_view(t).substr(0, eq));
            if (writableName(k, "=\r\n[;#")) n.keys.push_back(k);
        }
    }
    return n;
}

// Every original line but at most `replaced` of them appears, in order, in the rewritten text
// (the longest common subsequence of lines covers the rest).
bool keepsLines(const std::vector<std::string>& before, const std::vector<std::string>& after, std::size_t replaced) {
    std::vector<std::size_t> row(after.size() + 1, 0), next(after.size() + 1, 0);
    for (const auto& line : before) {
        for (std::size_t j = 0; j < after.size(); ++j)
            next[j + 1] = line == after[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
        std::swap(row, next);
    }
    return row[after.size()] + replaced >= before.size();
}

}  // namespace

std::string checkIniInvariants(std::string_view content) {
    IniText text(content);
    std::string expected(content);
    if (!expected.empty() && expected.back() != '\n') expected += '\n';
    if (text.Text() != expected) return "an untouched file does not read back byte for byte";

    auto before = splitLines(content);
    Names names = candidateNames(before);
    const std::string value = "v=1;[x]";
    for (const auto& section : names.sections) {
        for (const auto& key : names.keys) {
            IniText changed(content);
            auto otherKey = names.keys.front() == key ? names.keys.back() : names.keys.front();
            auto otherBefore = changed.Get(section, otherKey);
            changed.Set(section, key, value);
            std::string rewritten = changed.Text();
            IniText reread(rewritten);
            if (reread.Get(section, key) != value) return "[" + section + "] " + key + " does not read back";
            if (!sameIgnoringCase(otherKey, key) && reread.Get(section, otherKey) != otherBefore)
                return "[" + section + "] " + otherKey + " changed by a write of " + key;
            auto after = splitLines(rewritten);
            if (after.size() > before.size() + 3) return "a write added more than a section and a key";
            if (!keepsLines(before, after, 1)) return "a write lost lines it does not own";
        }
    }
    return {};
}

}  // namespace vrx::test
