// vrxtool sync over the real serial code against vrx-sim on a pseudo-terminal, both as child
// processes: each way of answering, the files it leaves on the PC and what the instrument then holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "child_process.h"
#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "project/document.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"
#include "test_support.h"

namespace vrx::test {
namespace {

// Synchronizes a simulated instrument with a temporary data folder by running vrxtool as a child
// process, then checks both sides. Each test gets its own folder and simulator from the fixture.
// The instrument is changed with tell, which goes through "vrxtool term", and read back with
// probe, while the PC side is read straight from the files in the folder. Steps within a test
// build on each other: what one sync leaves on either side is the starting point of the next.
class SyncEndToEnd : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an empty
    // port name.
    void SetUp() override { ASSERT_FALSE(device_.empty()) << "vrx-sim did not start"; }

    Outcome vrxtool(std::vector<std::string> args, const std::string& input = {}) {
        // Goes in front of the subcommand, so every run works on this test's folder; args is taken
        // by value because it is changed here.
        args.insert(args.begin(), {VRXTOOL_PATH, "--data-dir", data_.path()});
        return runProgram(args, input);
    }
    // Without input the child has nothing to read from standard input, which is how the cancelled
    // run further down gets its end of input.
    Outcome sync(const std::vector<std::string>& extra, const std::string& input = {}) {
        std::vector<std::string> args = {"sync", "--port", device_, "--step-ms", "5"};
        args.insert(args.end(), extra.begin(), extra.end());
        return vrxtool(args, input);
    }
    // One line to the instrument, as a field engineer would type it.
    void tell(const std::string& line) { ASSERT_EQ(vrxtool({"term", "--port", device_}, line + "\n").exitCode, 0); }
    nlohmann::json probe() {
        auto o = vrxtool({"probe", "--port", device_, "--json"});
        EXPECT_EQ(o.exitCode, 0) << o.err;
        // With false as the last argument, output that is not JSON gives a discarded value instead
        // of an exception.
        return nlohmann::json::parse(o.out, nullptr, false);
    }
    // Read in binary so that comparisons are byte for byte; a file that cannot be opened gives an
    // empty string.
    std::string bytes(const std::string& name) {
        std::ifstream in(data_.file(name), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    ProjectParams projectOnFile(const std::string& name) {
        // Local on purpose: a loaded document holds the project for writing, and vrxtool is
        // refused until it is released, here on return.
        CProjectDoc doc;
        EXPECT_EQ(doc.load(data_.file(name + ".phj")), FileOk);
        return doc.params;
    }

    // The order of these three members matters: the simulator's link file lies in data_, and
    // device_ asks sim_ for its path. Destruction runs in reverse, so the folder outlives the
    // simulator.
    ScopedDataDir data_;
    SimulatorProcess sim_{VRX_SIM_PATH, data_.file("sim.link"), {"--init-seconds", "0", "--records", "5"}};
    std::string device_ = sim_.devicePath();
};

// The PC's project goes into the instrument, name and sensors included; the PC's files stay.
TEST_F(SyncEndToEnd, PreferPc) {
    ASSERT_EQ(vrxtool({"project", "new", "Beta"}).exitCode, 0);
    const std::string before = bytes("Beta.phj");
    Outcome o = sync({"--project", "Beta", "--prefer", "pc"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("VRX-30C: project name \"Beta\""), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("VRX-30C: chamber 1: not used"), std::string::npos) << o.out;
    EXPECT_EQ(bytes("Beta.phj").substr(0, 64), before.substr(0, 64));
    // Nothing comes from the instrument in this direction; the opposite one, tested below, does
    // create this file.
    EXPECT_FALSE(std::filesystem::exists(data_.file(kSensorsFileName)));

    auto held = probe();
    EXPECT_EQ(held["project"]["name"], "Beta");
    EXPECT_EQ(held["project"]["interval"], 1800);
    // The simulator starts with sensors and chambers of its own ("LT 1" is its first sensor), so
    // empty texts here show that the new project's unused slots overwrote them.
    EXPECT_EQ(held["chambers"][0]["name"], "");
    EXPECT_EQ(held["sensors"][0]["id"], "");
    EXPECT_EQ(held["mode"], "MANUAL");
}

// No project on the PC: the instrument's project, its sensors and chambers come to the PC. Then
// each question on the terminal with numbered buttons; end of input cancels and saves nothing.
TEST_F(SyncEndToEnd, PreferInstrumentThenAsk) {
    Outcome first = sync({"--prefer", "instrument"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(first.err.empty()) << first.err;
    EXPECT_NE(first.out.find("PC: new project \"Field 1\""), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("PC: sensors database: added \"LT 1\""), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("PC: chambers database: added \"LC4 Dark\""), std::string::npos) << first.out;
    const ProjectParams taken = projectOnFile("Field 1");
    EXPECT_EQ(fieldText(taken.slotId[0]), "LT 1");
    EXPECT_EQ(fieldText(taken.chamberType[2]), "LC4 Dark");
    EXPECT_EQ(taken.interval, 1800u);
    CSensorsDb sensors{dataPath(kSensorsFileName)};
    ASSERT_TRUE(sensors.LoadFile(data_.file(kSensorsFileName)));
    // Fatal, because the next line dereferences the result of Find.
    ASSERT_NE(sensors.Find("VRX/CO2"), nullptr);
    EXPECT_EQ(fieldText(sensors.Find("VRX/CO2")->type), "VRX/CO2");
    CChambersDb chambers{dataPath(kChambersFileName)};
    ASSERT_TRUE(chambers.LoadFile(data_.file(kChambersFileName)));
    EXPECT_NE(chambers.Find("LC4 Standard"), nullptr);
    EXPECT_EQ(probe()["project"]["name"], "Field 1");  // the instrument was only read

    // Both sides agree after the first sync. These two lines make them differ in exact time (off
    // against on) and interval (900 s against 1800 s), one question for each.
    tell("project;f;exact;off");
    tell("project;period;1;0;900");
    // View details, then the PC's exact time and the instrument's interval.
    Outcome o = sync({"--project", "Field 1", "--prefer", "ask"}, "1\n2\n1\n");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("The projects are different in both locations.\n"
                         "Which database do you want the syncronizer to take the information from?\n"
                         "  1) View details\n  2) VRX-30C\n  3) PC\n  0) Cancel\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("VRX-30C\t- Exact time off\nPC\t\t- Exact time on\n"), std::string::npos) << o.out;
    // The numbers mean different sides in the two menus: 2 is VRX-30C in the first but PC here, so
    // the typed "2" keeps the PC's exact time.
    EXPECT_NE(o.out.find("  1) VRX-30C\n  2) PC\n  3) VRX-30C to all changes\n  4) PC to all changes\n"),
              std::string::npos)
        << o.out;
    // The prefix names the side that is changed, so one run writes in both directions: exact time
    // to the instrument, the interval to the PC, where 900 s prints as 00:15:00.
    EXPECT_NE(o.out.find("VRX-30C: Exact time on"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("PC: interval 00:15:00"), std::string::npos) << o.out;
    EXPECT_EQ(projectOnFile("Field 1").exactTime, 1u);
    EXPECT_EQ(projectOnFile("Field 1").interval, 900u);
    EXPECT_EQ(probe()["project"]["exactTime"], true);

    // The merge left the sides equal again, so a new difference is needed for there to be a
    // question to cancel.
    tell("project;f;exact;off");
    const std::string before = bytes("Field 1.phj");
    Outcome cancelled = sync({"--project", "Field 1", "--prefer", "ask"});
    EXPECT_EQ(cancelled.exitCode, 1);
    EXPECT_EQ(cancelled.err, "vrxtool sync: cancelled; nothing was saved on the PC\n");
    EXPECT_EQ(bytes("Field 1.phj"), before);
}

TEST_F(SyncEndToEnd, AnUnsafeInstrumentProjectNameIsRefused) {
    // The project name becomes a file name on the PC, and "../x" would put x.phj in the folder
    // above the data folder.
    tell("project;id;\"../x\"");
    Outcome o = sync({"--prefer", "instrument"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "vrxtool sync: The project name in VRX-30C is not a valid file name: ../x\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(data_.path()).parent_path() / "x.phj"));
    // Only the simulator's own link file is left, so the refusal came before any project or
    // database was written.
    EXPECT_EQ(folderEntries(data_.path()), std::vector<std::string>{"sim.link"});
}

}  // namespace
}  // namespace vrx::test
