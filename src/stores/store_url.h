#pragma once
// The name of a record store: "sqlite:FILE" for an SQLite file on this PC, or a PostgreSQL connection
// URL ("postgresql://..." or "postgres://...") that libpq reads, with the password, where one is
// needed, kept in libpq's password file or service file. A URL that holds a password itself is
// refused, so that none ever stands on a command line, in the settings file or in a message.
#include <string>
#include <string_view>

#include "platform/problem.h"

namespace vrx {

enum class StoreKind { Sqlite, Postgres };

struct StoreUrl {
    StoreKind kind = StoreKind::Sqlite;
    std::string target;  // the SQLite file (a relative FILE lies in the data folder), or the URL for libpq
    std::string shown;   // the store as messages name it
};

// The store a URL names, or why it names none (its text shown with any password replaced).
Result<StoreUrl> ParseStoreUrl(std::string_view text);

// The text with every password libpq would read from it replaced by "***": user:PASSWORD@ and
// password=... of a URL, "password = ..." of a connection string of keys and values. Messages show a
// store's text only in this form.
std::string RedactedStoreUrl(std::string_view text);

// The settings of automatic publishing: section "Store", key "Url"; empty: none.
inline constexpr std::string_view kStoreSection = "Store";
inline constexpr std::string_view kStoreUrlKey = "Url";

}  // namespace vrx
