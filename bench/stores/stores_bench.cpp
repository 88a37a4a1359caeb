// Publishing 100,000 records of a project with every chamber and slot in use (about 50 quantities, so
// about five million readings), each against the plain way of writing the same rows:
// - PublishSqlite against WriteRowsCsv: into a new SQLite file, against writing the same rows (one
//   line per record and per reading, built the same way: evaluation, digest, flags) to a CSV file as
//   the program writes its files (a temporary file flushed to the disk, then renamed). Goal: at most 3x.
// - PublishPostgres against CopyRows: into a new database of a PostgreSQL server the benchmark starts
//   (as the tests do), against COPY of the same rows from a prepared file into the same tables.
//   Goal: at most 2x.
// Counters: the store's bytes and storeToProject, its size against the project file's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/c_number.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "scratch_postgres.h"
#include "stores/publish.h"
#include "stores/record_store.h"
#include "table_bench_project.h"

namespace {

using namespace vrx;

constexpr int kRecords = 100000;

const std::string& folder() {
    static const std::string dir = [] {
        std::string d = "/tmp/viridex-stores-bench-XXXXXX";
        if (!::mkdtemp(d.data())) std::abort();
        setDataDir(d);
        return d;
    }();
    return dir;
}

bench::Project& project() {
    static bench::Project* p = [] {
        auto* made = new bench::Project(kRecords);
        made->doc.setPath(folder() + "/Bench.phj");
        return made;
    }();
    return *p;
}

double projectFileBytes() { return double(sizeof(ProjectParams) + kRecords * sizeof(DataRecord)); }

long long fileBytes(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Every record's rows, as a publish builds them, handed to `rows` a batch at a time.
template <class Rows>
void buildRows(Rows rows) {
    CProjectDoc& doc = project().doc;
    ProjectPublication publication(doc);
    RecordBatch batch;
    for (const DataRecord& record : doc.records) {
        publication.AddRecord(record, RecordDigest(record), batch);
        if (batch.records.size() == kPublishBatchRecords) {
            rows(batch);
            batch.clear();
        }
    }
    if (!batch.records.empty()) rows(batch);
}

// The rows as lines of text: "record id,time,digest,flags" then "record id,quantity,value,valid" per
// reading; with `copy` in COPY's text form (tabs) and with the store's ids (from 1, in order).
class RowText {
public:
    RowText(bool copy, std::string& records, std::string& readings)
        : separator_(copy ? '\t' : ','), records_(records), readings_(readings) {}
    void operator()(const RecordBatch& batch) {
        for (const StoreRecord& r : batch.records) {
            ++id_;
            records_ += std::to_string(id_);
            records_ += separator_;
            if (separator_ == '\t') records_ += "1\t";  // the project
            records_ += r.time;
            records_ += separator_;
            records_ += r.digest;
            records_ += separator_;
            records_ += r.flags;
            records_ += '\n';
            for (std::size_t i = r.firstReading; i < r.firstReading + r.readingCount; ++i) {
                const StoreReading& v = batch.readings[i];
                readings_ += std::to_string(id_);
                readings_ += separator_;
                readings_ += std::to_string(v.quantity + 1);
                readings_ += separator_;
                if (v.value) appendShortestNumber(*v.value, readings_);
                else readings_ += separator_ == '\t' ? "\\N" : "";
                readings_ += separator_;
                readings_ += v.valid ? (separator_ == '\t' ? "t" : "1") : (separator_ == '\t' ? "f" : "0");
                readings_ += '\n';
            }
        }
    }

private:
    long long id_ = 0;
    char separator_;
    std::string& records_;
    std::string& readings_;
};

// The whole project published into the store of `url`; the records added, or nothing with the
// benchmark told why.
std::optional<std::size_t> publish(benchmark::State& state, const std::string& url) {
    auto store = OpenStore(*ParseStoreUrl(url));
    auto report = store ? PublishProject(**store, project().doc) : Result<PublishReport>(store.problem());
    if (!report) {
        state.SkipWithError(report.problem().text().c_str());
        return std::nullopt;
    }
    return report->added;
}

void PublishSqlite(benchmark::State& state) {
    const std::string file = folder() + "/records.db";
    std::size_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(file);
        state.ResumeTiming();
        const auto published = publish(state, "sqlite:" + file);
        if (!published) return;
        added = *published;
    }
    state.counters["records"] = double(added);
    state.counters["bytes"] = double(fileBytes(file));
    state.counters["storeToProject"] = double(fileBytes(file)) / projectFileBytes();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kRecords);
}

void WriteRowsCsv(benchmark::State& state) {
    const std::string file = folder() + "/rows.csv";
    for (auto _ : state) {
        // As the program writes every file: through a temporary file that is flushed to the disk.
        const ReplaceResult written = replaceFile(file, [](FileOut& out) {
            std::string records, readings;
            RowText text(false, records, readings);
            bool ok = true;
            buildRows([&](const RecordBatch& batch) {
                records.clear();
                readings.clear();
                text(batch);
                ok = ok && out.Write(records) && out.Write(readings);
            });
            return ok;
        });
        if (written != ReplaceResult::Done) {
            state.SkipWithError("the CSV file could not be written");
            return;
        }
    }
    state.counters["bytes"] = double(fileBytes(file));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kRecords);
}

// The server the tests start, for the benchmarks too; each iteration gets a new database.
std::string newDatabase(benchmark::State& state, const char* kind) {
    test::ScratchPostgres& server = test::scratchPostgres();
    if (!server.failure().empty()) {
        state.SkipWithError(("no PostgreSQL server: " + server.failure()).c_str());
        return {};
    }
    static int made = 0;
    const std::string url = server.NewDatabase(std::string(kind) + std::to_string(++made));
    if (url.empty()) state.SkipWithError("cannot create a database");
    return url;
}

double postgresBytes(const std::string& url) {
    PGconn* c = PQconnectdb(url.c_str());
    PGresult* r = PQexec(c, "SELECT sum(pg_total_relation_size(relid)) FROM pg_stat_user_tables");
    const double bytes = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atof(PQgetvalue(r, 0, 0)) : 0;
    PQclear(r);
    PQfinish(c);
    return bytes;
}

void PublishPostgres(benchmark::State& state) {
    std::string url;
    for (auto _ : state) {
        state.PauseTiming();
        url = newDatabase(state, "publish");
        if (url.empty()) return;
        state.ResumeTiming();
        if (!publish(state, url)) return;
    }
    state.counters["bytes"] = postgresBytes(url);
    state.counters["storeToProject"] = postgresBytes(url) / projectFileBytes();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kRecords);
}

// Streams a file into a COPY ... FROM STDIN, as psql's \copy does.
bool copyFile(PGconn* c, const char* statement, const std::string& file) {
    PGresult* begun = PQexec(c, statement);
    const bool ready = PQresultStatus(begun) == PGRES_COPY_IN;
    PQclear(begun);
    if (!ready) return false;
    const int fd = ::open(file.c_str(), O_RDONLY);
    char buffer[1 << 16];
    bool ok = fd >= 0;
    for (ssize_t n; ok && (n = ::read(fd, buffer, sizeof buffer)) > 0;) ok = PQputCopyData(c, buffer, int(n)) == 1;
    if (fd >= 0) ::close(fd);
    ok = PQputCopyEnd(c, ok ? nullptr : "read failed") == 1 && ok;
    PGresult* done = PQgetResult(c);
    ok = ok && PQresultStatus(done) == PGRES_COMMAND_OK;
    PQclear(done);
    while (PGresult* more = PQgetResult(c)) PQclear(more);
    return ok;
}

void CopyRows(benchmark::State& state) {
    // The prepared files: the rows as the store holds them, with its ids.
    const std::string recordsFile = folder() + "/records.copy", readingsFile = folder() + "/readings.copy";
    {
        std::string records, readings;
        RowText text(true, records, readings);
        buildRows([&](const RecordBatch& batch) { text(batch); });
        if (!replaceFile(recordsFile, records) || !replaceFile(readingsFile, readings)) std::abort();
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string url = newDatabase(state, "copy");
        if (url.empty()) return;
        // The same tables, project and quantities as a publish makes.
        auto store = OpenStore(*ParseStoreUrl(url));
        auto keys = store ? (*store)->PutProject(ProjectPublication(project().doc).project()) : store.problem();
        if (!keys || keys->project != 1 || keys->quantities.empty() || keys->quantities.front() != 1) {
            state.SkipWithError("the store's ids are not the prepared files' ids");
            return;
        }
        PGconn* c = PQconnectdb(url.c_str());
        state.ResumeTiming();
        const bool copied = copyFile(c, "COPY records (id, project_id, time, digest, flags) FROM STDIN", recordsFile) &&
                            copyFile(c, "COPY readings (record_id, quantity_id, value, valid) FROM STDIN", readingsFile);
        state.PauseTiming();
        PQfinish(c);
        if (!copied) state.SkipWithError("COPY failed");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kRecords);
}

}  // namespace

BENCHMARK(WriteRowsCsv)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PublishSqlite)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyRows)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PublishPostgres)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
