// The project document at scale: AddData into a large project against an empty one, loading a
// 100,000-record project against one read() of the same file, and the memory a loaded project takes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "bench_project.h"
#include "project/document.h"

namespace {

constexpr int kLargeProject = 100000;

const std::string& dataFolder() {
    static const std::string dir = vrx::bench::useTemporaryDataDir();
    return dir;
}

// AddData of records newer than all others, into a project of state.range(0) records.
void AddData(benchmark::State& state) {
    dataFolder();
    const int existing = int(state.range(0));
    const std::string path = vrx::bench::writeProject("add" + std::to_string(existing), existing);
    vrx::CProjectDoc doc;
    if (doc.load(path) != vrx::FileOk) state.SkipWithError("load failed");
    long second = 0;
    std::vector<std::string> lines;
    for (int i = 0; i < 4096; ++i) lines.push_back(vrx::bench::recordLineAt(i));
    for (auto _ : state) {
        const std::string& line = lines[std::size_t(second % 4096)];
        if (second % 4096 == 0 && second > 0) {
            state.PauseTiming();  // a new round of lines, later than the previous ones
            for (int i = 0; i < 4096; ++i) lines[std::size_t(i)] = vrx::bench::recordLineAt(second + i);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(doc.AddData(line));
        ++second;
    }
    state.counters["records"] = double(doc.records.size());
    doc.reset();
    ::unlink(path.c_str());
}
// A fixed count: the adds of a long session, within the room a loaded project has for new records.
BENCHMARK(AddData)->Arg(0)->Arg(kLargeProject)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// AddData of records older than every other one into a project of 100,000 records in time order:
// each lands at the front, so everything after it moves.
void AddOldRecord(benchmark::State& state) {
    dataFolder();
    const std::string path = vrx::bench::writeProject("old", kLargeProject);
    vrx::CProjectDoc doc;
    if (doc.load(path) != vrx::FileOk) state.SkipWithError("load failed");
    std::vector<std::string> lines;
    for (int i = 0; i < 4096; ++i) lines.push_back(vrx::bench::recordLineAt(4095 - i, 1990));  // each older than the last
    std::size_t next = 0;
    for (auto _ : state) {
        const vrx::AddDataResult added = doc.AddData(lines[next++ % lines.size()]);
        if (added.row != 0 && next <= lines.size()) state.SkipWithError("the old record did not land first");
    }
    state.counters["records"] = double(doc.records.size());
    doc.reset();
    ::unlink(path.c_str());
}
BENCHMARK(AddOldRecord)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// A project of 100,000 records whose file is not in time order (its last 100 records are older
// than the rest, as records recovered after a clock jump stand at the end): the load, and the first
// record added after it, each on its own.
const std::string& unorderedProject() {
    dataFolder();
    static const std::string path = vrx::bench::writeProject("unordered", kLargeProject, 100);
    return path;
}

// Loads of one project, each into fresh memory.
void loadRepeatedly(benchmark::State& state, const std::string& path) {
    vrx::CProjectDoc doc;
    for (auto _ : state) {
        if (doc.load(path) != vrx::FileOk) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.records.data());
        state.PauseTiming();
        doc.reset();  // frees the records, so every load starts from fresh memory like the read below
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kLargeProject * 2048);
}

void LoadUnorderedProject(benchmark::State& state) { loadRepeatedly(state, unorderedProject()); }
BENCHMARK(LoadUnorderedProject)->Unit(benchmark::kMillisecond);

void FirstAddToUnorderedProject(benchmark::State& state) {
    const std::string& path = unorderedProject();
    struct stat st{};
    ::stat(path.c_str(), &st);
    const std::string line = vrx::bench::recordLineAt(5, 2001);  // among the others, not the newest
    vrx::CProjectDoc doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.reset();
        if (::truncate(path.c_str(), st.st_size) != 0 || doc.load(path) != vrx::FileOk) state.SkipWithError("load failed");
        state.ResumeTiming();
        benchmark::DoNotOptimize(doc.AddData(line));
    }
    doc.reset();
    if (::truncate(path.c_str(), st.st_size) != 0) state.SkipWithError("truncate failed");
}
BENCHMARK(FirstAddToUnorderedProject)->Unit(benchmark::kMillisecond);

const std::string& largeProject() {
    dataFolder();
    static const std::string path = vrx::bench::writeProject("large", kLargeProject);
    return path;
}

void LoadProject(benchmark::State& state) { loadRepeatedly(state, largeProject()); }
BENCHMARK(LoadProject)->Unit(benchmark::kMillisecond);

void ReadFileOnce(benchmark::State& state) {
    const std::string& path = largeProject();
    struct stat st{};
    ::stat(path.c_str(), &st);
    const auto size = std::size_t(st.st_size);
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer(new char[size]);
        const int fd = ::open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, buffer.get(), size));
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
        state.PauseTiming();
        buffer.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}
BENCHMARK(ReadFileOnce)->Unit(benchmark::kMillisecond);

// Memory of a loaded project against its file size, and after a day of new records.
void LoadedProjectMemory(benchmark::State& state) {
    const std::string& path = largeProject();
    struct stat st{};
    ::stat(path.c_str(), &st);
    double residentGrowth = 0, allocated = 0, allocatedAfterAdds = 0;
    for (auto _ : state) {
        vrx::CProjectDoc doc;
        const long before = vrx::bench::residentBytes();
        doc.load(path);
        residentGrowth = double(vrx::bench::residentBytes() - before);
        allocated = double(doc.records.capacity() * sizeof(vrx::DataRecord));
        state.PauseTiming();
        for (int i = 0; i < 48; ++i) doc.AddData(vrx::bench::recordLineAt(i * 1800));
        allocatedAfterAdds = double(doc.records.capacity() * sizeof(vrx::DataRecord));
        doc.reset();
        vrx::bench::writeProject("large", kLargeProject);  // without the added records again
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = double(st.st_size);
    state.counters["rss_growth_bytes"] = residentGrowth;
    state.counters["allocated_bytes"] = allocated;
    state.counters["allocated_after_48_adds"] = allocatedAfterAdds;
    state.counters["rss_per_file_byte"] = residentGrowth / double(st.st_size);
}
BENCHMARK(LoadedProjectMemory)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
