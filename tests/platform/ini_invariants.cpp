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

// Adds name unless it is there already, keeping at most `first` names from the text's start; the
// last name seen always takes the place after them, so writes reach the file's end as well.
void offer(std::vector<std::string>& names, std::size_t fixed, std::size_t first, std::string name) {
    if (std::find(names.begin(), names.end(), name) != names.end()) return;
    if (names.size() < fixed + first + 1) names.push_back(std::move(name));
    else names.back() = std::move(name);
}

// Names as they appear in the text, plus a few fixed ones, so writes hit existing and new entries.
// A few of each, whatever the file's size: every name costs a rewrite of the whole text.
Names candidateNames(const std::vector<std::string>& lines) {
    constexpr std::size_t kFixed = 2, kFirst = 2;
    Names n{{"Layout", "a"}, {"Left", "k"}};
    for (const auto& line : lines) {
        std::string t = trimmed(line);
        if (t.size() > 2 && t.front() == '[') {
            auto close = t.find(']');
            if (close != std::string::npos) {
                std::string s = trimmed(std::string_view(t).substr(1, close - 1));
                if (writableName(s, "]\r\n")) offer(n.sections, kFixed, kFirst, s);
            }
        } else if (auto eq = t.find('='); eq != std::string::npos) {
            std::string k = trimmed(std::string_view(t).substr(0, eq));
            if (writableName(k, "=\r\n[;#")) offer(n.keys, kFixed, kFirst, k);
        }
    }
    return n;
}

// Every original line but at most one appears, in order, in the rewritten text. In linear time:
// matched[i] is where the earliest match of before[0, i) in after ends, from[i] where the latest
// match of before[i, end) starts (-1: no match); leaving out line j works when both halves match
// and matched[j] <= from[j + 1].
bool keepsAllButOneLine(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    const long n = long(before.size()), m = long(after.size());
    std::vector<long> matched(std::size_t(n + 1), -1), from(std::size_t(n + 1), -1);
    matched[0] = 0;
    for (long i = 0; i < n && matched[std::size_t(i)] >= 0; ++i) {
        long k = matched[std::size_t(i)];
        while (k < m && after[std::size_t(k)] != before[std::size_t(i)]) ++k;
        if (k < m) matched[std::size_t(i + 1)] = k + 1;
    }
    from[std::size_t(n)] = m;
    for (long i = n - 1; i >= 0 && from[std::size_t(i + 1)] >= 0; --i) {
        long k = from[std::size_t(i + 1)] - 1;
        while (k >= 0 && after[std::size_t(k)] != before[std::size_t(i)]) --k;
        from[std::size_t(i)] = k;  // -1 when not found
    }
    for (long j = 0; j < n; ++j) {
        const long head = matched[std::size_t(j)], tail = from[std::size_t(j + 1)];
        if (head >= 0 && tail >= 0 && head <= tail) return true;
    }
    return n == 0;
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
            if (!keepsAllButOneLine(before, after)) return "a write lost lines it does not own";
        }
    }
    return {};
}

}  // namespace vrx::test
