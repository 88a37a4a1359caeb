// What confirming the record lines (two reads alike before a record is stored) costs in line time:
// a first full download of 500 records and the automatic download of one new record, each with and
// without confirmation, over the simulated instrument wired in-process at the real 9600 baud
// (960 bytes/s), timed on a fake clock. Reported: "line_seconds", the time the line was busy with the
// download (the tick that brought the records), and the records stored. The benchmark's own time
// is only the computer's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "connection/connection.h"
#include "connection/headless_driver.h"
#include "connection/headless_surface.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"

namespace {

constexpr std::time_t kMidnight = 1781474400;  // 2026-06-15 00:00:00 local, near enough for the clock

struct LineTime {
    double seconds = 0;
    std::size_t records = 0;
};

// Connects, takes the instrument's project, and then measures the one tick that brings records:
// the manual download of the instrument's memory (first), or the automatic download of the next
// record once it falls due.
LineTime measure(bool confirm, bool first) {
    char folder[] = "/tmp/viridex-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    vrx::setDataDir(folder);
    vrx::FakeClock fake(kMidnight);
    vrx::setClock(&fake);
    LineTime result;
    {
        vrx::sim::InstrumentOptions o;
        o.initSeconds = 0;
        o.interval = 600;
        o.history = first ? 500 : 2;
        vrx::sim::FaultOptions faults;
        faults.pacing = true;
        vrx::sim::RadioModem modem({o});
        vrx::sim::Endpoint endpoint(modem, faults);
        vrx::sim::SimSerialDevice device(endpoint);
        vrx::CProjectDoc doc{nullptr, vrx::ProjectHome{folder, nullptr}};
        doc.setPath(std::string(folder) + "/Bench.phj");
        doc.save();
        vrx::CSensorsDb sensors{vrx::dataPath(vrx::kSensorsFileName)};
        vrx::CChambersDb chambers{vrx::dataPath(vrx::kChambersFileName)};
        const std::vector<vrx::NetDevice> none;
        vrx::FrameServices frame;
        vrx::CConnection connection(doc, vrx::ConnectionSeams{.clock = fake,
                                                              .prompts = vrx::prompts(),
                                                              .frame = frame,
                                                              .device = device,
                                                              .sensors = sensors,
                                                              .chambers = chambers,
                                                              .devices = none,
                                                              .choiceSurface = [&] {
                                                                  return vrx::SurfaceFor(fake, vrx::SyncPreference::Instrument);
                                                              }});
        connection.setRecordConfirmation(confirm ? vrx::RecordConfirmation::On : vrx::RecordConfirmation::Off);
        connection.setAutoDownload(!first);
        vrx::HeadlessDriver driver(connection, fake);
        connection.ConnectDevice();
        if (driver.RunUntil([&] { return vrx::SettledOnline(doc); }, 60 * 60 * 1000) != vrx::DriveEnd::Done) return result;
        if (first) {
            connection.RequestDownload(true);
        } else {
            // What the synchronization brought stays; the next record is taken in automatic mode.
            driver.RunUntil([&] { return vrx::SettledOnline(doc) && doc.records.size() == 2; }, 10 * 60 * 1000);
            connection.SetDeviceMode(vrx::ModeStart, true);
        }
        const std::size_t before = doc.records.size();
        for (int tick = 0; tick < 20000 && doc.records.size() == before; ++tick) {
            const std::uint64_t start = fake.TickMs();
            connection.Tick();
            if (doc.records.size() != before) result.seconds = double(fake.TickMs() - start) / 1000.0;
            fake.Advance(connection.TimerPeriodMs());
        }
        result.records = doc.records.size() - before;
        doc.reset();
    }
    vrx::setClock(nullptr);
    std::system((std::string("rm -rf ") + folder).c_str());
    return result;
}

void LineTimeOfADownload(benchmark::State& state) {
    const bool confirm = state.range(0) != 0;
    const bool first = state.range(1) != 0;
    LineTime t;
    for (auto _ : state) t = measure(confirm, first);
    if (t.records == 0) state.SkipWithError("no record came");
    state.counters["line_seconds"] = t.seconds;
    state.counters["records"] = double(t.records);
}
// Args: confirm (0, 1), first full download (1) or automatic download of one record (0).
BENCHMARK(LineTimeOfADownload)
    ->ArgNames({"confirm", "first"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
