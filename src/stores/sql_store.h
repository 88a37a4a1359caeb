#pragma once
// What both back ends share: the schema's version check, and the project, its instrument, chambers,
// slots and quantities written with the same parameterized statements. A back end runs statements
// and writes batches of records its own fastest way.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_ids.h"
#include "stores/record_store.h"

namespace vrx {

using SqlValue = std::optional<std::string>;  // a parameter or a field as text; none is NULL
using SqlRow = std::vector<SqlValue>;

inline constexpr int kSchemaVersion = 1;

class SqlStore : public RecordStore {
public:
    const std::string& shown() const override { return shown_; }
    Result<StoreProjectKeys> PutProject(const StoreProject& project) override;
    Result<std::unordered_set<std::string>> HeldDigests(std::int64_t project) override;

protected:
    explicit SqlStore(std::string shown) : shown_(std::move(shown)) {}

    // Runs one statement whose parameters are written $1, $2, ... and passed as text; the rows it
    // returns, as text. Never splices a parameter into the statement.
    virtual Result<std::vector<SqlRow>> Run(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    // The statement that opens a write transaction.
    virtual std::string_view BeginStatement() const { return "BEGIN"; }

    // Creates what is missing of the schema (`ddl`, the back end's forms of the tables) and checks
    // the version, in one transaction.
    Done SetUp(std::span<const std::string_view> ddl);
    // Runs `body` between BEGIN and COMMIT; a failure rolls back and is returned.
    template <class Body> auto InTransaction(Body body) -> decltype(body());

    Problem Failed(std::string_view cause) const { return Problem(text_id::kStoreFailed, Severity::Error, {shown_, cause}); }

private:
    std::string shown_;
};

template <class Body>
auto SqlStore::InTransaction(Body body) -> decltype(body()) {
    if (auto begun = Run(BeginStatement()); !begun) return begun.problem();
    auto result = body();
    if (!result) {
        (void)Run("ROLLBACK");
        return result;
    }
    if (auto committed = Run("COMMIT"); !committed) {
        (void)Run("ROLLBACK");
        return committed.problem();
    }
    return result;
}

// The schema both back ends share, in their own types. Names are the README's.
std::span<const std::string_view> SqliteSchema();
std::span<const std::string_view> PostgresSchema();

}  // namespace vrx
