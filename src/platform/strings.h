#pragma once
// The system's string table: one place that maps resource ids to the system's own texts
// (messages, captions, column titles and units, alarm categories).
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vrx {

struct TextEntry {
    int id;
    std::string_view text;
};

// The whole table, in source order (for checks such as "every id appears once").
std::span<const TextEntry> AllTexts();

// The text of resource `id`; empty when the table has no such entry.
std::string_view LoadText(int id);

// Message formatting: "%1", "%2", ... in the text are replaced by the arguments in order.
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args);
std::string FormatText(std::string_view text, std::span<const std::string_view> args);
std::string FormatMessage(int id, std::initializer_list<std::string_view> args = {});

}  // namespace vrx
