/*
 * Keeps the text as raw lines and interprets them anew at each lookup, so no parsed copy can fall
 * out of step with them. The constructor splits at line feeds, Get and Set find the section's
 * range of lines and then the key inside it, and Text joins the lines again. A range is a pair of
 * line indexes, so it holds only until a line is inserted.
 */
#include "platform/ini_text.h"

namespace vrx {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// "[name]" with optional blanks; the name is what lies between the brackets, trimmed.
std::optional<std::string_view> sectionName(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    auto close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Text after the closing bracket is ignored. "[ Log ]" has its bracket at 6, so the five
    // characters from 1 are trimmed to "Log".
    return trim(t.substr(1, close - 1));
}

// Both views point into the line that was parsed, so they must not outlive it or a change to it.
struct KeyLine {
    std::string_view key, value;
};

// "key=value"; comment lines (";" or "#") and lines without "=" or without a key are not keys.
std::optional<KeyLine> keyLine(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return std::nullopt;
    auto eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = trim(t.substr(0, eq));
    if (key.empty()) return std::nullopt;
    // Only the first "=" divides: "a=b=c" gives the key "a" and the value "b=c". An empty value is
    // allowed.
    return KeyLine{key, trim(t.substr(eq + 1))};
}

}  // namespace

IniText::IniText(std::string_view content) {
    std::size_t start = 0;
    while (start < content.size()) {
        auto nl = content.find('\n', start);
        if (nl == std::string_view::npos) {
            lines_.emplace_back(content.substr(start));
            break;
        }
        lines_.emplace_back(content.substr(start, nl - start));
        start = nl + 1;
    }
    // The first line alone decides the style of added lines; existing lines keep their own
    // endings.
    if (!lines_.empty() && !lines_.front().empty() && lines_.front().back() == '\r') newLineEnd_ = "\r";
}

std::optional<IniText::Range> IniText::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto name = sectionName(lines_[i]);
        if (!name || !sameName(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines_.size() && !sectionName(lines_[end])) ++end;
        // The section runs to the next header of whatever name, or to the end of the text. A later
        // section of the same name is not searched.
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> IniText::FindKey(const Range& range, std::string_view key) const {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        auto kl = keyLine(lines_[i]);
        if (kl && sameName(kl->key, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniText::Get(std::string_view section, std::string_view key) const {
    auto range = FindSection(section);
    if (!range) return std::nullopt;
    auto index = FindKey(*range, key);
    if (!index) return std::nullopt;
    // FindKey returns only lines that keyLine accepts, so parsing the line again cannot come back
    // empty.
    return std::string(keyLine(lines_[*index])->value);
}

void IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(key) + "=" + std::string(value) + newLineEnd_;
    auto range = FindSection(section);
    if (!range) {
        if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.push_back(newLineEnd_);
        lines_.push_back("[" + std::string(section) + "]" + newLineEnd_);
        lines_.push_back(std::move(line));
        return;
    }
    if (auto index = FindKey(*range, key)) {
        // The whole line is replaced, so the caller's spelling of the key and no blanks around "="
        // take over.
        lines_[*index] = std::move(line);
        return;
    }
    // After the section's last non-blank line, so the blank line before the next section stays.
    std::size_t at = range->end;
    while (at > range->header + 1 && trim(lines_[at - 1]).empty()) --at;
    // With the header at 0, a key at 1, a blank line at 2 and the next header at 3, the new line
    // goes in at 2.
    lines_.insert(lines_.begin() + std::ptrdiff_t(at), std::move(line));
}

std::string IniText::Text() const {
    std::string out;
    for (const auto& l : lines_) {
        out += l;
        out += '\n';
    }
    return out;
}

}  // namespace vrx
