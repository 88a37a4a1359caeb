#include "export/title_lines.h"

#include <algorithm>

namespace vrx {
namespace {

bool keptBreak(char c) { return c == '-' || c == '/' || c == ','; }

// The byte where the character after the first `count` characters starts.
std::size_t byteOfCharacter(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == count) return i;
        ++seen;
    }
    return text.size();
}

}  // namespace

std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<TitleBreak> titleBreaks(std::string_view title) {
    std::vector<TitleBreak> breaks;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (title[i] == ' ') {
            std::size_t j = i;
            while (j < title.size() && title[j] == ' ') ++j;
            if (i > 0 && j < title.size()) breaks.push_back({i, j});
            i = j - 1;
        } else if (keptBreak(title[i]) && i + 1 < title.size() && title[i + 1] != ' ') {
            breaks.push_back({i + 1, i + 1});
        }
    }
    return breaks;
}

std::vector<std::string> titleInTwoLines(std::string_view title, const std::function<int(std::string_view)>& measure) {
    int best = measure(title);
    const TitleBreak* chosen = nullptr;
    const std::vector<TitleBreak> breaks = titleBreaks(title);
    for (const TitleBreak& b : breaks) {
        const int wider = std::max(measure(title.substr(0, b.end)), measure(title.substr(b.next)));
        if (wider < best) {
            best = wider;
            chosen = &b;
        }
    }
    if (!chosen) return {std::string(title)};
    // Quantity above, units below reads best: that break is taken when it costs at most half as
    // much width again as the narrowest.
    const std::size_t comma = title.rfind(", ");
    for (const TitleBreak& b : breaks) {
        if (b.end != comma + 1 || comma == std::string_view::npos) continue;
        const int wider = std::max(measure(title.substr(0, b.end)), measure(title.substr(b.next)));
        if (wider < measure(title) && 2 * wider <= 3 * best) chosen = &b;
    }
    return {std::string(title.substr(0, chosen->end)), std::string(title.substr(chosen->next))};
}

namespace {

// Each piece as long as it can be up to a break; a stretch without one is cut after `width`.
std::vector<std::string> wrapGreedily(std::string_view title, std::size_t width) {
    std::vector<std::string> pieces;
    while (utf8Length(title) > width) {
        std::size_t end = 0, next = 0;
        for (const TitleBreak& b : titleBreaks(title)) {
            if (utf8Length(title.substr(0, b.end)) > width) break;
            end = b.end;
            next = b.next;
        }
        if (end == 0) end = next = byteOfCharacter(title, width);
        pieces.emplace_back(title.substr(0, end));
        title.remove_prefix(next);
    }
    pieces.emplace_back(title);
    return pieces;
}

}  // namespace

std::vector<std::string> wrapTitle(std::string_view title, std::size_t width) {
    if (width == 0) width = 1;
    // A title's units ("..., units") stay whole where they fit a piece of their own.
    const std::size_t comma = title.rfind(", ");
    if (utf8Length(title) <= width || comma == std::string_view::npos || comma == 0) return wrapGreedily(title, width);
    std::vector<std::string> pieces = wrapGreedily(title.substr(0, comma + 1), width);
    std::vector<std::string> units = wrapGreedily(title.substr(comma + 2), width);
    if (utf8Length(pieces.back()) + 1 + utf8Length(units.front()) <= width) {
        pieces.back() += ' ';
        pieces.back() += units.front();
        units.erase(units.begin());
    }
    pieces.insert(pieces.end(), units.begin(), units.end());
    return pieces;
}

}  // namespace vrx
