#include "stores/store_url.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/data_dir.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

constexpr std::string_view kSqliteScheme = "sqlite:";
constexpr std::string_view kPostgresSchemes[] = {"postgresql://", "postgres://"};
constexpr std::string_view kRedacted = "***";

std::size_t postgresSchemeLength(std::string_view text) {
    for (std::string_view scheme : kPostgresSchemes)
        if (text.starts_with(scheme)) return scheme.size();
    return 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A URL component with its %XX escapes read, as libpq reads it; a broken escape is kept as it stands.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A connection string of "key = value" pairs, as libpq reads one: a value ends at a blank unless it is
// quoted in single quotes; a backslash takes the character after it. The value of every "password"
// becomes '***'.
std::string redactedPairs(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    auto copyBlanks = [&] {
        while (i < text.size() && isSpace(text[i])) out += text[i++];
    };
    while (i < text.size()) {
        copyBlanks();
        const std::size_t nameStart = i;
        while (i < text.size() && text[i] != '=' && !isSpace(text[i])) ++i;
        const std::string_view name = text.substr(nameStart, i - nameStart);
        out += name;
        copyBlanks();
        if (i >= text.size() || text[i] != '=') break;
        out += text[i++];
        copyBlanks();
        const std::size_t valueStart = i;
        if (i < text.size() && text[i] == '\'') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '\\') ++i;
                else if (text[i] == '\'') {
                    ++i;
                    break;
                }
            }
        } else {
            for (; i < text.size() && !isSpace(text[i]); ++i)
                if (text[i] == '\\') ++i;
        }
        i = std::min(i, text.size());
        // Quoted, so that what follows it can never read as part of it.
        if (name == "password") out += "'" + std::string(kRedacted) + "'";
        else out += text.substr(valueStart, i - valueStart);
    }
    // What follows something libpq refuses is no connection string; from a "password" in it on, nothing is shown.
    const std::string_view rest = text.substr(std::min(i, text.size()));
    const auto password = rest.find("password");
    out += rest.substr(0, password);
    if (password != std::string_view::npos) out += kRedacted;
    return out;
}

struct ConninfoDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

}  // namespace

std::string RedactedStoreUrl(std::string_view text) {
    const std::size_t scheme = postgresSchemeLength(text);
    if (scheme == 0) return redactedPairs(text);
    std::string out(text.substr(0, scheme));
    std::string_view rest = text.substr(scheme);
    // libpq looks for the credentials up to the first "@" or "/": "user[:password]@", the password
    // ending at that first "@".
    if (const auto end = rest.find_first_of("@/"); end != std::string_view::npos && rest[end] == '@') {
        const std::string_view userinfo = rest.substr(0, end);
        const auto colon = userinfo.find(':');
        if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
            out += userinfo.substr(0, colon + 1);
            out += kRedacted;
        } else {
            out += userinfo;
        }
        out += '@';
        rest.remove_prefix(end + 1);
    }
    const auto query = rest.find('?');
    out += rest.substr(0, query);
    if (query == std::string_view::npos) return out;
    out += '?';
    rest.remove_prefix(query + 1);
    // Parameters "key=value" separated by "&"; the key is read with its escapes, as libpq reads it.
    for (std::size_t start = 0;;) {
        const auto amp = rest.find('&', start);
        const std::string_view parameter = rest.substr(start, amp == std::string_view::npos ? amp : amp - start);
        const auto equals = parameter.find('=');
        if (equals != std::string_view::npos && percentDecoded(parameter.substr(0, equals)) == "password") {
            out += parameter.substr(0, equals + 1);
            out += kRedacted;
        } else {
            out += parameter;
        }
        if (amp == std::string_view::npos) break;
        out += '&';
        start = amp + 1;
    }
    return out;
}

Result<StoreUrl> ParseStoreUrl(std::string_view text) {
    StoreUrl url;
    if (text.starts_with(kSqliteScheme)) {
        const std::string_view file = text.substr(kSqliteScheme.size());
        if (file.empty() || file.find('\0') != std::string_view::npos)
            return Problem(text_id::kStoreUrlNoFile, Severity::Error, {text});
        url.kind = StoreKind::Sqlite;
        url.target = file.front() == '/' ? std::string(file) : dataPath(file);
        url.shown = std::string(kSqliteScheme) + url.target;
        return url;
    }
    if (postgresSchemeLength(text) == 0) return Problem(text_id::kStoreUrlUnknown, Severity::Error, {RedactedStoreUrl(text)});
    const std::string shown = RedactedStoreUrl(text);
    if (text.find('\0') != std::string_view::npos) return Problem(text_id::kStoreUrlNotUnderstood, Severity::Error, {shown});
    const std::string conninfo(text);
    char* error = nullptr;
    // libpq's own reading decides what the URL holds; its complaint may quote the URL, so it is not shown.
    std::unique_ptr<PQconninfoOption, ConninfoDeleter> options(PQconninfoParse(conninfo.c_str(), &error));
    if (error) PQfreemem(error);
    if (!options) return Problem(text_id::kStoreUrlNotUnderstood, Severity::Error, {shown});
    for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
        if (std::strcmp(o->keyword, "password") == 0 && o->val != nullptr && o->val[0] != '\0')
            return Problem(text_id::kStoreUrlPassword, Severity::Error, {shown});
    }
    url.kind = StoreKind::Postgres;
    url.target = conninfo;
    url.shown = shown;
    return url;
}

}  // namespace vrx
