#include "stores/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "stores/sql_store.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

// How long a write waits for another program's lock before it gives up.
constexpr int kBusyTimeoutMs = 3000;
// A record's readings go in with one statement of up to this many rows.
constexpr std::size_t kReadingsPerStatement = 64;

// SQLite numbers parameters ?1, ?2, ...: the shared statements' $1, $2, ... are written so.
std::string sqliteParameters(std::string_view sql) {
    std::string out(sql);
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
    return out;
}

class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* s) : s_(s) {}
    ~Statement() { sqlite3_finalize(s_); }
    Statement(Statement&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
    Statement& operator=(Statement&& o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    sqlite3_stmt* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

private:
    sqlite3_stmt* s_ = nullptr;
};

class SqliteStore final : public SqlStore {
public:
    SqliteStore(sqlite3* db, std::string shown, const StoreStop* stop) : SqlStore(std::move(shown)), db_(db), stop_(stop) {}
    ~SqliteStore() override {
        insertRecord_ = Statement();
        insertReadings_.clear();
        sqlite3_close_v2(db_);
    }

    Done Configure() {
        if (sqlite3_db_readonly(db_, "main") == 1) return Problem(text_id::kStoreReadOnly, Severity::Error, {shown()});
        // SQLite's own busy wait sleeps on: this one ends at once when the stop is asked for.
        sqlite3_busy_handler(db_, &SqliteStore::busyWait, this);
        // A long statement is interrupted by the stop as well.
        if (stop_)
            sqlite3_progress_handler(db_, 1000, [](void* self) { return static_cast<SqliteStore*>(self)->stopped() ? 1 : 0; }, this);
        // Readers (R, pandas, a dashboard) never block a publish, nor it them. The project file is the
        // record of truth, so a commit need not wait for the disk; a large project's pages are copied
        // from the log into the file a few times (every 64 MiB), not after every 4 MiB.
        if (Done wal = walJournal(); !wal) return wal;
        for (std::string_view pragma : {"PRAGMA synchronous = NORMAL", "PRAGMA wal_autocheckpoint = 16384"})
            if (auto done = Run(pragma, {}); !done) return done.problem();
        return SetUp(SqliteSchema());
    }

    Result<std::size_t> AddRecords(const StoreProjectKeys& keys, const RecordBatch& batch) override {
        if (stopped()) return Failed("stopped");
        if (!insertRecord_ &&
            !prepare("INSERT INTO records (project_id, time, digest, flags) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT (project_id, digest) DO NOTHING RETURNING id",
                     insertRecord_))
            return problem();
        return InTransaction([&]() -> Result<std::size_t> {
            std::size_t added = 0;
            sqlite3_stmt* record = insertRecord_.get();
            for (const StoreRecord& r : batch.records) {
                sqlite3_bind_int64(record, 1, keys.project);
                bindText(record, 2, r.time);
                bindText(record, 3, r.digest);
                bindText(record, 4, r.flags);
                const int stepped = sqlite3_step(record);
                if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) return failedStep(record);
                const sqlite3_int64 id = stepped == SQLITE_ROW ? sqlite3_column_int64(record, 0) : 0;
                sqlite3_reset(record);
                if (stepped == SQLITE_DONE) continue;  // the store holds it already
                ++added;
                for (std::size_t first = r.firstReading, end = r.firstReading + r.readingCount; first < end;) {
                    const std::size_t rows = std::min(kReadingsPerStatement, end - first);
                    sqlite3_stmt* reading = readingsStatement(rows);
                    if (!reading) return problem();
                    for (std::size_t row = 0; row < rows; ++row) {
                        const StoreReading& v = batch.readings[first + row];
                        const int at = int(4 * row);
                        sqlite3_bind_int64(reading, at + 1, id);
                        sqlite3_bind_int64(reading, at + 2, keys.quantities[v.quantity]);
                        if (v.value) sqlite3_bind_double(reading, at + 3, *v.value);
                        else sqlite3_bind_null(reading, at + 3);
                        sqlite3_bind_int(reading, at + 4, v.valid ? 1 : 0);
                    }
                    if (sqlite3_step(reading) != SQLITE_DONE) return failedStep(reading);
                    sqlite3_reset(reading);
                    first += rows;
                }
            }
            return added;
        });
    }

protected:
    Result<std::vector<SqlRow>> Run(std::string_view sql, const std::vector<SqlValue>& params) override {
        // Stopped: nothing more but the rollback of what was cut short (local and quick).
        if (stopped() && sql != "ROLLBACK") return Failed("stopped");
        Statement statement;
        if (!prepare(sqliteParameters(sql), statement)) return problem();
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int at = int(i) + 1;
            if (params[i]) bindText(statement.get(), at, *params[i]);
            else sqlite3_bind_null(statement.get(), at);
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int stepped = sqlite3_step(statement.get());
            if (stepped == SQLITE_DONE) return rows;
            if (stepped != SQLITE_ROW) return problem();
            SqlRow& row = rows.emplace_back();
            for (int c = 0, n = sqlite3_column_count(statement.get()); c < n; ++c) {
                const auto* field = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
                if (field) row.emplace_back(std::string(field, std::size_t(sqlite3_column_bytes(statement.get(), c))));
                else row.emplace_back();
            }
        }
    }

    // Takes the write lock at once, so that a store another program holds refuses before anything.
    std::string_view BeginStatement() const override { return "BEGIN IMMEDIATE"; }

private:
    // Another program holds the lock: tried again every few milliseconds for kBusyTimeoutMs.
    static int busyWait(void* context, int attempt) {
        auto* self = static_cast<SqliteStore*>(context);
        if (attempt == 0) self->busySince_ = std::chrono::steady_clock::now();
        return self->pauseBeforeRetry(attempt) ? 1 : 0;
    }
    // False when the time for retries since busySince_ is up or the stop was asked for.
    bool pauseBeforeRetry(int attempt) const {
        const auto now = std::chrono::steady_clock::now();
        const auto limit = busySince_ + std::chrono::milliseconds(kBusyTimeoutMs);
        if (now >= limit) return false;
        const auto pause = std::min(limit, now + std::chrono::milliseconds(std::min(1 << std::min(attempt, 5), 20)));
        return StoreStop::Wait(stop_, -1, 0, pause) == StoreStop::Wake::TimedOut;
    }

    // Two programs setting up a new file at once: SQLite refuses the change of the journal to one of
    // them at once, without its busy handler (waiting there could deadlock), so it is asked again.
    Done walJournal() {
        busySince_ = std::chrono::steady_clock::now();
        for (int attempt = 0;; ++attempt) {
            auto done = Run("PRAGMA journal_mode = WAL", {});
            if (done) return {};
            const int code = sqlite3_extended_errcode(db_) & 0xFF;
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || !pauseBeforeRetry(attempt)) return done.problem();
        }
    }
    bool stopped() const { return stop_ && stop_->requested(); }

    bool prepare(std::string_view sql, Statement& into) {
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &s, nullptr);
        into = Statement(s);
        return rc == SQLITE_OK && s != nullptr;
    }

    // The statement that inserts `rows` readings (1 to kReadingsPerStatement), made on first use.
    sqlite3_stmt* readingsStatement(std::size_t rows) {
        if (insertReadings_.size() <= rows) insertReadings_.resize(rows + 1);
        Statement& statement = insertReadings_[rows];
        if (!statement) {
            std::string sql = "INSERT INTO readings (record_id, quantity_id, value, valid) VALUES (?, ?, ?, ?)";
            for (std::size_t row = 1; row < rows; ++row) sql += ", (?, ?, ?, ?)";
            if (!prepare(sql, statement)) return nullptr;
        }
        return statement.get();
    }

    // The problem of a statement's failed step; the statement is made ready for its next use.
    Problem failedStep(sqlite3_stmt* s) const {
        Problem p = problem();
        sqlite3_reset(s);
        return p;
    }

    static void bindText(sqlite3_stmt* s, int at, const std::string& text) {
        sqlite3_bind_text(s, at, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }

    // The last failure in the store's words, as the problem it is for the user.
    Problem problem() const {
        switch (sqlite3_extended_errcode(db_) & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return Problem(text_id::kStoreLocked, Severity::Error, {shown()});
        case SQLITE_READONLY: return Problem(text_id::kStoreReadOnly, Severity::Error, {shown()});
        default: return Failed(sqlite3_errmsg(db_));
        }
    }

    sqlite3* db_;
    const StoreStop* stop_;
    std::chrono::steady_clock::time_point busySince_;
    Statement insertRecord_;
    std::vector<Statement> insertReadings_;  // by the number of rows
};

}  // namespace

Result<std::unique_ptr<RecordStore>> OpenSqliteStore(const StoreUrl& url, const StoreStop* stop) {
    sqlite3* db = nullptr;
    // One thread at a time uses a store, so SQLite need not lock around each call.
    const int rc = sqlite3_open_v2(url.target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const std::string cause = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return Problem(text_id::kStoreFailed, Severity::Error, {url.shown, cause});
    }
    auto store = std::make_unique<SqliteStore>(db, url.shown, stop);
    if (Done configured = store->Configure(); !configured) return configured.problem();
    return std::unique_ptr<RecordStore>(std::move(store));
}

}  // namespace vrx
