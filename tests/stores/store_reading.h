#pragma once
// A store read back the way an analyst reads it: plain SQL through SQLite's and libpq's own calls,
// none of the program's store code. Every field comes as text (NULL as none); a real as its shortest
// exact text, a truth value as "1" or "0" in both back ends.
#include <optional>
#include <string>
#include <vector>

namespace vrx::test {

using Field = std::optional<std::string>;
using Rows = std::vector<std::vector<Field>>;

// The rows of a query of an SQLite file; a failure is a GTest failure and no rows.
Rows sqliteRows(const std::string& file, const std::string& sql);
// The rows of a query of a PostgreSQL database.
Rows postgresRows(const std::string& url, const std::string& sql);
// Runs statements that return nothing (a test's own setup); false with a GTest failure when one fails.
bool sqliteExec(const std::string& file, const std::string& sql);
bool postgresExec(const std::string& url, const std::string& sql);

// The SQL of the README's block that begins with the comment line `firstLine` ("-- ...").
std::string readmeSql(const std::string& firstLine);

}  // namespace vrx::test
