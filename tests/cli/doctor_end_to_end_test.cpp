// vrxtool doctor over the real serial code: against vrx-sim on a pseudo-terminal directly and behind
// its radio modem, a device another process holds, a path that does not exist, a device this user
// may not open (run as the unprivileged user nobody) and a pseudo-terminal where nothing answers.
// Each gives its sentence and its exit code.
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "link/held_port.h"
#include "test_support.h"

namespace vrx::test {
namespace {

using Json = nlohmann::json;

// Each check runs vrxtool as a child process and judges its JSON report and exit code: the report
// is parsed once, then reduced to plain lists of step names and finding texts. Those lists are
// compared whole, so an extra, missing or reordered entry fails as a wrong one does. What differs
// between the tests is the far end of the line: a simulator, a bare pseudo-terminal or no device
// at all. That far end must stay alive until the child has finished, so it is closed or destroyed
// only afterwards.
Outcome doctor(const std::string& data, const std::vector<std::string>& args) {
    std::vector<std::string> all{VRXTOOL_PATH, "--data-dir", data, "doctor", "--json"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(all);
}

// Output that is no JSON is recorded as a failure together with both output texts, and the test
// goes on. The empty object returned then has no "steps", for which findings and stepNames fall
// back to an empty list.
Json report(const Outcome& o) {
    try {
        return Json::parse(o.out);
    } catch (const Json::exception&) {
        ADD_FAILURE() << "no JSON report: " << o.out << o.err;
        return Json::object();
    }
}

// The texts of one step's findings.
std::vector<std::string> findings(const Json& r, const std::string& step) {
    std::vector<std::string> texts;
    // A step that is not in the report and a step without findings both give an empty list; the
    // order of the texts is the report's.
    for (const Json& s : r.value("steps", Json::array()))
        if (s["step"] == step)
            for (const Json& f : s["findings"]) texts.push_back(f["text"]);
    return texts;
}

// A failed step carries its mark in the name, so one comparison covers both order and result: a
// wake step whose "ok" is false becomes "wake FAILED".
std::vector<std::string> stepNames(const Json& r) {
    std::vector<std::string> names;
    for (const Json& s : r.value("steps", Json::array())) names.push_back(std::string(s["step"]) + (s["ok"] ? "" : " FAILED"));
    return names;
}

TEST(DoctorEndToEnd, AnInstrumentOnADirectLineAnswers) {
    ScopedDataDir data;
    SimulatorProcess sim(VRX_SIM_PATH, data.file("sim.link"), {"--init-seconds", "0"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";

    const Outcome o = doctor(data.path(), {"--port", device});
    ASSERT_EQ(o.exitCode, 0) << o.out << o.err;
    const Json r = report(o);
    // This is the full run: seven steps in this order, none marked as failed. The failing tests
    // below see a shorter list, as the steps after a failure are not reported.
    EXPECT_EQ(stepNames(r), (std::vector<std::string>{"device", "open", "dtr", "radio", "wake", "starting", "identify"}));
    EXPECT_EQ(findings(r, "identify"),
              std::vector<std::string>{"The instrument identified itself: VRX-30C, ID \"VX0001\", firmware 1.0.2.0."});
    EXPECT_EQ(r["instrumentAnswered"], true);
    EXPECT_EQ(r["heldBy"], Json::array()) << "the simulator is the line's far end, not a holder";
    EXPECT_EQ(r["summary"], "An instrument answered on " + device + ".");
    EXPECT_TRUE(o.err.empty()) << o.err;
}

TEST(DoctorEndToEnd, BehindTheRadioModemAnInstrumentAnswersByItsName) {
    ScopedDataDir data;
    // The list holds the addresses in decimal: 26 is 1A in hexadecimal and 43 is 2B. It lies in
    // the data folder, where doctor looks up the name given with --device, and the simulator is
    // given the same file.
    std::ofstream(data.file("net.xcfg")) << "<?xml version=\"1.0\"?><net><device id=\"n7\" xsaddr=\"26\"/>"
                                            "<device id=\"n8\" xsaddr=\"43\"/></net>";
    SimulatorProcess sim(VRX_SIM_PATH, data.file("sim.link"), {"--init-seconds", "0", "--net", data.file("net.xcfg")});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";

    const Outcome named = doctor(data.path(), {"--port", device, "--device", "n8"});
    ASSERT_EQ(named.exitCode, 0) << named.out << named.err;
    // The modem takes the address in hexadecimal: 43 is 2 * 16 + 11, so 2B. The finding below that
    // prints the network list keeps the decimal form.
    EXPECT_EQ(findings(report(named), "radio"),
              std::vector<std::string>{"A radio modem answered \"+++\" and took the destination 2B."});

    // The same simulator is asked again without a name. The modem still answers, so the radio step
    // passes and the failure shows only at wake.
    const Outcome unnamed = doctor(data.path(), {"--port", device});
    EXPECT_EQ(unnamed.exitCode, 1);
    const Json r = report(unnamed);
    EXPECT_EQ(r["failedStep"], "wake");
    EXPECT_EQ(findings(r, "wake"),
              (std::vector<std::string>{"A radio modem is on this line, and nothing answers through it without an "
                                        "instrument's name: name one with --device NAME (or --name and --address).",
                                        "The network list holds: n7 [26], n8 [43]."}));
    EXPECT_EQ(r["summary"], "No instrument answered on " + device + ": the wake step failed.");
}

TEST(DoctorEndToEnd, ADeviceHeldByAnotherProcessNamesIt) {
    ScopedDataDir data;
    SimulatorProcess sim(VRX_SIM_PATH, data.file("sim.link"), {"--init-seconds", "0"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
    // The holder has to live through the doctor run. Being declared after the simulator, it is
    // destroyed first and lets go of the port while the device still exists.
    HeldPort holder(device);
    ASSERT_TRUE(holder.held());

    const Outcome o = doctor(data.path(), {"--port", device});
    EXPECT_EQ(o.exitCode, 1);
    const Json r = report(o);
    // The device step passes, because the path exists and may be opened; being held shows only
    // when the port is opened.
    EXPECT_EQ(r["failedStep"], "open");
    // An assertion that ends the test, since the next lines index the first holder.
    ASSERT_EQ(r["heldBy"].size(), 1u);
    EXPECT_EQ(r["heldBy"][0]["pid"], holder.pid());
    // The name is taken from the report, because the test does not fix what the holding process is
    // called; the process number is what is checked against the real holder.
    const std::string program = r["heldBy"][0]["program"];
    EXPECT_EQ(findings(r, "open"), std::vector<std::string>{device + " is held by " + program + " (process " +
                                                            std::to_string(holder.pid()) +
                                                            "): close that program, then connect again."});
}

TEST(DoctorEndToEnd, APathThatDoesNotExist) {
    ScopedDataDir data;
    // A name inside a fresh temporary folder, so it is missing whatever serial devices the machine
    // has.
    const std::string missing = data.file("ttyUSB9");
    const Outcome o = doctor(data.path(), {"--port", missing});
    EXPECT_EQ(o.exitCode, 1);
    const Json r = report(o);
    EXPECT_EQ(stepNames(r), std::vector<std::string>{"device FAILED"});
    EXPECT_EQ(findings(r, "device"),
              std::vector<std::string>{missing + " does not exist. Check that the cable or USB adapter is plugged in; "
                                                 "\"vrxtool doctor\" without --port lists the serial devices there are."});

    // The person's form says the same, and doctor writes nothing, the data folder included.
    const Outcome person = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "doctor", "--port", missing});
    EXPECT_EQ(person.exitCode, 1);
    EXPECT_NE(person.out.find("  device    FAILED  " + missing + " does not exist."), std::string::npos) << person.out;
    EXPECT_NE(person.out.find("No instrument answered on " + missing + ": the device step failed."), std::string::npos);
    // Both runs above used this folder, so the check covers the JSON form as well as the person's.
    EXPECT_TRUE(folderEntries(data.path()).empty());
}

// The tests run as root, who may open anything: the check runs as nobody, on a pseudo-terminal given
// to the group dialout as a serial port is.
TEST(DoctorEndToEnd, ADeviceThisUserMayNotOpenSaysWhichGroupToJoin) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a check as another user";
    // The C library keeps each result in storage that the next lookup of the same kind may
    // overwrite. With one group and one user lookup, both can still be read further down.
    const group* dialout = ::getgrnam("dialout");
    const passwd* nobody = ::getpwnam("nobody");
    if (dialout == nullptr || nobody == nullptr) GTEST_SKIP() << "no group dialout or user nobody";
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const std::string device = name;
    // Owner root, group dialout and mode 0660 leave nothing for others, and nobody is neither the
    // owner nor, once its groups are cleared, a member.
    ASSERT_EQ(::chown(name, 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(name, 0660), 0);
    // vrxtool where nobody may run it, whatever folder the build is in.
    ScopedDataDir place;
    // Others need search permission on the folder to reach the program copied into it.
    ASSERT_EQ(::chmod(place.path().c_str(), 0755), 0);
    const std::string tool = place.file("vrxtool");
    std::filesystem::copy_file(VRXTOOL_PATH, tool);
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);

    // setpriv changes the user and group and then runs the tool in its place. Without
    // --clear-groups the child could keep root's supplementary groups, and membership of dialout
    // among them would open the device.
    const Outcome o = runProgram({"/usr/bin/setpriv", "--reuid=nobody", "--regid=" + std::to_string(nobody->pw_gid),
                                  "--clear-groups", tool, "--data-dir", place.path(), "doctor", "--port", device, "--json"});
    ::close(master);
    ::close(slave);
    EXPECT_EQ(o.exitCode, 1) << o.out << o.err;
    const Json r = report(o);
    // The refusal is found from the permissions at the device step, before the open step is
    // reached.
    EXPECT_EQ(r["failedStep"], "device");
    EXPECT_EQ(r["mayOpen"], false);
    EXPECT_EQ(findings(r, "device"),
              std::vector<std::string>{"This user (nobody) may not open " + device +
                                       ", which belongs to the group dialout. Join the group with \"sudo usermod -aG "
                                       "dialout nobody\", then log out and in again."});
}

TEST(DoctorEndToEnd, APortWhereNothingAnswers) {
    ScopedDataDir data;
    // The test keeps both ends open and never writes to the master, so the port opens normally and
    // whatever doctor sends stays unanswered.
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const Outcome o = doctor(data.path(), {"--port", name});
    ::close(master);
    ::close(slave);
    EXPECT_EQ(o.exitCode, 1);
    const Json r = report(o);
    // Silence at the radio step is no failure, since a direct cable has no modem to answer. The
    // same silence at wake is one, and the starting and identify steps are not reached.
    EXPECT_EQ(stepNames(r), (std::vector<std::string>{"device", "open", "dtr", "radio", "wake FAILED"}));
    EXPECT_EQ(findings(r, "radio"), std::vector<std::string>{"No radio modem answered \"+++\", as none should on a direct cable."});
    EXPECT_EQ(findings(r, "wake"),
              std::vector<std::string>{"Nothing answered the wake line \"+\": check that the instrument is switched on "
                                       "and that its cable is plugged in at both ends."});
}

}  // namespace
}  // namespace vrx::test
