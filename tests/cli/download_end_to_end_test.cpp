// vrxtool download over the real serial code against vrx-sim on a pseudo-terminal, directly and
// through the radio modem, once and watching.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "agreeing_project.h"
#include "child_process.h"
#include "connection/calendar.h"
#include "connection/download_summary.h"
#include "project/document.h"
#include "project/line_decoder.h"
#include "project/measured_record.h"
#include "sim/data_lines.h"
#include "sim/measurement.h"
#include "sim/setup.h"
#include "test_support.h"

namespace vrx::test {
namespace {

// A download is judged from two sides: by what vrxtool prints and by the project file it leaves,
// loaded again through CProjectDoc. The tests with an instrument start vrx-sim, wait for its
// device path and put an agreeing project on file, then download into a separate project, "Field
// 1". The simulator process stays up between runs, so a later command meets the state an earlier
// one left. A project that cannot be loaded counts as the largest std::size_t, which matches no
// expected count and so cannot pass for an empty project.
std::size_t recordsIn(const std::string& path) {
    CProjectDoc doc;
    return doc.load(path) == FileOk ? doc.records.size() : std::size_t(-1);
}

TEST(DownloadEndToEnd, DirectLine) {
    ScopedDataDir data;
    SimulatorProcess sim(VRX_SIM_PATH, data.file("sim.link"), {"--records", "3", "--interval", "600", "--init-seconds", "0"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
    // The returned name is not needed: the file left in the data folder is what shortens the
    // synchronization, while the records go to "Field 1".
    agreeingProject(data.path(), {"--port", device});

    const Outcome first = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "download", "--port", device, "--project",
                                "Field 1", "--prefer", "instrument"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The line end and the next label are part of the text sought, so 30 or 31 records would not
    // pass for 3.
    EXPECT_NE(first.out.find("records added: 3\nfirst: "), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("\nlast: "), std::string::npos) << first.out;
    // The simulator's records follow each other at the set interval, so no gap may be told.
    EXPECT_EQ(first.out.find("gap: "), std::string::npos) << first.out;
    EXPECT_EQ(recordsIn(data.file("Field 1.phj")), 3u);
}

// The instrument's clock two minutes off: download puts the program's question, --yes answers it and
// sets the instrument's clock, as a later probe shows.
TEST(DownloadEndToEnd, YesSetsAClockFarOff) {
    ScopedDataDir data;
    SimulatorProcess sim(VRX_SIM_PATH, data.file("sim.link"),
                         {"--records", "2", "--interval", "600", "--init-seconds", "0", "--clock-offset", "120"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
    agreeingProject(data.path(), {"--port", device});

    const Outcome o = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "download", "--port", device, "--project",
                                  "Field 1", "--prefer", "instrument", "--yes"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find("Time difference between VRX-30C and PC is too much! Do you want to synchronize time? - "
                         "Yes (--yes)"),
              std::string::npos)
        << o.err;
    // A separate process asks the same running simulator, so the offset comes from the
    // instrument's clock and not from anything the download remembered.
    const Outcome after = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "probe", "--port", device, "--json"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    // Two seconds either way allow for the time the runs take; a clock that had not been set would
    // still be about 120 off.
    EXPECT_LE(std::abs(nlohmann::json::parse(after.out)["clock"]["offsetSeconds"].get<long>()), 2) << after.out;
}

TEST(DownloadEndToEnd, ThroughTheRadioModemByListName) {
    ScopedDataDir data;
    // The list writes Unit-A1 while the download asks for unit-a1, so the lookup must not depend
    // on letter case. Its addresses are decimal.
    std::ofstream(data.file("net.xcfg")) << "<net><device id=\"Unit-A1\" xsaddr=\"26\"/><device id=\"n8\" "
                                            "xsaddr=\"43\"/></net>";
    // The simulator takes the addresses in hexadecimal: 1A is 1 * 16 + 10 = 26 and 2B is 2 * 16 +
    // 11 = 43, the same two as in the list.
    SimulatorProcess sim(VRX_SIM_PATH, data.file("sim.link"),
                         {"--name", "unit-a1", "--address", "1A", "--name", "n8", "--address", "2B", "--records", "2",
                          "--interval", "600", "--init-seconds", "0"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
    // Here the instrument is reached by name and decimal address given outright; only the download
    // below goes through the list.
    agreeingProject(data.path(), {"--port", device, "--name", "unit-a1", "--address", "26"});

    Outcome o = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "download", "--port", device, "--device",
                            "unit-a1", "--project", "Field 1", "--prefer", "instrument"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("records added: 2\n"), std::string::npos) << o.out;
    EXPECT_EQ(recordsIn(data.file("Field 1.phj")), 2u);

    Outcome unknown = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "download", "--port", device, "--device",
                                  "n9", "--project", "Field 1"});
    // A name the list does not hold is an error of the command line, with exit code 2, where a
    // failure on the port gives 1.
    EXPECT_EQ(unknown.exitCode, 2);
    // The shared link options' words, as probe, term and sync give them.
    EXPECT_NE(unknown.err.find("--device n9: no such instrument in net.xcfg"), std::string::npos) << unknown.err;
}

// Watching: the records come, and SIGTERM ends it with exit 0 and a whole project file.
TEST(DownloadEndToEnd, WatchEndsCleanlyOnSigterm) {
    ScopedDataDir data;
    SimulatorProcess sim(VRX_SIM_PATH, data.file("sim.link"), {"--records", "2", "--interval", "600", "--init-seconds", "0"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
    agreeingProject(data.path(), {"--port", device});

    // Started without waiting for its end, since a watching download runs until it is stopped. Its
    // output goes to a file that the loop below can read meanwhile.
    ChildProcess watch({VRXTOOL_PATH, "--data-dir", data.path(), "download", "--port", device, "--project", "Field 1",
                        "--watch"},
                       data.file("watch.out"));
    std::string out;
    // At most 600 rounds of 50 ms, so about 30 seconds, and it leaves as soon as the text is
    // there. The line end in the text keeps a half-written line from matching.
    for (int i = 0; i < 600 && out.find("records added: 2\n") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Opened anew and read from the start each round, so the text is complete however the
        // output arrived.
        std::ifstream in(data.file("watch.out"));
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_NE(out.find("records added: 2\n"), std::string::npos) << out;
    // The project is loaded only after the process has ended, so the count is of the file as it
    // was finally left.
    EXPECT_EQ(watch.stop(SIGTERM), 0);
    EXPECT_EQ(recordsIn(data.file("Field 1.phj")), 2u);
}

// Over a pseudo-terminal that loses and spoils bytes, a download that confirms its records stores
// only records the instrument took, with the values it measured (the simulator's values follow its
// seed and the record's time), and tells the time of every one it could not confirm.
TEST(DownloadEndToEnd, ALineThatSpoilsBytesStoresNoWrongRecord) {
    ScopedDataDir data;
    // The seed 5 must be the one given to sim::measure below, or the values worked out there would
    // be those of another instrument.
    SimulatorProcess sim(VRX_SIM_PATH, data.file("sim.link"),
                         {"--records", "12", "--interval", "600", "--init-seconds", "0", "--seed", "5", "--drop-bytes",
                          "0.0002", "--flip-bytes", "0.0002"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
    // The short synchronization; a probe answer spoiled on the line is asked for again.
    for (int probe = 0; probe < 3; ++probe)
        if (!agreeingProjectFrom(data.path(), runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "probe", "--json", "--port", device}))
                 .empty())
            break;
    const Outcome o = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "download", "--port", device, "--project",
                                  "Field 1", "--prefer", "instrument", "--confirm-records", "on"});
    // Records that could not be confirmed do not make the download fail; they are told on the
    // error output and counted further down.
    ASSERT_EQ(o.exitCode, 0) << o.err;

    CProjectDoc doc;
    ASSERT_EQ(doc.load(data.file("Field 1.phj")), FileOk);
    // The simulator's measuring side is built again inside the test from the factory setup, so the
    // expected values never pass over the spoiled line. Setup, hardware and seed must all match
    // the running vrx-sim.
    std::array<sim::ChamberSetup, sim::kChamberCount> chambers;
    std::array<sim::SensorSlot, sim::kSlotCount> sensors;
    for (int c = 0; c < sim::kChamberCount; ++c) chambers[std::size_t(c)] = sim::factoryChamber(c);
    for (int s = 0; s < sim::kSlotCount; ++s) sensors[std::size_t(s)] = sim::factorySensor(s, true);
    const sim::Hardware measuring{true, true, false, true};
    for (const DataRecord& r : doc.records) {
        // The stored time is the key: measure works out again what the instrument took at that
        // moment. A record whose time was spoiled is therefore compared with the values of the
        // wrong moment.
        const std::time_t t = LocalSeconds(r.time);
        const std::string line = sim::recordLine(sim::measure(t, 5, chambers, sensors, measuring), sim::LineForm{});
        // The decoder wants what follows the first ";", so the leading word is cut off. The view
        // points into line, which must outlive it.
        std::string_view text = std::string_view(line).substr(line.find(';') + 1);
        // A fresh, zeroed record each round, so nothing from the one before can hide a field the
        // decoder left unset.
        DataRecord taken{};
        ASSERT_TRUE(decodeLine(doc, taken, text, nullptr));
        EXPECT_TRUE(SameMeasurement(r, taken)) << "a wrong record at " << RecordTimeText(r.time);
    }
    // What is not in the project was told, with its time.
    std::size_t told = 0;
    // Each message's number is read from the start of its own line: rfind goes back to the line
    // end before it, and the fixed prefix is skipped. For the very first line rfind finds nothing,
    // and npos + 1 wraps to 0, the start of the text. A line beginning "vrxtool download: 2" adds
    // 2.
    for (std::size_t at = o.err.find("could not be read twice alike"); at != std::string::npos;
         at = o.err.find("could not be read twice alike", at + 1))
        told += std::size_t(std::atoi(o.err.c_str() + o.err.rfind('\n', at) + 1 + std::strlen("vrxtool download: ")));
    // Stored and told together must make up the 12 taken: 10 stored and 2 told pass, while a
    // record lost without a word or stored twice breaks the sum.
    EXPECT_EQ(doc.records.size() + told, 12u) << o.err;
}

TEST(DownloadEndToEnd, NoInstrumentIsAFailure) {
    ScopedDataDir data;
    // No simulator is started, and the path lies in a fresh folder, so the run fails on the
    // missing device before any talk on the line.
    Outcome o = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "download", "--port", data.file("no-such-tty"),
                            "--project", "Field 1"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("does not exist"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace vrx::test
