#pragma once
// Column titles over several lines, where a narrow column or a fixed-width field cannot hold them
// on one: the table's two-line headers and the fixed-width export's header lines break a title at
// the same places.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vrx {

// Where a title may be broken: `end` is where the first line stops, `next` where the second
// starts. After a blank (which neither line keeps), and after "-", "/" or "," (which the first
// line keeps), never at the title's edges.
struct TitleBreak {
    std::size_t end, next;
};
std::vector<TitleBreak> titleBreaks(std::string_view title);

// The title as one or two lines, so that the wider line is as narrow as `measure` says it can be,
// or at the units (", ") when that is at most half as wide again; one line when no break makes it
// narrower.
std::vector<std::string> titleInTwoLines(std::string_view title, const std::function<int(std::string_view)>& measure);

// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t utf8Length(std::string_view text);

// The title in pieces of at most `width` characters (UTF-8), each as long as it can be up to a
// break; a stretch without a break is cut after `width` characters. One empty piece for an empty
// title.
std::vector<std::string> wrapTitle(std::string_view title, std::size_t width);

}  // namespace vrx
