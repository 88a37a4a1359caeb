#include "refdb/xml_text.h"

#include <cstring>
#include <string_view>

#include "platform/safe_file.h"

namespace vrx {
namespace {

constexpr int kMaxXmlDepth = 200;
// TinyXML steps over a whole UTF-8 sequence by its lead byte, so a lead byte among the last bytes of
// the text carries it past the terminating NUL. Padding lets every such step land on a NUL again.
constexpr std::size_t kParserPadding = 64;

// CR LF and lone CR become LF, as TinyXML does when it loads a file itself.
std::string withUnixLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return out;
}

// Position just after the first `end` at or after `from`, or the end of the text.
std::size_t skipPast(std::string_view text, std::size_t from, std::string_view end) {
    std::size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

// An upper bound of the element nesting TinyXML would build: start tags that are not self-closing
// open a level, end tags close one; comments, CDATA, declarations and quoted values are skipped.
bool nestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i = skipPast(text, i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = skipPast(text, i + 9, "]]>");
        } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
            i = skipPast(text, i + 2, ">");
        } else if (rest.starts_with("</")) {
            if (depth > 0) --depth;
            i = skipPast(text, i + 2, ">");
        } else {
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < text.size(); ++j) {
                char c = text[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= text.size() || text[j - 1] != '/') {
                if (++depth > maxDepth) return false;
            }
            i = j;
        }
    }
    return true;
}

}  // namespace

bool parseXmlText(std::string text, TiXmlDocument& doc, TiXmlEncoding encoding) {
    text = withUnixLineEnds(text);
    // TinyXML stops at a NUL byte; what follows it is not part of the document it sees.
    text.resize(std::strlen(text.c_str()));
    if (!nestingWithin(text, kMaxXmlDepth)) return false;
    text.append(kParserPadding, '\0');
    doc.Parse(text.c_str(), nullptr, encoding);
    return !doc.Error();
}

bool loadXmlFile(const std::string& path, TiXmlDocument& doc, TiXmlEncoding encoding) {
    std::string text;
    return readFile(path, text) && parseXmlText(std::move(text), doc, encoding);
}

std::string printXml(const TiXmlDocument& doc) {
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
}

}  // namespace vrx
