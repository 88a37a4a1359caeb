#include "stores/postgres_store.h"

#include <libpq-fe.h>
#include <poll.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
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
// A server that sends nothing for this long while a statement waits for its answer has stopped
// answering (a lock wait ends after 3 s, and the largest statement here takes a few seconds).
constexpr std::chrono::seconds kAnswerLimit{60};

using Deadline = std::chrono::steady_clock::time_point;
Deadline after(std::chrono::steady_clock::duration d) { return std::chrono::steady_clock::now() + d; }

// libpq's connect_timeout of the connection (its value from the URL, else ours): what a connection
// made with PQconnectPoll must enforce itself. 0: no limit; libpq takes less than 2 as 2.
std::chrono::seconds connectTimeout(PGconn* connection) {
    long seconds = std::atol(kConnectTimeoutSeconds);
    if (PQconninfoOption* options = PQconninfo(connection)) {
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val && *o->val) seconds = std::atol(o->val);
        PQconninfoFree(options);
    }
    if (seconds <= 0) return std::chrono::hours(24 * 365);
    return std::chrono::seconds(std::max(seconds, 2L));
}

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
    PostgresStore(PGconn* connection, std::string shown, const StoreStop* stop)
        : SqlStore(std::move(shown)), connection_(connection), stop_(stop) {}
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
            PgResult added = exec("INSERT INTO records (project_id, time, digest, flags) "
                                  "SELECT $1::bigint, t, d, f FROM unnest($2::timestamp[], $3::text[], $4::text[]) "
                                  "AS u (t, d, f) ON CONFLICT (project_id, digest) DO NOTHING RETURNING id, digest",
                                  4, recordParams);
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
            PgResult readings = exec("INSERT INTO readings (record_id, quantity_id, value, valid) "
                                     "SELECT * FROM unnest($1::bigint[], $2::bigint[], $3::float8[], $4::boolean[])",
                                     4, readingParams);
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
        PgResult result = exec(statement.c_str(), int(values.size()), values.data());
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
    // PQexecParams without its blocking waits: the statement goes out and its answer comes in while
    // the stop is watched, and a server that stops answering is given up after kAnswerLimit. What
    // went wrong comes back as a result of its own (null: see the connection's error message).
    PgResult exec(const char* sql, int count, const char* const* values) {
        if (!cut_.empty()) return nullptr;
        if (!PQsendQueryParams(connection_, sql, count, nullptr, values, nullptr, nullptr, 0)) return nullptr;
        const int socket = PQsocket(connection_);
        for (;;) {
            const int flushed = PQflush(connection_);
            if (flushed == 0) break;
            if (flushed < 0 || !await(socket, POLLOUT | POLLIN)) return nullptr;
            if (!PQconsumeInput(connection_)) return nullptr;
        }
        PgResult last;
        for (;;) {
            while (PQisBusy(connection_)) {
                if (!await(socket, POLLIN) || !PQconsumeInput(connection_)) return nullptr;
            }
            PGresult* next = PQgetResult(connection_);
            if (!next) return last;
            // The first failure is what the statement found; what follows it says nothing more.
            if (!last || PQresultStatus(last.get()) != PGRES_FATAL_ERROR) last.reset(next);
            else PQclear(next);
        }
    }

    // False when the stop was asked for or the server did not answer in time; the connection is then
    // of no more use (a statement of it may still run on the server, which rolls it back).
    bool await(int socket, short events) {
        switch (StoreStop::Wait(stop_, socket, events, after(kAnswerLimit))) {
        case StoreStop::Wake::Ready: return true;
        case StoreStop::Wake::Stopped: cut_ = "stopped"; break;
        case StoreStop::Wake::TimedOut:
            cut_ = "the server did not answer within " + std::to_string(kAnswerLimit.count()) + " seconds";
            break;
        case StoreStop::Wake::Failed: cut_ = "waiting for the server failed"; break;
        }
        return false;
    }

    Problem problem(const PGresult* result) const {
        if (!cut_.empty()) return Failed(cut_);
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const std::string code = state ? state : "";
        if (code == "25006") return Problem(text_id::kStoreReadOnly, Severity::Error, {shown()});  // read-only transaction
        if (code == "55P03") return Problem(text_id::kStoreLocked, Severity::Error, {shown()});    // lock not available
        const char* message = result ? PQresultErrorMessage(result) : nullptr;
        return Failed(trimmed(message && *message ? message : PQerrorMessage(connection_)));
    }

    PGconn* connection_;
    const StoreStop* stop_;
    std::string cut_;  // why the connection was given up
};

// The server's notices ("already exists, skipping") are no news for the user.
void quietNotices(void*, const char*) {}

}  // namespace

Result<std::unique_ptr<RecordStore>> OpenPostgresStore(const StoreUrl& url, const StoreStop* stop) {
    // The URL comes after our defaults, so that what it says wins over them; the texts' encoding
    // comes after the URL, so that it is UTF-8 whatever the URL says.
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "options", "dbname", "client_encoding", nullptr};
    const char* values[] = {kConnectTimeoutSeconds, "viridex", kSessionOptions, url.target.c_str(), "UTF8", nullptr};
    PGconn* connection = PQconnectStartParams(keywords, values, 1);
    if (connection == nullptr) return Problem(text_id::kStoreFailed, Severity::Error, {url.shown, "out of memory"});
    auto refused = [&](std::string cause) {
        if (cause.empty()) cause = trimmed(PQerrorMessage(connection));
        PQfinish(connection);
        return Problem(text_id::kStoreFailed, Severity::Error, {url.shown, cause});
    };
    if (PQstatus(connection) == CONNECTION_BAD) return refused({});
    // PQconnectdb's loop, with the stop watched beside the socket. The time limit, as libpq's own,
    // applies to each address tried: it starts again whenever libpq moves on to a new socket.
    const auto limit = connectTimeout(connection);
    int socket = PQsocket(connection);
    Deadline deadline = after(limit);
    for (PostgresPollingStatusType polled = PGRES_POLLING_WRITING; polled != PGRES_POLLING_OK;) {
        if (polled == PGRES_POLLING_FAILED) return refused({});
        // Without a socket yet there is nothing to wait for: libpq goes on at once.
        switch (socket < 0 ? StoreStop::Wake::Ready
                           : StoreStop::Wait(stop, socket, polled == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
        case StoreStop::Wake::Ready: break;
        case StoreStop::Wake::Stopped: return refused("stopped");
        case StoreStop::Wake::TimedOut: return refused("timeout expired");
        case StoreStop::Wake::Failed: return refused("waiting for the server failed");
        }
        polled = PQconnectPoll(connection);
        if (PQsocket(connection) != socket) {
            socket = PQsocket(connection);
            deadline = after(limit);
        }
    }
    PQsetNoticeProcessor(connection, quietNotices, nullptr);
    if (PQsetnonblocking(connection, 1) != 0) return refused({});
    auto store = std::make_unique<PostgresStore>(connection, url.shown, stop);
    if (Done configured = store->Configure(); !configured) return configured.problem();
    return std::unique_ptr<RecordStore>(std::move(store));
}

}  // namespace vrx
