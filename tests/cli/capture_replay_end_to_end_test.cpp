// A serial session captured by vrxtool --capture and played back by vrx-sim --replay, both over
// pseudo-terminals: a download replayed stores the same records byte for byte; a capture cut in the
// middle plays up to the cut and then says the line is silent; a damaged capture is refused.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "agreeing_project.h"
#include "child_process.h"
#include "link/capture_format.h"
#include "test_support.h"

namespace vrx::test {
namespace {

// Two programs run as separate processes and meet on a pseudo-terminal: in the replay tests the
// vrx-sim side starts first, its devicePath is asked for, and only then is vrxtool run against it.
// Between the stages the data travels as files, so the capture one program wrote is the script the
// other plays, and project files are compared as raw bytes. The replay's verdict goes to a report
// file, which is read after the replay has been stopped, so that its closing summary is in it. A
// file that cannot be opened reads as an empty text here, and so fails the comparisons that look
// for content.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CaptureReplayEndToEnd, ADownloadReplayedStoresTheSameRecordsByteForByte) {
    // Two data folders: the replayed download must not find the project or the records the first
    // one left.
    ScopedDataDir field, desk;
    const std::string capture = field.file("field1.vrxcap");
    std::string project, before;
    {
        SimulatorProcess sim(VRX_SIM_PATH, field.file("sim.link"), {"--records", "12", "--interval", "600", "--init-seconds", "0"});
        const std::string device = sim.devicePath();
        ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
        // This probes the instrument in a run of its own without --capture, so the capture below
        // holds the download's session alone.
        project = agreeingProject(field.path(), {"--port", device});
        // The snapshot has to come before the download, which adds its records to this same file.
        // The replay needs the earlier state: from another starting point vrxtool could send other
        // commands than the capture holds.
        before = fileText(field.file(project + ".phj"));
        const Outcome o = runProgram({VRXTOOL_PATH, "--data-dir", field.path(), "download", "--port", device, "--project",
                                      project, "--prefer", "instrument", "--capture", capture});
        ASSERT_EQ(o.exitCode, 0) << o.err;
        ASSERT_NE(o.out.find("records added: 12"), std::string::npos) << o.out;
    }
    CaptureContent content;
    const std::string captured = fileText(capture);
    // ParseCapture gives something that tests true when it refuses the text, so false here means
    // that the capture was read whole.
    ASSERT_FALSE(ParseCapture(captured, content)) << captured;
    // One download run opens the port once, so there is one session, and it runs from the opening
    // to the closing.
    ASSERT_EQ(content.sessions.size(), 1u);
    EXPECT_EQ(content.sessions[0].events.front().kind, CaptureKind::Open);
    EXPECT_EQ(content.sessions[0].events.back().kind, CaptureKind::Close);

    // At the desk: the same project as it was before the download, and the capture for instrument.
    { std::ofstream(desk.file(project + ".phj"), std::ios::binary) << before; }
    const std::string report = desk.file("replay.err");
    {
        SimulatorProcess replay(VRX_SIM_PATH, desk.file("replay.link"), {"--replay", capture, "--fast"}, report);
        const std::string device = replay.devicePath();
        ASSERT_FALSE(device.empty()) << "vrx-sim --replay did not start: " << fileText(report);
        const Outcome o = runProgram({VRXTOOL_PATH, "--data-dir", desk.path(), "download", "--port", device, "--project",
                                      project, "--prefer", "instrument"});
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_NE(o.out.find("records added: 12"), std::string::npos) << o.out;
        // The stop must come before the report is read below, and exit code 0 shows that SIGTERM
        // ends a replay in order.
        EXPECT_EQ(replay.process().stop(SIGTERM), 0);
    }
    // A plain comparison of the two texts, so a mismatch does not print both project files.
    EXPECT_TRUE(fileText(desk.file(project + ".phj")) == fileText(field.file(project + ".phj")));
    const std::string said = fileText(report);
    EXPECT_NE(said.find("vrx-sim: replay: "), std::string::npos) << said;
    // The number of lines answered is left open, because it depends on the commands the download
    // needed; only the count of differing ones is fixed at 0.
    EXPECT_NE(said.find(" lines answered, 0 of them differed\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("capture line"), std::string::npos) << said;
}

// A line terminal's session, written as its capture reads, cut in the middle of the reply to its
// second command: the first gets its answer, the second only what came before the cut, and the third
// meets a silent line, which the replay says.
TEST(CaptureReplayEndToEnd, ACutCaptureReplaysUpToTheCutAndThenSaysTheLineIsSilent) {
    ScopedDataDir data;
    const std::string capture = data.file("cut.vrxcap");
    // The stream is a temporary, so the file is closed at the end of this statement, before
    // vrx-sim opens it. The last line has neither an escaped CR LF nor a line end of its own,
    // which is what makes it cut.
    std::ofstream(capture, std::ios::binary)
        << "vrx-capture 1 start=2026-05-04T10:00:00.000 unix=1777888800 program=vrxtool/1.0\n"  // 1
           "0.010 open /dev/ttyUSB0\n"                                                           // 2
           "0.010 dtr on\n"                                                                      // 3
           "0.110 > +++\n"                                                                       // 4
           "0.111 < OK\\r\n"                                                                     // 5
           "0.211 > ATFH,DT 0,CN\\r\n"                                                           // 6
           "0.212 < OK\\r\n"                                                                     // 7
           "1.110 > +\\r\n"                                                                      // 8
           "1.111 < OK\\r\n"                                                                     // 9
           "3.212 > mode\\r\n"                                                                   // 10
           "3.213 < MODE;MANUAL\\r\n"                                                            // 11
           "3.400 > info\\r\n"                                                                   // 12
           "3.401 < INFO;VRX-30C;1.0.2.0;\"VX0042\";RTH;1.1.0.3;\"RVX0042\"\\r\n"               // 13
           "5.600 > record\\r\n"                                                                 // 14
           "5.601 < RECORD;1";                                                                   // 15, cut
    const std::string report = data.file("replay.err");
    SimulatorProcess replay(VRX_SIM_PATH, data.file("replay.link"), {"--replay", capture}, report);
    const std::string device = replay.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim --replay did not start: " << fileText(report);

    // The capture's first four sent lines (+++, ATFH, + and mode) are used up by what vrxtool
    // sends on its own when it connects. The typed info and record then match the last two, and
    // the typed mode is a seventh line the capture has no answer for.
    const Outcome o = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "term", "--port", device}, "info\nrecord\nmode\n");
    // Commands left without a reply make the whole run fail, though info was answered.
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.out.find("INFO;VRX-30C;1.0.2.0;\"VX0042\";RTH;1.1.0.3;\"RVX0042\""), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("RECORD"), std::string::npos) << "a line cut before its end is no line: " << o.out;
    EXPECT_NE(o.err.find("no reply to \"record\""), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("no reply to \"mode\""), std::string::npos) << o.err;
    EXPECT_EQ(replay.process().stop(SIGTERM), 0);

    const std::string said = fileText(report);
    // The replay names the place by its line in the capture file, 15, and quotes what the program
    // sent with its CR escaped.
    EXPECT_NE(said.find("vrx-sim: replay: capture line 15: the capture was cut here; the line stays silent from now on "
                        "(the program sent \"mode\\r\")\n"),
              std::string::npos)
        << said;
    // Six lines are marked ">" in the capture. The record command counts as answered although its
    // reply broke off; only the mode sent after it counts as unanswered, hence 6 of 6 and 1.
    EXPECT_NE(said.find("vrx-sim: replay: 6 of the capture's 6 lines answered, 0 of them differed, 1 unanswered after "
                        "its end\n"),
              std::string::npos)
        << said;
}

TEST(CaptureReplayEndToEnd, ADamagedCaptureIsRefusedWithItsLine) {
    ScopedDataDir data;
    const std::string capture = data.file("damaged.vrxcap");
    std::ofstream(capture) << "vrx-capture 1 start=2026-05-04T10:00:00.000 unix=1777888800 program=vrxtool/1.0\n"
                              "0.110 > +++\n"
                              "0.111 < OK\\q\n"
                              "0.211 > ATFH,DT 0,CN\\r\n";
    // Run to its end with runProgram and not held as a SimulatorProcess, since a refused capture
    // has to make vrx-sim exit by itself.
    const Outcome o = runProgram({VRX_SIM_PATH, "--replay", capture, "--link", data.file("replay.link")});
    EXPECT_EQ(o.exitCode, 1);
    // Compared whole, so any further message on the error output fails the test too.
    EXPECT_EQ(o.err, "vrx-sim: " + capture + ": line 3: unknown escape \\q\n");
    EXPECT_FALSE(std::filesystem::exists(data.file("replay.link"))) << "no pseudo-terminal for a damaged capture";
}

}  // namespace
}  // namespace vrx::test
