// A download of 500 records with the desktop program's loop over the real serial code, from
// vrx-sim paced like a 9600-baud line (960 bytes/s). Reported: the bytes that came during the
// download divided by its time, as a ratio of the line's 960 bytes/s ("line_use"; 1 is the line
// itself). One iteration takes about as long as the line needs for the records (several minutes).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connection/connection.h"
#include "connection/headless_driver.h"
#include "connection/headless_surface.h"
#include "link/serial_port.h"
#include "platform/data_dir.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"

// posix_spawn inherits nothing by itself: the environment is an argument, and passing this one
// gives the simulator the benchmark's own.
extern char** environ;

namespace {

// Used twice: as the number of records the simulator is told to hold, and as the least number the
// project must have for the download to count as complete.
constexpr int kRecords = 500;
// 9600 baud at ten bits on the wire for each byte.
constexpr double kLineBytesPerSecond = 960.0;

// The real port, counting what it reads.
class CountingPort final : public vrx::SerialDevice {
public:
    explicit CountingPort(const std::string& path) : port_(path) {}
    void Open(int n, unsigned b, int p, int d, int s, int f, bool o) override { port_.Open(n, b, p, d, s, f, o); }
    int Close() override { return port_.Close(); }
    bool IsOpen() const override { return port_.IsOpen(); }
    // Adds what the port returned, not what was asked for, so a short or empty read counts only
    // the bytes that came.
    std::size_t Read(void* buffer, std::size_t count) override {
        const std::size_t n = port_.Read(buffer, count);
        bytesRead += n;
        return n;
    }
    std::size_t Write(const void* buffer, std::size_t count) override { return port_.Write(buffer, count); }
    void SetTimeouts(const vrx::SerialTimeouts& t) override { port_.SetTimeouts(t); }
    void SetDTR() override { port_.SetDTR(); }
    void ClearDTR() override { port_.ClearDTR(); }
    bool HungUp() override { return port_.HungUp(); }
    std::string DevicePath(int n) const override { return port_.DevicePath(n); }

    // Runs from the port's creation and is not reset; the benchmark subtracts the value it had
    // before the download, which keeps the traffic of connecting and synchronizing out.
    std::uint64_t bytesRead = 0;

private:
    vrx::CSerialPort port_;
};

void BM_DownloadFromPacedSimulator(benchmark::State& state) {
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/viridex-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    vrx::setDataDir(folder);
    const std::string link = std::string(folder) + "/sim.link";
    std::vector<std::string> args{VRX_SIM_PATH, "--pty", "--pacing", "--records", std::to_string(kRecords),
                                  "--interval", "600", "--init-seconds", "0", "--link", link};
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn;
    // the null pointer added last ends the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t sim = -1;
    // Returns an error number, 0 for success. The path is used as given, with no search through
    // PATH.
    if (posix_spawn(&sim, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        state.SkipWithError("vrx-sim did not start");
        return;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::string device;
    // The simulator needs a moment to come up, so its link is read again every 25 ms until a first
    // line is there; 200 tries make about 5 seconds of waiting.
    for (int i = 0; i < 200 && device.empty(); ++i) {
        std::ifstream in(link);
        std::getline(in, device);
        if (device.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }

    for (auto _ : state) {
        // Setup and connecting stay out of the measured time, which runs only from the
        // ResumeTiming before the download request to the PauseTiming after it.
        state.PauseTiming();
        vrx::CProjectDoc doc{nullptr, vrx::ProjectHome{folder, nullptr}};
        doc.setPath(std::string(folder) + "/Bench " + std::to_string(state.iterations()) + ".phj");
        doc.save();
        // The port, the databases and the frame are declared ahead of the connection that uses
        // them, so they are destroyed after it.
        CountingPort port(device);
        vrx::CSensorsDb sensors{vrx::dataPath(vrx::kSensorsFileName)};
        vrx::CChambersDb chambers{vrx::dataPath(vrx::kChambersFileName)};
        const std::vector<vrx::NetDevice> none;
        vrx::FrameServices frame;
        // The simulator is another process that paces itself in real time, so a fake clock
        // advanced by hand would not keep step with it.
        vrx::Clock& clock = vrx::clock();
        vrx::CConnection connection(
            doc, vrx::ConnectionSeams{.clock = clock,
                                      .prompts = vrx::prompts(),
                                      .frame = frame,
                                      .device = port,
                                      .sensors = sensors,
                                      .chambers = chambers,
                                      .devices = none,
                                      .choiceSurface = [&] {
                                          return vrx::SurfaceFor(clock, vrx::SyncPreference::Instrument);
                                      }});
        vrx::HeadlessDriver driver(connection, clock);
        connection.ConnectDevice();
        // Gives up after ten minutes (600,000 ms). The break leaves only the loop, so the
        // simulator is still stopped below.
        if (driver.RunUntil([&] { return vrx::SettledOnline(doc); }, 10 * 60 * 1000) != vrx::DriveEnd::Done) {
            state.SkipWithError("no connection");
            break;
        }
        // The synchronization took the instrument's project; the download starts from its beginning.
        const std::uint64_t before = port.bytesRead;
        // A second measurement beside the library's own timer, because line_use needs the elapsed
        // seconds inside the loop.
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();

        connection.RequestDownload(true);
        // Drives the connection until it has settled again, for at most an hour (3,600,000 ms).
        const auto end = driver.RunUntil([&] { return vrx::SettledOnline(doc) && doc.connection().pollTicks == 0; },
                                         60 * 60 * 1000);

        state.PauseTiming();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double bytes = double(port.bytesRead - before);
        // Settling alone does not prove that the records arrived, so the count is checked too; a
        // partial download would give a meaningless ratio.
        if (end != vrx::DriveEnd::Done || doc.records.size() < std::size_t(kRecords)) {
            state.SkipWithError("download incomplete");
            break;
        }
        state.counters["records"] = double(doc.records.size());
        state.counters["bytes"] = bytes;
        // For example, 288,000 bytes in 320 seconds are 900 bytes/s, and 900 / 960 gives 0.9375.
        state.counters["line_use"] = bytes / seconds / kLineBytesPerSecond;
        // Done while the timing is still paused, so that closing the connection does not count as
        // download time.
        connection.DisconnectDevice(false);
        state.ResumeTiming();
    }
    // Reached after a finished loop and after either break; waitpid then collects the ended
    // process so that no zombie stays behind.
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
}
// The process mostly waits for the line, so CPU time would say little; wall time is reported, and
// the single iteration keeps the library from repeating minutes of work.
BENCHMARK(BM_DownloadFromPacedSimulator)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
