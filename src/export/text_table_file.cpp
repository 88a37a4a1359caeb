/*
 * Turns rows of fields into bytes for a sink, either separated and quoted where needed or padded
 * to a fixed width. A row is BeginLine, AddField for each text, then EndLine; AddHeader makes
 * these calls itself. The bytes gather in one buffer, which EndLine hands on once it has grown to
 * kFlushSize and the destructor empties at the end, so the sink must outlive the object.
 */
#include "export/text_table_file.h"

#include <algorithm>

#include "export/title_lines.h"

namespace vrx {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

bool needsQuotes(std::string_view text, char separator) {
    const char special[] = {separator, '"', '\r', '\n'};
    return text.find_first_of(std::string_view(special, sizeof special)) != std::string_view::npos;
}

}  // namespace

bool isCsvPath(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() < 4) return false;
    const std::string_view ext = name.substr(name.size() - 4);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return ext[0] == '.' && lower(ext[1]) == 'c' && lower(ext[2]) == 's' && lower(ext[3]) == 'v';
}

bool StdoutSink::Write(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

void CTextTableFile::AddField(std::string_view text) {
    if (csv()) {
        if (fieldCount_ != 0) buffer_ += separator_;
        if (needsQuotes(text, separator_)) {
            buffer_ += '"';
            for (char c : text) {
                // Each quote is written twice: with ";" as separator, the text a;"b" goes out as
                // "a;""b""".
                if (c == '"') buffer_ += '"';
                buffer_ += c;
            }
            buffer_ += '"';
        } else {
            buffer_ += text;
        }
    } else {
        const std::size_t length = utf8Length(text);
        // Counted in characters, not bytes: nine characters get eleven blanks before them. A text
        // of 20 or more gets none and goes out whole, pushing the rest of its line to the right.
        if (length < std::size_t(kTextFieldWidth)) buffer_.append(std::size_t(kTextFieldWidth) - length, ' ');
        buffer_ += text;
    }
    ++fieldCount_;
}

void CTextTableFile::AddHeader(const std::vector<std::string>& titles) {
    std::vector<std::vector<std::string>> pieces;
    std::size_t lines = 1;
    if (!csv()) {
        // Each piece leaves its field a blank at least, so no two titles run together.
        for (const std::string& title : titles) {
            pieces.push_back(wrapTitle(title, kTextFieldWidth - 1));
            lines = std::max(lines, pieces.back().size());
        }
    }
    for (std::size_t line = 0; line < lines; ++line) {
        BeginLine();
        for (std::size_t t = 0; t < titles.size(); ++t) {
            if (csv())
                AddField(titles[t]);
            else
                AddField(line < pieces[t].size() ? pieces[t][line] : std::string());
        }
        EndLine();
    }
}

void CTextTableFile::EndLine() {
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushSize) Flush();
}

bool CTextTableFile::Flush() {
    // After one failed write nothing more reaches the sink, but the buffer is still emptied, so
    // further rows do not pile up in memory.
    if (!buffer_.empty() && !failed_) failed_ = !sink_.Write(buffer_);
    buffer_.clear();
    return !failed_;
}

}  // namespace vrx
