#include "stores/postgres_store.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <unordered_map>

#include "platform/c_number.h"
#include "stores/sql_store.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

// Waits this long for a server that does not answer, and for a table another session keeps locked,
// unless the URL says otherwise.
constexpr const char* kConnectTimeoutSeconds = "10";
constexpr const char* kSessionOptions = "-c lock_timeout=3s";

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

// libpq's words end with a line break; a message is one piece of text.
std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

// One element of an array literal, quoted so that no character of it can end the element.
void appendArrayElement(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

class ArrayText {
public:
    ArrayText() { text_ = "{"; }
    void add(std::string_view element) {
        separate();
        appendArrayElement(text_, element);
    }
    void addNumber(long long n) {
        separate();
        text_ += std::to_string(n);
    }
    void addReal(const std::optional<double>& x) {
        separate();
        if (x) appendShortestNumber(*x, text_);
        else text_ += "NULL";
    }
    void addFlag(bool on) {
        separate();
        text_ += on ? 't' : 'f';
    }
    const std::string& finished() {
        text_ += '}';
        return text_;
    }

private:
    void separate() {
        if (text_.size() > 1) text_ += ',';
    }
    std::string text_;
};

class PostgresStore final : public SqlStore {
public:
    PostgresStore(PGconn* connection, std::string shown) : SqlStore(std::move(shown)), connection_(connection) {}
    ~PostgresStore() override { PQfinish(connection_); }

    Done Configure() { return SetUp(PostgresSchema()); }

    Result<std::size_t> AddRecords(const StoreProjectKeys& keys, const RecordBatch& batch) override {
        if (batch.records.empty()) return std::size_t(0);
        return InTransaction([&]() -> Result<std::size_t> {
            // The whole batch in two statements: its records, then the readings of those the store
            // did not hold, each column as one array parameter.
            ArrayText times, digests, flags;
            for (const StoreRecord& r : batch.records) {
                times.add(r.time);
                digests.add(r.digest);
                flags.add(r.flags);
            }
            const std::string project = std::to_string(keys.project);
            const char* recordParams[] = {project.c_str(), times.finished().c_str(), digests.finished().c_str(),
                                          flags.finished().c_str()};
            PgResult added(PQexecParams(connection_,
                                        "INSERT INTO records (project_id, time, digest, flags) "
                                        "SELECT $1::bigint, t, d, f FROM unnest($2::timestamp[], $3::text[], $4::text[]) "
                                        "AS u (t, d, f) ON CONFLICT (project_id, digest) DO NOTHING RETURNING id, digest",
                                        4, nullptr, recordParams, nullptr, nullptr, 0));
            if (PQresultStatus(added.get()) != PGRES_TUPLES_OK) return problem(added.get());
            std::unordered_map<std::string_view, long long> ids;
            for (int row = 0, n = PQntuples(added.get()); row < n; ++row) {
                const char* id = PQgetvalue(added.get(), row, 0);
                long long value = 0;
                std::from_chars(id, id + std::strlen(id), value);
                ids.emplace(PQgetvalue(added.get(), row, 1), value);
            }
            if (ids.empty()) return std::size_t(0);
            ArrayText recordIds, quantityIds, values, valid;
            for (const StoreRecord& r : batch.records) {
                const auto id = ids.find(r.digest);
                if (id == ids.end()) continue;
                for (std::size_t i = r.firstReading; i < r.firstReading + r.readingCount; ++i) {
                    const StoreReading& v = batch.readings[i];
                    recordIds.addNumber(id->second);
                    quantityIds.addNumber(keys.quantities[v.quantity]);
                    values.addReal(v.value);
                    valid.addFlag(v.valid);
                }
            }
            const char* readingParams[] = {recordIds.finished().c_str(), quantityIds.finished().c_str(),
                                           values.finished().c_str(), valid.finished().c_str()};
            PgResult readings(PQexecParams(connection_,
                                           "INSERT INTO readings (record_id, quantity_id, value, valid) "
                                           "SELECT * FROM unnest($1::bigint[], $2::bigint[], $3::float8[], $4::boolean[])",
                                           4, nullptr, readingParams, nullptr, nullptr, 0));
            if (PQresultStatus(readings.get()) != PGRES_COMMAND_OK) return problem(readings.get());
            return ids.size();
        });
    }

protected:
    Result<std::vector<SqlRow>> Run(std::string_view sql, const std::vector<SqlValue>& params) override {
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const SqlValue& p : params) values.push_back(p ? p->c_str() : nullptr);
        const std::string statement(sql);
        PgResult result(PQexecParams(connection_, statement.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                                     nullptr, 0));
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return problem(result.get());
        std::vector<SqlRow> rows;
        for (int row = 0, n = PQntuples(result.get()), fields = PQnfields(result.get()); row < n; ++row) {
            SqlRow& out = rows.emplace_back();
            for (int f = 0; f < fields; ++f) {
                if (PQgetisnull(result.get(), row, f)) out.emplace_back();
                else out.emplace_back(std::string(PQgetvalue(result.get(), row, f), std::size_t(PQgetlength(result.get(), row, f))));
            }
        }
        return rows;
    }

private:
    Problem problem(const PGresult* result) const {
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const std::string code = state ? state : "";
        if (code == "25006") return Problem(text_id::kStoreReadOnly, Severity::Error, {shown()});  // read-only transaction
        if (code == "55P03") return Problem(text_id::kStoreLocked, Severity::Error, {shown()});    // lock not available
        const char* message = result ? PQresultErrorMessage(result) : nullptr;
        return Failed(trimmed(message && *message ? message : PQerrorMessage(connection_)));
    }

    PGconn* connection_;
};

// The server's notices ("already exists, skipping") are no news for the user.
void quietNotices(void*, const char*) {}

}  // namespace

Result<std::unique_ptr<RecordStore>> OpenPostgresStore(const StoreUrl& url) {
    // The URL comes last, so that what it says wins over these defaults.
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "options", "dbname", nullptr};
    const char* values[] = {kConnectTimeoutSeconds, "viridex", kSessionOptions, url.target.c_str(), nullptr};
    PGconn* connection = PQconnectdbParams(keywords, values, 1);
    if (connection == nullptr) return Problem(text_id::kStoreFailed, Severity::Error, {url.shown, "out of memory"});
    auto refused = [&] {
        const std::string cause = trimmed(PQerrorMessage(connection));
        PQfinish(connection);
        return Problem(text_id::kStoreFailed, Severity::Error, {url.shown, cause});
    };
    if (PQstatus(connection) != CONNECTION_OK) return refused();
    PQsetNoticeProcessor(connection, quietNotices, nullptr);
    if (PQsetClientEncoding(connection, "UTF8") != 0) return refused();
    auto store = std::make_unique<PostgresStore>(connection, url.shown);
    if (Done configured = store->Configure(); !configured) return configured.problem();
    return std::unique_ptr<RecordStore>(std::move(store));
}

}  // namespace vrx
