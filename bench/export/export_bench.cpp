// The data table and its export on large projects:
// - ScreenTexts: the texts of one screen (50 rows x every Full-mode column) as the table window asks
//   for them, each row's record evaluated once, at the end of a project of 1,000 and of 1,000,000
//   records; the second should cost no more than 1.5x the first.
// - ExportCsv against SnprintfNumbers: 100,000 records exported in Full mode to a CSV file (and to a
//   sink that drops the bytes), against formatting the same cells' numbers with snprintf alone.
// - ExportMemory: the resident memory above the loaded project while the export runs, at 10,000 and
//   100,000 records; it streams, so both are the same.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "export/record_export.h"
#include "export/table_columns.h"
#include "export/text_table_file.h"
#include "platform/data_dir.h"
#include "records/record_cells.h"
#include "table_bench_project.h"

namespace {

using namespace vrx;
using bench::Project;

constexpr int kScreenRows = 50;

long residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

const std::string& dataFolder() {
    static const std::string dir = [] {
        std::string d = "/tmp/viridex-export-bench-XXXXXX";
        if (!::mkdtemp(d.data())) std::abort();
        setDataDir(d);
        return d;
    }();
    return dir;
}

void ScreenTexts(benchmark::State& state) {
    Project project(int(state.range(0)));
    CTableColumns table(&project.doc, nullptr);
    table.RebuildColumns();
    const int first = table.rowCount() - kScreenRows;
    std::size_t bytes = 0;
    std::vector<std::string> texts;
    for (auto _ : state) {
        for (int row = first; row < first + kScreenRows; ++row) {
            table.GetRowTexts(row, true, true, texts);
            for (const std::string& text : texts) bytes += text.size();
            benchmark::DoNotOptimize(texts.data());
        }
    }
    state.counters["columns"] = table.columnCount();
    state.counters["cells"] = double(kScreenRows * table.columnCount());
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(ScreenTexts)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

constexpr int kExportRecords = 100000;

Project& exportProject() {
    static Project project(kExportRecords);
    return project;
}

// The same cells' numbers, and the time's fields, through snprintf into one buffer.
void SnprintfNumbers(benchmark::State& state) {
    Project& project = exportProject();
    CTableColumns table(&project.doc, nullptr);
    table.RebuildColumns();
    const std::vector<int>& keys = table.columnKeys();
    char buf[64];
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const DataRecord& r : project.doc.records) {
            const RecordTime& t = r.time;
            bytes += std::size_t(std::snprintf(buf, sizeof buf, "%02d.%02d.%04d  %02d:%02d", t.day, t.month, t.year,
                                               t.hour, t.minute));
            for (int key : keys) {
                const DataValue* cell = nullptr;
                if (key >= kFirstChamberKey && key < kFirstSlotKey)
                    cell = cellAddress(r, (key - kFirstChamberKey) / kChamberColumns, (key - kFirstChamberKey) % kChamberColumns);
                else if (key >= kFirstSlotKey && key < kFirstAlarmKey)
                    cell = &r.slot[key - kFirstSlotKey];
                if (cell) bytes += std::size_t(std::snprintf(buf, sizeof buf, "%1.*f", cell->decimals, cell->value));
            }
        }
        benchmark::DoNotOptimize(buf);
    }
    state.counters["bytes"] = double(bytes) / double(state.iterations());
}
BENCHMARK(SnprintfNumbers)->Unit(benchmark::kMillisecond);

class DropSink final : public TextSink {
public:
    bool Write(std::string_view bytes) override {
        total += bytes.size();
        peak = std::max(peak, residentBytes());
        return true;
    }
    std::size_t total = 0;
    long peak = 0;
};

void ExportCsvToSink(benchmark::State& state) {
    Project& project = exportProject();
    CTableColumns table(&project.doc, nullptr);
    table.RebuildColumns();
    for (auto _ : state) {
        DropSink sink;
        CTextTableFile out(sink, true);
        WriteTable(table, true, out);
        state.counters["bytes"] = double(sink.total);
    }
}
BENCHMARK(ExportCsvToSink)->Unit(benchmark::kMillisecond);

void ExportCsvToFile(benchmark::State& state) {
    const std::string path = dataFolder() + "/export.csv";
    Project& project = exportProject();
    CTableColumns table(&project.doc, nullptr);
    table.RebuildColumns();
    for (auto _ : state)
        if (!ExportToFile(table, path, true).ok()) state.SkipWithError("export failed");
    ::unlink(path.c_str());
}
BENCHMARK(ExportCsvToFile)->Unit(benchmark::kMillisecond);

void ExportMemory(benchmark::State& state) {
    Project project(int(state.range(0)));
    CTableColumns table(&project.doc, nullptr);
    table.RebuildColumns();
    long above = 0;
    for (auto _ : state) {
        const long before = residentBytes();
        DropSink sink;
        {
            CTextTableFile out(sink, true);
            WriteTable(table, true, out);
        }
        above = std::max(above, sink.peak - before);
    }
    state.counters["peakAboveProjectKiB"] = double(above) / 1024.0;
    state.counters["projectMiB"] = double(project.doc.records.size() * sizeof(DataRecord)) / 1048576.0;
}
BENCHMARK(ExportMemory)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
