// The graph file of 100,000 records (every chamber and slot in use):
// - GraphFile against PreparedBytes: writing the graph file through the streaming writer, against
//   writing the same bytes, prepared beforehand in one buffer, through the same temporary file and
//   rename. The first should cost no more than 3x the second.
// - GraphMemory: the resident memory above the loaded project while the file is written, against
//   the file's size; at most a tenth of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "export/graph_xml.h"
#include "graph_project.h"
#include "platform/safe_file.h"

namespace {

using namespace vrx;
using bench::GraphBenchProject;

constexpr int kRecords = 100000;

GraphBenchProject& project() {
    static GraphBenchProject p(kRecords);
    return p;
}

long residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

void GraphFile(benchmark::State& state) {
    GraphBenchProject& p = project();
    for (auto _ : state)
        if (WriteGraphXml(p.doc, GraphEma).result != GraphWritten) state.SkipWithError("graph file not written");
    state.counters["curves"] = double(graphCurves(p.doc, nullptr).curves.size());
    ::unlink(graphFilePath(p.doc.path()).c_str());
}
BENCHMARK(GraphFile)->Unit(benchmark::kMillisecond);

void PreparedBytes(benchmark::State& state) {
    GraphBenchProject& p = project();
    std::string text;
    WriteGraphXmlTo(p.doc, GraphEma, nullptr, [&](std::string_view piece) { return text += piece, true; });
    const std::string path = graphFilePath(p.doc.path());
    for (auto _ : state)
        if (!replaceFile(path, text)) state.SkipWithError("file not written");
    state.counters["fileMiB"] = double(text.size()) / 1048576.0;
    ::unlink(path.c_str());
}
BENCHMARK(PreparedBytes)->Unit(benchmark::kMillisecond);

void GraphMemory(benchmark::State& state) {
    GraphBenchProject& p = project();
    long above = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const long before = residentBytes();
        long peak = before;
        bytes = 0;
        WriteGraphXmlTo(p.doc, GraphEma, nullptr, [&](std::string_view piece) {
            bytes += piece.size();
            peak = std::max(peak, residentBytes());
            return true;
        });
        above = std::max(above, peak - before);
    }
    state.counters["peakAboveProjectKiB"] = double(above) / 1024.0;
    state.counters["fileKiB"] = double(bytes) / 1024.0;
    state.counters["peakPerFile"] = double(above) / double(bytes);
}
BENCHMARK(GraphMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
