/*
 * Reads and changes a store without the store's own code. Each database call opens a connection,
 * runs its SQL and closes it again, so it sees what others have committed. Values of both
 * databases come back as text in one form, with NULL as no value, so one set of expectations fits
 * either. A failure is reported to GTest and the call still returns, so callers get false, no rows
 * or the rows read so far.
 */
#include "store_reading.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "platform/c_number.h"

namespace vrx::test {

Rows sqliteRows(const std::string& file, const std::string& sql) {
    Rows rows;
    sqlite3* db = nullptr;
    // Read-only, so a missing file is a failure and is not created empty.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << file << ": " << sqlite3_errmsg(db);
        // SQLite hands out a handle even when opening fails; it carries the message and still has
        // to be closed.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
    } else {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            auto& row = rows.emplace_back();
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_NULL: row.emplace_back(); break;
                // SQLite's own text of a double may drop digits that a comparison needs.
                case SQLITE_FLOAT: row.emplace_back(shortestNumber(sqlite3_column_double(s, c))); break;
                default: row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
                }
            }
        }
        // The loop also ends on an error such as a lock, which would otherwise look like a shorter
        // result.
        if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

bool sqliteExec(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool done = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    // `error` stays null when the opening failed; the handle then has the message.
    if (!done) ADD_FAILURE() << (error ? error : sqlite3_errmsg(db)) << "\n" << sql;
    sqlite3_free(error);
    sqlite3_close(db);
    return done;
}

Rows postgresRows(const std::string& url, const std::string& sql) {
    Rows rows;
    PGconn* c = PQconnectdb(url.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        ADD_FAILURE() << PQerrorMessage(c);
        PQfinish(c);
        return rows;
    }
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << PQresultErrorMessage(r) << "\n" << sql;
    } else {
        for (int i = 0; i < PQntuples(r); ++i) {
            auto& row = rows.emplace_back();
            for (int f = 0; f < PQnfields(r); ++f) {
                if (PQgetisnull(r, i, f)) {
                    row.emplace_back();
                    continue;
                }
                const char* text = PQgetvalue(r, i, f);
                // The fixed type id of boolean in PostgreSQL. Its text is t or f, turned into the
                // 1 or 0 that SQLite gives.
                constexpr Oid kBoolean = 16;
                if (PQftype(r, f) == kBoolean) row.emplace_back(std::string(text[0] == 't' ? "1" : "0"));
                else row.emplace_back(std::string(text));
            }
        }
    }
    PQclear(r);
    PQfinish(c);
    return rows;
}

bool postgresExec(const std::string& url, const std::string& sql) {
    PGconn* c = PQconnectdb(url.c_str());
    PGresult* r = PQstatus(c) == CONNECTION_OK ? PQexec(c, sql.c_str()) : nullptr;
    // A statement that returns rows counts as failed here; those belong in postgresRows().
    const bool done = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!done) ADD_FAILURE() << (r ? PQresultErrorMessage(r) : PQerrorMessage(c)) << "\n" << sql;
    PQclear(r);
    PQfinish(c);
    return done;
}

std::string readmeSql(const std::string& firstLine) {
    std::ifstream in(std::string(VIRIDEX_SOURCE_DIR) + "/README.md");
    std::string line, sql;
    bool inBlock = false, found = false;
    while (std::getline(in, line)) {
        if (!inBlock) {
            inBlock = line == "```sql";
            continue;
        }
        if (line == "```") {
            if (found) return sql;
            inBlock = false;
            sql.clear();
            continue;
        }
        // `sql` is empty only at the start of a block, so the line is not matched further down in
        // one. The text is returned when the closing fence is met.
        if (sql.empty() && line == firstLine) found = true;
        sql += line;
        sql += '\n';
    }
    ADD_FAILURE() << "README.md has no ```sql block beginning with " << firstLine;
    return {};
}

}  // namespace vrx::test
