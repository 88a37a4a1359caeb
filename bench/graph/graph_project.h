#pragma once
// The table benchmarks' project (every chamber and slot in use) with times one minute apart, as a
// downloaded project has them, and a project file path for the graph file beside it.
#include <cstdlib>
#include <string>

#include "platform/data_dir.h"
#include "table_bench_project.h"

namespace vrx::bench {

inline const std::string& graphDataFolder() {
    static const std::string dir = [] {
        std::string d = "/tmp/viridex-graph-bench-XXXXXX";
        if (!::mkdtemp(d.data())) std::abort();
        setDataDir(d);
        return d;
    }();
    return dir;
}

struct GraphBenchProject : Project {
    explicit GraphBenchProject(int records) : Project(records) {
        for (int i = 0; i < records; ++i) {
            const int day = i / 1440;
            doc.records[std::size_t(i)].time =
                RecordTime{std::uint16_t(2026 + day / 336), std::uint8_t(1 + day / 28 % 12), std::uint8_t(1 + day % 28),
                           std::uint8_t(i / 60 % 24), std::uint8_t(i % 60), 0, 0};
        }
        doc.firstTime = doc.records.front().time;
        doc.lastTime = doc.records.back().time;
        doc.params.interval = 60;
        doc.setPath(graphDataFolder() + "/Bench.phj");
    }
};

}  // namespace vrx::bench
