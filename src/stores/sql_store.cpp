/*
 * Holds the table definitions for both databases, the version check and the upserts that a back
 * end derived from SqlStore uses through its own Run. SetUp must have succeeded before PutProject
 * or HeldDigests, since both rely on the tables it creates. PutProject writes parents before
 * children, because each id that comes back is a parameter of the rows after it, and it returns
 * the keys under which records and readings are stored. Values travel as text in both directions,
 * with an empty optional for NULL, so one set of statements serves both databases. A problem
 * inside a transaction body makes InTransaction roll back everything that body wrote.
 */
#include "stores/sql_store.h"

#include <charconv>

#include "platform/c_number.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

// The tables in SQLite's types. SQLite keeps a TIMESTAMP as its ISO 8601 text, which its date
// functions and the comparison with a date text read directly; BOOLEAN as 0 or 1.
constexpr std::string_view kSqliteSchema[] = {
    "CREATE TABLE IF NOT EXISTS viridex_schema (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS instruments (id INTEGER PRIMARY KEY, controller_id TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL, radio_address INTEGER, firmware TEXT NOT NULL, rth_id TEXT NOT NULL, "
    "rth_firmware TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS projects (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
    "instrument_id INTEGER REFERENCES instruments (id), interval_seconds INTEGER NOT NULL, "
    "exact_time BOOLEAN NOT NULL, config_time TIMESTAMP)",
    "CREATE TABLE IF NOT EXISTS chambers (project_id INTEGER NOT NULL REFERENCES projects (id), "
    "chamber INTEGER NOT NULL, type TEXT NOT NULL, kind TEXT, note TEXT NOT NULL, cover DOUBLE PRECISION NOT NULL, "
    "leaf_area DOUBLE PRECISION, lt_input TEXT, PRIMARY KEY (project_id, chamber))",
    "CREATE TABLE IF NOT EXISTS slots (project_id INTEGER NOT NULL REFERENCES projects (id), slot TEXT NOT NULL, "
    "sensor_id TEXT NOT NULL, description TEXT NOT NULL, unit TEXT NOT NULL, note TEXT NOT NULL, "
    "PRIMARY KEY (project_id, slot))",
    "CREATE TABLE IF NOT EXISTS quantities (id INTEGER PRIMARY KEY, project_id INTEGER NOT NULL REFERENCES projects (id), "
    "column_key INTEGER NOT NULL, title TEXT NOT NULL, name TEXT NOT NULL, unit TEXT NOT NULL, chamber INTEGER, "
    "slot TEXT, sensor_id TEXT, UNIQUE (project_id, column_key, title, unit))",
    "CREATE TABLE IF NOT EXISTS records (id INTEGER PRIMARY KEY, project_id INTEGER NOT NULL REFERENCES projects (id), "
    "time TIMESTAMP NOT NULL, digest TEXT NOT NULL, flags TEXT NOT NULL, UNIQUE (project_id, digest))",
    "CREATE INDEX IF NOT EXISTS records_by_time ON records (project_id, time)",
    "CREATE TABLE IF NOT EXISTS readings (record_id INTEGER NOT NULL REFERENCES records (id), "
    "quantity_id INTEGER NOT NULL REFERENCES quantities (id), value DOUBLE PRECISION, valid BOOLEAN NOT NULL, "
    "PRIMARY KEY (record_id, quantity_id)) WITHOUT ROWID",
    "CREATE VIEW IF NOT EXISTS measurements AS SELECT r.time AS time, p.name AS project, q.chamber AS chamber, "
    "q.slot AS slot, q.name AS quantity, q.title AS title, q.unit AS unit, v.value AS value, v.valid AS valid, "
    "r.flags AS flags, q.sensor_id AS sensor_id, i.name AS instrument, r.id AS record_id "
    "FROM readings v JOIN records r ON r.id = v.record_id JOIN quantities q ON q.id = v.quantity_id "
    "JOIN projects p ON p.id = r.project_id LEFT JOIN instruments i ON i.id = p.instrument_id",
};

// The same columns in PostgreSQL's types; a column changed here must change in the SQLite list
// too, as the shared statements name them. BIGSERIAL supplies the ids that SQLite gives an INTEGER
// PRIMARY KEY by itself. Order matters: a table must exist before another REFERENCES it, and the
// view comes last. Adjacent literals join into one statement up to the comma, so a lost comma
// would merge two statements. The view's LEFT JOIN keeps the readings of a project that has no
// instrument.
constexpr std::string_view kPostgresSchema[] = {
    "CREATE TABLE IF NOT EXISTS viridex_schema (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS instruments (id BIGSERIAL PRIMARY KEY, controller_id TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL, radio_address INTEGER, firmware TEXT NOT NULL, rth_id TEXT NOT NULL, "
    "rth_firmware TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS projects (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
    "instrument_id BIGINT REFERENCES instruments (id), interval_seconds INTEGER NOT NULL, "
    "exact_time BOOLEAN NOT NULL, config_time TIMESTAMP)",
    "CREATE TABLE IF NOT EXISTS chambers (project_id BIGINT NOT NULL REFERENCES projects (id), "
    "chamber INTEGER NOT NULL, type TEXT NOT NULL, kind TEXT, note TEXT NOT NULL, cover DOUBLE PRECISION NOT NULL, "
    "leaf_area DOUBLE PRECISION, lt_input TEXT, PRIMARY KEY (project_id, chamber))",
    "CREATE TABLE IF NOT EXISTS slots (project_id BIGINT NOT NULL REFERENCES projects (id), slot TEXT NOT NULL, "
    "sensor_id TEXT NOT NULL, description TEXT NOT NULL, unit TEXT NOT NULL, note TEXT NOT NULL, "
    "PRIMARY KEY (project_id, slot))",
    "CREATE TABLE IF NOT EXISTS quantities (id BIGSERIAL PRIMARY KEY, project_id BIGINT NOT NULL REFERENCES projects (id), "
    "column_key INTEGER NOT NULL, title TEXT NOT NULL, name TEXT NOT NULL, unit TEXT NOT NULL, chamber INTEGER, "
    "slot TEXT, sensor_id TEXT, UNIQUE (project_id, column_key, title, unit))",
    "CREATE TABLE IF NOT EXISTS records (id BIGSERIAL PRIMARY KEY, project_id BIGINT NOT NULL REFERENCES projects (id), "
    "time TIMESTAMP NOT NULL, digest TEXT NOT NULL, flags TEXT NOT NULL, UNIQUE (project_id, digest))",
    "CREATE INDEX IF NOT EXISTS records_by_time ON records (project_id, time)",
    "CREATE TABLE IF NOT EXISTS readings (record_id BIGINT NOT NULL REFERENCES records (id), "
    "quantity_id BIGINT NOT NULL REFERENCES quantities (id), value DOUBLE PRECISION, valid BOOLEAN NOT NULL, "
    "PRIMARY KEY (record_id, quantity_id))",
    "CREATE OR REPLACE VIEW measurements AS SELECT r.time AS time, p.name AS project, q.chamber AS chamber, "
    "q.slot AS slot, q.name AS quantity, q.title AS title, q.unit AS unit, v.value AS value, v.valid AS valid, "
    "r.flags AS flags, q.sensor_id AS sensor_id, i.name AS instrument, r.id AS record_id "
    "FROM readings v JOIN records r ON r.id = v.record_id JOIN quantities q ON q.id = v.quantity_id "
    "JOIN projects p ON p.id = r.project_id LEFT JOIN instruments i ON i.id = p.instrument_id",
};

// An empty string stays an empty text here, which a NOT NULL column accepts; orNull is for columns
// where empty means no value.
SqlValue text(std::string_view s) { return std::string(s); }
SqlValue orNull(std::string_view s) { return s.empty() ? SqlValue() : text(s); }
SqlValue number(long long n) { return std::to_string(n); }
SqlValue real(double x) { return shortestNumber(x); }
// Both databases take these digits for a BOOLEAN column: PostgreSQL reads '1' and '0' as true and
// false, and SQLite's numeric affinity turns the text into the integer.
SqlValue flag(bool on) { return std::string(on ? "1" : "0"); }

// The id in the first field of the one row a statement returned.
Result<std::int64_t> idOf(const Result<std::vector<SqlRow>>& rows, const Problem& none) {
    // A failed statement keeps its own problem; `none` is only for one that succeeded without
    // giving a usable id.
    if (!rows) return rows.problem();
    // Covers no row, a row without fields and a NULL field, so the dereference below is valid.
    if (rows->empty() || rows->front().empty() || !rows->front().front()) return none;
    const std::string& field = *rows->front().front();
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), id);
    // The whole field must be the number: "12" gives 12, while "12x" stops at the x and an id too
    // large for 64 bits sets ec, and both give `none`.
    if (ec != std::errc() || end != field.data() + field.size()) return none;
    return id;
}

}  // namespace

std::span<const std::string_view> SqliteSchema() { return kSqliteSchema; }
std::span<const std::string_view> PostgresSchema() { return kPostgresSchema; }

// The first version query runs outside a transaction because it may fail when the table does not
// exist yet. PostgreSQL refuses every further statement in a transaction after one has failed, so
// the same query inside would spoil the setup. Its failure is not returned; control goes on to the
// creation below.
Done SqlStore::SetUp(std::span<const std::string_view> ddl) {
    // Passes only if every row equals kSchemaVersion; with no rows it passes too, so callers look
    // for an empty result first.
    auto checkVersions = [&](const std::vector<SqlRow>& versions) -> Done {
        for (const SqlRow& row : versions) {
            // A NULL version becomes an empty text, which equals no number and is therefore
            // refused.
            const std::string version = row.empty() || !row.front() ? std::string() : *row.front();
            // Compared as text for equality: with kSchemaVersion at 1, a stored "2" is refused and
            // named in the problem.
            if (version != std::to_string(kSchemaVersion))
                return Problem(text_id::kStoreNewer, Severity::Error, {shown(), version});
        }
        return {};
    };
    // A store set up before is used as it is: whoever publishes needs no right to create tables.
    if (auto versions = Run("SELECT version FROM viridex_schema"); versions && !versions->empty())
        return checkVersions(*versions);
    return InTransaction([&]() -> Done {
        // The first statement that fails ends the setup, and the rollback takes back the tables
        // made before it.
        for (std::string_view statement : ddl)
            if (auto done = Run(statement); !done) return done.problem();
        // Asked again because another program may have finished its setup between the first query
        // and this transaction. A version found now is checked, not inserted a second time.
        auto versions = Run("SELECT version FROM viridex_schema");
        if (!versions) return versions.problem();
        if (!versions->empty()) return checkVersions(*versions);
        if (auto put = Run("INSERT INTO viridex_schema (version) VALUES ($1)", {number(kSchemaVersion)}); !put)
            return put.problem();
        return {};
    });
}

Result<StoreProjectKeys> SqlStore::PutProject(const StoreProject& p) {
    const Problem noId = Failed("a row was written but its id did not come back");
    // Instrument, project, chambers, slots and quantities are stored together or not at all: each
    // early return below hands a problem to InTransaction, which rolls back.
    return InTransaction([&]() -> Result<StoreProjectKeys> {
        // Stays NULL when the project names no instrument; the project's upsert depends on that.
        SqlValue instrument;
        if (p.instrument) {
            const StoreInstrument& i = *p.instrument;
            // DO UPDATE makes RETURNING give the id of an existing row as well; with DO NOTHING a
            // known controller would return no row and end in noId.
            auto id = idOf(Run("INSERT INTO instruments (controller_id, name, radio_address, firmware, rth_id, rth_firmware) "
                               "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (controller_id) DO UPDATE SET "
                               "name = excluded.name, radio_address = excluded.radio_address, firmware = excluded.firmware, "
                               "rth_id = excluded.rth_id, rth_firmware = excluded.rth_firmware RETURNING id",
                               {text(i.controllerId), text(i.name), i.radioAddress ? number(*i.radioAddress) : SqlValue(),
                                text(i.firmware), text(i.rthId), text(i.rthFirmware)}),
                           noId);
            if (!id) return id.problem();
            instrument = number(*id);
        }
        StoreProjectKeys keys;
        // COALESCE keeps the instrument stored earlier when this call brings none. The
        // configuration time has no such rule: an empty one overwrites the stored time with NULL.
        auto project = idOf(Run("INSERT INTO projects (name, instrument_id, interval_seconds, exact_time, config_time) "
                                "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (name) DO UPDATE SET "
                                "instrument_id = COALESCE(excluded.instrument_id, projects.instrument_id), "
                                "interval_seconds = excluded.interval_seconds, exact_time = excluded.exact_time, "
                                "config_time = excluded.config_time RETURNING id",
                                {text(p.name), instrument, number(p.intervalSeconds), flag(p.exactTime), orNull(p.configTime)}),
                            noId);
        if (!project) return project.problem();
        keys.project = *project;
        const SqlValue projectId = number(keys.project);
        // Rows are added or updated, never deleted, so a chamber that is no longer in the list
        // keeps its row.
        for (const StoreChamber& c : p.chambers) {
            // An empty kind or ltInput is stored as NULL, but an empty type or note as empty text,
            // since those columns are NOT NULL.
            auto put = Run("INSERT INTO chambers (project_id, chamber, type, kind, note, cover, leaf_area, lt_input) "
                           "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (project_id, chamber) DO UPDATE SET "
                           "type = excluded.type, kind = excluded.kind, note = excluded.note, cover = excluded.cover, "
                           "leaf_area = excluded.leaf_area, lt_input = excluded.lt_input",
                           {projectId, number(c.chamber), text(c.type), orNull(c.kind), text(c.note), real(c.cover),
                            c.leafArea ? real(*c.leafArea) : SqlValue(), orNull(c.ltInput)});
            if (!put) return put.problem();
        }
        for (const StoreSlot& s : p.inputSlots) {
            auto put = Run("INSERT INTO slots (project_id, slot, sensor_id, description, unit, note) "
                           "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (project_id, slot) DO UPDATE SET "
                           "sensor_id = excluded.sensor_id, description = excluded.description, unit = excluded.unit, "
                           "note = excluded.note",
                           {projectId, text(s.slot), text(s.sensorId), text(s.description), text(s.unit), text(s.note)});
            if (!put) return put.problem();
        }
        for (const StoreQuantity& q : p.quantities) {
            // A quantity is the same one only if column key, title and unit all match. With a
            // changed unit it gets a new row and id, so readings stored earlier keep the unit they
            // were written with. Chamber 0 is stored as NULL.
            auto id = idOf(Run("INSERT INTO quantities (project_id, column_key, title, name, unit, chamber, slot, sensor_id) "
                               "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (project_id, column_key, title, unit) "
                               "DO UPDATE SET name = excluded.name, chamber = excluded.chamber, slot = excluded.slot, "
                               "sensor_id = excluded.sensor_id RETURNING id",
                               {projectId, number(q.columnKey), text(q.title), text(q.name), text(q.unit),
                                q.chamber ? number(q.chamber) : SqlValue(), orNull(q.slot), orNull(q.sensorId)}),
                           noId);
            if (!id) return id.problem();
            // One id per quantity, in the order of p.quantities: AddRecords uses a reading's
            // quantity as an index into this list, so skipping or reordering entries would attach
            // values to the wrong quantity.
            keys.quantities.push_back(*id);
        }
        return keys;
    });
}

Result<std::unordered_set<std::string>> SqlStore::HeldDigests(std::int64_t project) {
    // A project without records gives an empty set, not a problem.
    auto rows = Run("SELECT digest FROM records WHERE project_id = $1", {number(project)});
    if (!rows) return rows.problem();
    std::unordered_set<std::string> digests;
    digests.reserve(rows->size());
    // The rows are discarded afterwards, so their strings are moved into the set instead of
    // copied.
    for (SqlRow& row : *rows)
        if (!row.empty() && row.front()) digests.insert(std::move(*row.front()));
    return digests;
}

}  // namespace vrx
