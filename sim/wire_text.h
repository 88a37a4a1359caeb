#pragma once
// The small text forms of the instrument's side of the line: its date-times (its own local clock),
// fields split at ";" with quoted texts kept whole, and quoted-text extraction.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vrx::sim {

// "YYYY-MM-DD hh:mm:ss" of t in local time.
std::string formatDateTime(std::time_t t);
// Reads "%d-%d-%d %d:%d:%d" as local time; false when a number or separator is missing or the
// calendar time does not exist.
bool parseDateTime(std::string_view text, std::time_t& out);

// Splits at ";" outside double quotes: a ";" inside a quoted text does not split its field.
std::vector<std::string_view> splitFields(std::string_view line);
// The text between the field's first double quote and the next one; false when there is no such
// pair or the text is longer than maxChars.
bool unquote(std::string_view field, std::size_t maxChars, std::string& out);

std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace vrx::sim
