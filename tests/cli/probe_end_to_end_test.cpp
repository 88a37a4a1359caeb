// vrxtool probe over the real serial code against vrx-sim on a pseudo-terminal, both as child
// processes, and against a pseudo-terminal where nobody answers.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace vrx {
namespace {

using test::Outcome;

// vrx-sim serving one instrument with a history of 200 records, ready at once unless the test asks
// for a start-up time.
class Simulator : public test::SimulatorProcess {
public:
    explicit Simulator(const std::string& linkFile, const std::vector<std::string>& extra = {})
        : SimulatorProcess(VRX_SIM_PATH, linkFile, withDefaults(extra)) {}

private:
    static std::vector<std::string> withDefaults(const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--records", "200"};
        if (std::find(extra.begin(), extra.end(), "--init-seconds") == extra.end())
            args.insert(args.end(), {"--init-seconds", "0"});
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

Outcome run(const std::vector<std::string>& args, const std::string& input = {}) { return test::runProgram(args, input); }

class ProbeEndToEnd : public ::testing::Test {
protected:
    test::ScopedDataDir data_;
};

TEST_F(ProbeEndToEnd, ShowsWhatTheSimulatedInstrumentHolds) {
    Simulator sim(data_.file("sim.link"));
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";

    Outcome o = run({VRXTOOL_PATH, "--data-dir", data_.path(), "probe", "--port", device, "--json"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    auto report = nlohmann::json::parse(o.out);
    EXPECT_EQ(report["device"], device);
    EXPECT_EQ(report["controller"]["name"], "VRX-30C");
    EXPECT_EQ(report["controller"]["firmware"], "1.0.2.0");
    EXPECT_EQ(report["rth"]["name"], "RTH");
    EXPECT_TRUE(report["warnings"].empty());
    EXPECT_EQ(report["mode"], "MANUAL");
    EXPECT_LE(std::abs(report["clock"]["offsetSeconds"].get<long>()), 2);
    EXPECT_EQ(report["records"], 200);
    EXPECT_EQ(report["chambers"].size(), 4u);
    EXPECT_EQ(report["sensors"].size(), 23u);
    EXPECT_EQ(report["sensors"][0]["id"], "LT 1");
    EXPECT_EQ(report["chambers"][0]["ltInput"], "S1");
    EXPECT_EQ(report["status"]["mode"], "MANUAL");

    Outcome person = run({VRXTOOL_PATH, "--data-dir", data_.path(), "probe", "--port", device});
    ASSERT_EQ(person.exitCode, 0) << person.err;
    EXPECT_NE(person.out.find("Records      200"), std::string::npos) << person.out;
}

TEST_F(ProbeEndToEnd, ReachesANamedInstrumentThroughTheRadioModemAndWarnsOfNewerFirmware) {
    Simulator sim(data_.file("sim.link"),
                  {"--name", "n7", "--address", "1A", "--name", "n8", "--address", "2B", "--firmware", "1.0.3.0"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";

    // The address in decimal as devices list shows it; the name in any case, as net.xcfg lower-cases it.
    Outcome o = run({VRXTOOL_PATH, "--data-dir", data_.path(), "probe", "--port", device, "--name", "N7", "--address",
                     "26", "--json"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    auto report = nlohmann::json::parse(o.out);
    EXPECT_EQ(report["controller"]["firmware"], "1.0.3.0");
    EXPECT_EQ(report["warnings"], nlohmann::json::array({"Version of VRX-30C is highter than VRX-30C program."}));
    EXPECT_EQ(report["records"], 200);

    // --device takes both from net.xcfg; --verbose shows each line with its time.
    std::ofstream(data_.file("net.xcfg")) << "<?xml version=\"1.0\"?><net><device id=\"n8\" xsaddr=\"43\"/></net>";
    Outcome listed = run({VRXTOOL_PATH, "--data-dir", data_.path(), "probe", "--port", device, "--device", "n8",
                          "--verbose", "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(nlohmann::json::parse(listed.out)["records"], 200);
    EXPECT_NE(listed.err.find(" > ATFH,DT 2B,CN"), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find(" > :n8;info"), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find(" < :n8;INFO;"), std::string::npos) << listed.err;
    EXPECT_EQ(listed.err.find("\r"), std::string::npos) << "a line a line";

    // Two unsuccessful ticks instead of the program's 30: the radio step and one unanswered wake.
    Outcome absent = run({VRXTOOL_PATH, "--data-dir", data_.path(), "probe", "--port", device, "--name", "n9",
                          "--address", "0x3C", "--search-ticks", "2"});
    EXPECT_NE(absent.exitCode, 0);
    EXPECT_NE(absent.err.find("no answer from the instrument on " + device), std::string::npos) << absent.err;
    EXPECT_NE(absent.err.find(", 2 ticks)"), std::string::npos) << absent.err;
}

// Noise in front of every reply: the wake's bare "OK" on a direct line has no address prefix for the
// noise trim to find, and must still wake the instrument.
TEST_F(ProbeEndToEnd, ADirectLineWithNoiseIsReachedAndKeywordsMatchTheListings) {
    Simulator sim(data_.file("sim.link"), {"--noise", "8"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
    Outcome o = run({VRXTOOL_PATH, "--data-dir", data_.path(), "probe", "--port", device, "--json"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    auto report = nlohmann::json::parse(o.out);
    EXPECT_EQ(report["records"], 200);
    EXPECT_EQ(report["sensors"][0]["mode"], "STD");  // as sensors list --json names it
    EXPECT_EQ(report["chambers"][2]["kind"], "DRK");  // as chambers list --json names it
}

// The link search of the polling loop: an instrument deaf for a moment after power-up, and one still
// starting up (INIT), are waited for as the program waits for them.
TEST_F(ProbeEndToEnd, WaitsForADeafOrStartingInstrumentAsTheProgramDoes) {
    const std::vector<std::vector<std::string>> cases = {{"--silence-ms", "500"}, {"--init-seconds", "3"}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Simulator sim(data_.file("sim" + std::to_string(i) + ".link"), cases[i]);
        const std::string device = sim.devicePath();
        ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
        Outcome o = run({VRXTOOL_PATH, "--data-dir", data_.path(), "probe", "--port", device, "--json"});
        ASSERT_EQ(o.exitCode, 0) << cases[i][0] << ": " << o.err;
        auto report = nlohmann::json::parse(o.out);
        EXPECT_EQ(report["mode"], "MANUAL") << cases[i][0];
        EXPECT_EQ(report["records"], 200) << cases[i][0];
    }
}

// term prints every line until the line falls quiet, so the records after "record;s;from;" belong to
// that command and the next command gets its own reply.
TEST_F(ProbeEndToEnd, TermStaysInStepAndReportsAPulledCable) {
    // Lines: the link search's four (modem escape, destination, wake, mode), the record request, mode, mode,
    // info; the cable goes after the reply to info (which a closing pseudo-terminal may swallow), so the
    // last info meets a missing device.
    Simulator sim(data_.file("sim.link"), {"--pull-after", "8"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
    Outcome o = run({VRXTOOL_PATH, "--data-dir", data_.path(), "term", "--port", device},
                    "record;s;from;2000-01-01 00:00:00\nmode\nmode\ninfo\ninfo\n");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = o.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(o.out.substr(at, end - at));
    ASSERT_GE(lines.size(), 204u) << o.out << o.err;
    EXPECT_EQ(lines[0], "RECORD;S;FROM;2000-01-01 00:00:00");
    EXPECT_EQ(lines[1], "RECORD;S;200");
    EXPECT_EQ(lines[201].rfind("RECORD;", 0), 0u);
    EXPECT_EQ(lines[202], "MODE;MANUAL");  // the reply to "mode", not a record
    EXPECT_EQ(lines[203], "MODE;MANUAL");
    EXPECT_LE(lines.size(), 205u) << "nothing after the pulled cable";
    if (lines.size() == 205) {
        EXPECT_EQ(lines[204].rfind("INFO;", 0), 0u);
    }
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("vrxtool term: VRX-30C on " + device + " has disappeared!"), std::string::npos) << o.err;
}

// A clock a minute or more away gets the program's question; only --yes sets the instrument's clock.
TEST_F(ProbeEndToEnd, AClockFarOffAsksAndOnlyYesSetsIt) {
    Simulator sim(data_.file("sim.link"), {"--clock-offset", "-120"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
    Outcome o = run({VRXTOOL_PATH, "--data-dir", data_.path(), "probe", "--port", device, "--json", "--yes"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    auto report = nlohmann::json::parse(o.out);
    EXPECT_NEAR(report["clock"]["offsetSeconds"].get<double>(), 120.0, 2.0);
    EXPECT_TRUE(report["clock"]["offsetTooLarge"]);
    EXPECT_EQ(o.err,
              "vrxtool probe: Time difference between VRX-30C and PC is too much! Do you want to synchronize time? - "
              "Yes (--yes)\nvrxtool probe: the instrument's clock is set to the PC's\n");
}

TEST_F(ProbeEndToEnd, SomethingThatIsNoTerminalIsNoSerialPort) {
    std::ofstream(data_.file("plain")) << "x";
    for (const std::string& port : {std::string("/dev/null"), data_.file("plain")}) {
        Outcome o = run({VRXTOOL_PATH, "--data-dir", data_.path(), "probe", "--port", port});
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, "vrxtool probe: cannot open " + port + ": not a serial port\n");
    }
}

TEST_F(ProbeEndToEnd, ASilentLineNamesTheDeviceAndTheWait) {
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    Outcome o = run({VRXTOOL_PATH, "--data-dir", data_.path(), "probe", "--port", name, "--search-ticks", "1"});
    close(slave);
    close(master);
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.err.find(std::string("no answer from the instrument on ") + name), std::string::npos) << o.err;
    // The one tick is the radio step: two lines, each with its receive time-out.
    EXPECT_NE(o.err.find("waited 4."), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(", 1 tick)"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("\033"), std::string::npos) << "no progress line when stderr is no terminal";
    EXPECT_TRUE(o.out.empty());
}

}  // namespace
}  // namespace vrx
