// vrxtool --capture: taken by the commands that talk to the instrument only, refused for the targets
// no output of vrxtool may replace, and continued when it names a capture already. A port that does
// not open is captured too (without a pseudo-terminal: these runs are quick).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/capture_format.h"
#include "vrxtool_fixture.h"

namespace vrx::test {
namespace {

class CaptureOption : public ToolTest {};

TEST_F(CaptureOption, OnlyTheCommandsThatTalkToTheInstrumentTakeIt) {
    const ToolRun listing = run({"--capture", path("c.vrxcap"), "project", "list"});
    EXPECT_EQ(listing.exitCode, 2);
    EXPECT_EQ(listing.err, "vrxtool project list: --capture is for the commands that talk to the instrument (term, "
                           "probe, sync, download)\n");
    const ToolRun doctor = run({"doctor", "--port", "/dev/null", "--capture", path("c.vrxcap")});
    EXPECT_EQ(doctor.exitCode, 2);
    EXPECT_EQ(doctor.err, "vrxtool doctor: --capture: doctor writes no file (capture with probe instead)\n");
    EXPECT_FALSE(std::filesystem::exists(path("c.vrxcap")));
}

TEST_F(CaptureOption, AFailedOpenIsCapturedAndACaptureIsContinued) {
    const std::string capture = path("field.vrxcap");
    const std::string missing = path("ttyUSB7");
    for (int run = 0; run < 2; ++run) {
        const ToolRun probe = this->run({"probe", "--port", missing, "--capture", capture});
        EXPECT_EQ(probe.exitCode, 1);
        EXPECT_EQ(probe.err, "vrxtool probe: cannot open " + missing + ": No such file or directory\n");
    }
    CaptureContent content;
    ASSERT_FALSE(ParseCapture(this->content("field.vrxcap"), content));
    ASSERT_EQ(content.sessions.size(), 2u);
    for (const CaptureSession& session : content.sessions) {
        EXPECT_EQ(session.field("program").rfind("vrxtool/", 0), 0u);
        ASSERT_EQ(session.events.size(), 1u);
        EXPECT_EQ(session.events[0].kind, CaptureKind::Error);
        EXPECT_EQ(session.events[0].data, "open " + missing + ": No such file or directory (ENOENT)");
    }
}

TEST_F(CaptureOption, TargetsNoOutputMayReplaceAreRefusedBeforeAnythingIsSent) {
    const std::string sensors = content("sensors.dat");
    { std::ofstream(path("notes.txt")) << "my notes\n"; }
    struct Case {
        std::string target, said;
    };
    const std::vector<Case> cases{
        {path("sensors.dat"), path("sensors.dat") + " is one of the data folder's own files; nothing is captured."},
        {path("notes.txt"), path("notes.txt") +
                                " is not a capture file; nothing is captured (a capture file is only continued, never replaced)."},
        {"/dev/null", "/dev/null is not a regular file; nothing is captured."},
        {"-", "\"-\": a capture goes into a file; name one."},
    };
    for (const Case& c : cases) {
        // A port that does not exist: the refusal comes first, so nothing else is said.
        const ToolRun probe = run({"probe", "--port", path("ttyUSB7"), "--capture", c.target});
        EXPECT_EQ(probe.exitCode, 1) << c.target;
        EXPECT_EQ(probe.err, "vrxtool probe: " + c.said + "\n") << c.target;
    }
    EXPECT_EQ(content("sensors.dat"), sensors);
    EXPECT_EQ(content("notes.txt"), "my notes\n");
}

}  // namespace
}  // namespace vrx::test
