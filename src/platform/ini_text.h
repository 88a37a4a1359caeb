#pragma once
// The text of an INI file as the settings file keeps it: "[Section]" headers and "key=value" lines,
// found without regard to ASCII case, with blanks around names and values ignored. Every other line
// (comments, blank lines, garbage) is kept byte for byte, so a rewrite changes only the key written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrx {

class IniText {
public:
    explicit IniText(std::string_view content);

    // The value of the first key of that name in the first section of that name.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Sets the key, adding it (and the section) at the end when missing. Callers pass names and
    // values without line breaks (see Settings).
    void Set(std::string_view section, std::string_view key, std::string_view value);

    std::string Text() const;

private:
    struct Range {
        std::size_t header;  // index of the section's header line
        std::size_t end;     // index one past the section's last line
    };
    std::optional<Range> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(const Range& range, std::string_view key) const;

    std::vector<std::string> lines_;  // raw lines without the '\n' (a CRLF file keeps its '\r')
    std::string newLineEnd_;           // "\r" when the file uses CRLF, so added lines match
};

}  // namespace vrx
