// The capture device between the transport and a scripted line, on the fake clock: what reaches the
// capture file, when an event ends, the file rules, and what a killed program leaves behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/capture.h"
#include "link/scripted_device.h"
#include "link/transport.h"
#include "platform/data_dir.h"
#include "platform/logs.h"
#include "platform/text_ids.h"
#include "test_support.h"

namespace vrx {
namespace {

using test::ScriptedDevice;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

CaptureContent readCapture(const std::string& path) {
    CaptureContent content;
    const auto damage = ParseCapture(fileText(path), content);
    EXPECT_FALSE(damage) << path << ": line " << damage->line << ": " << damage->what;
    return content;
}

// "> :n7;info\r" per event: the kind's sign and the bytes, for comparing whole sessions.
std::vector<std::string> shown(const CaptureSession& session) {
    std::vector<std::string> out;
    for (const CaptureEvent& e : session.events) out.push_back(std::string(CaptureKindName(e.kind)) + " " + e.data);
    return out;
}

class CaptureDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { resetLogsForTest(); }

    std::unique_ptr<CaptureFile> open(const std::string& path) {
        auto opened = CaptureFile::Open(path, "vrxtool/test", clock_.fake);
        EXPECT_TRUE(opened) << (opened ? "" : opened.problem().text());
        return opened ? std::move(*opened) : nullptr;
    }

    test::ScopedDataDir data_;
    test::ScopedFakeClock clock_;
};

TEST_F(CaptureDeviceTest, AnExchangeThroughTheTransportIsCapturedLineByLine) {
    const std::string path = data_.file("session.vrxcap");
    auto file = open(path);
    ASSERT_TRUE(file);
    ScriptedDevice line;
    CaptureDevice captured(line, *file);
    InstrumentSelection selection;
    std::string why;
    ASSERT_TRUE(setDeviceName(selection, "n7", why));
    CPacketLink link(captured, selection, clock_.fake);

    line.answer("+++", "OK\r");
    line.answer(":n7;info\r", "\xFF:n7;INFO;VRX-30C;1.0.2.0;\"VX0001\"\r\n");
    ASSERT_TRUE(link.OpenLink(1));
    char reply[kReplyBufferSize];
    ASSERT_TRUE(link.Transact("+++", reply, 1, nullptr));
    ASSERT_TRUE(link.Transact("info\r", reply, 1, nullptr));
    EXPECT_FALSE(link.Transact("mode\r", reply, 1, nullptr));  // silence
    link.CloseLink();

    const CaptureContent content = readCapture(path);
    ASSERT_EQ(content.sessions.size(), 1u);
    EXPECT_EQ(content.sessions[0].field("program"), "vrxtool/test");
    // The prefix and the command went in two writes and are one line; the LF after the reply's CR
    // waited on the line until the next request's read, which then timed out.
    EXPECT_EQ(shown(content.sessions[0]),
              (std::vector<std::string>{"open scripted:1", "dtr on", "> +++", "< OK\r", "> :n7;info\r",
                                        "< \xFF:n7;INFO;VRX-30C;1.0.2.0;\"VX0001\"\r", "> :n7;mode\r", "< \n",
                                        "dtr off", "close "}));
    // Each event has the time its first byte went or came: the transport waits 100 ms before a request.
    const std::vector<CaptureEvent>& events = content.sessions[0].events;
    EXPECT_EQ(events[2].ms, 100u);
    EXPECT_EQ(events[3].ms, 100u);
    EXPECT_GE(events[9].ms, events[6].ms + 2000) << "the close comes after the receive time-out";
}

TEST_F(CaptureDeviceTest, ReceivedBytesEndAnEventAtCrWhenTheLineFallsQuietAndBeforeAWrite) {
    const std::string path = data_.file("bursts.vrxcap");
    auto file = open(path);
    ASSERT_TRUE(file);
    ScriptedDevice line;
    CaptureDevice captured(line, *file);
    captured.Open(1, 9600, ParityNone, 8, StopOne, FlowNone, false);
    captured.SetTimeouts({100, 0, 2000, 2, 100});
    line.feed("ABCD\rEF");
    char byte = 0;
    auto readOne = [&] { return captured.Read(&byte, 1); };
    for (int i = 0; i < 5; ++i) readOne();  // ABCD\r: one event
    readOne();                              // E
    clock_.fake.Advance(kCaptureQuietMs - 1);
    readOne();                              // F, soon enough to belong to E
    line.feed("GH");
    clock_.fake.Advance(kCaptureQuietMs);
    readOne();                              // G after a quiet line: a new event
    captured.Write("x\r", 2);               // a write ends what came
    readOne();                              // H
    EXPECT_EQ(readOne(), 0u);               // the time-out ends it
    char many[8];
    line.feed("I\rJ\rK");
    EXPECT_EQ(captured.Read(many, sizeof many), 5u);  // one read, three events
    captured.Flush();

    const CaptureContent content = readCapture(path);
    EXPECT_EQ(shown(content.sessions.at(0)), (std::vector<std::string>{"open scripted:1", "< ABCD\r", "< EF", "< G",
                                                                        "> x\r", "< H", "< I\r", "< J\r", "< K"}));
}

TEST_F(CaptureDeviceTest, FailuresOfTheDeviceAreEventsToo) {
    const std::string path = data_.file("failures.vrxcap");
    auto file = open(path);
    ASSERT_TRUE(file);
    ScriptedDevice line;
    CaptureDevice captured(line, *file);
    line.failOpen(EACCES);
    EXPECT_THROW(captured.Open(1, 9600, ParityNone, 8, StopOne, FlowNone, false), CSerialException);
    line.failOpen(0);
    captured.Open(1, 9600, ParityNone, 8, StopOne, FlowNone, false);
    line.failModemControl(ENOTTY);
    EXPECT_THROW(captured.SetDTR(), CSerialException);
    line.feed("MO");
    line.unplug(EIO);
    char buffer[4];
    EXPECT_EQ(captured.Read(buffer, 2), 2u);
    EXPECT_THROW(captured.Read(buffer, 1), CSerialException);
    EXPECT_THROW(captured.Write("mode\r", 5), CSerialException);

    const CaptureContent content = readCapture(path);
    EXPECT_EQ(shown(content.sessions.at(0)),
              (std::vector<std::string>{"error open scripted:1: Permission denied (EACCES)", "open scripted:1",
                                        "error dtr on: Inappropriate ioctl for device (ENOTTY)", "< MO",
                                        "error read: Input/output error (EIO)", "error write: Input/output error (EIO)"}));
}

TEST_F(CaptureDeviceTest, AnExistingCaptureIsContinuedAndAnythingElseIsRefused) {
    const std::string path = data_.file("field.vrxcap");
    {
        auto first = open(path);
        ASSERT_TRUE(first);
        first->Write(clock_.fake.TickMs(), CaptureKind::Sent, "info\r");
    }
    // A program that ended in the middle of a line: the next session starts on a line of its own.
    { std::ofstream(path, std::ios::app) << "0.5"; }
    clock_.fake.Advance(60000);
    {
        auto second = open(path);
        ASSERT_TRUE(second);
        second->Write(clock_.fake.TickMs() + 20, CaptureKind::Sent, "mode\r");
    }
    const CaptureContent content = readCapture(path);
    ASSERT_EQ(content.sessions.size(), 2u);
    EXPECT_EQ(shown(content.sessions[0]), (std::vector<std::string>{"> info\r"}));
    EXPECT_EQ(content.sessions[0].cutLine, 3u);
    EXPECT_EQ(shown(content.sessions[1]), (std::vector<std::string>{"> mode\r"}));
    EXPECT_EQ(content.sessions[1].events[0].ms, 20u);  // from its own start

    // Refused, and left as it was: each with its message.
    { std::ofstream(data_.file("notes.txt")) << "my notes\n"; }
    { std::ofstream(data_.file("Field 1.phj")) << ""; }
    setDataDir(data_.path());
    struct Case {
        std::string path;
        int id;
    };
    const std::vector<Case> cases{{"-", text_id::kCaptureNeedsFile},
                                  {"", text_id::kCaptureNeedsFile},
                                  {"/dev/null", text_id::kCaptureNotRegular},
                                  {data_.path(), text_id::kCaptureNotRegular},
                                  {data_.file("notes.txt"), text_id::kCaptureNotACapture},
                                  {data_.file("Field 1.phj"), text_id::kCaptureDataFolderFile},
                                  {data_.file("viridex.ini"), text_id::kCaptureDataFolderFile},
                                  {data_.file("no such folder/cap.txt"), text_id::kCaptureCannotWrite}};
    for (const Case& c : cases) {
        auto refused = CaptureFile::Open(c.path, "vrxtool/test", clock_.fake);
        ASSERT_FALSE(refused) << c.path;
        EXPECT_EQ(refused.problem().id, c.id) << c.path << ": " << refused.problem().text();
    }
    EXPECT_EQ(fileText(data_.file("notes.txt")), "my notes\n");
    EXPECT_EQ(fileText(data_.file("Field 1.phj")), "");
    EXPECT_FALSE(std::ifstream(data_.file("viridex.ini")).good());

    // One writer a capture: a second program's sessions would mix with this one's line by line.
    auto held = open(path);
    ASSERT_TRUE(held);
    auto again = CaptureFile::Open(path, "vrxtool/test", clock_.fake);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.problem().id, text_id::kCaptureInUse);
}

// A program killed in the middle of a session leaves every event it had captured: each went to the
// file as it happened.
TEST_F(CaptureDeviceTest, AKilledProgramLeavesEveryEventBeforeItsEnd) {
    const std::string path = data_.file("killed.vrxcap");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        FakeClock clock;
        auto opened = CaptureFile::Open(path, "vrxtool/test", clock);
        if (!opened) ::_exit(3);
        ScriptedDevice line;
        CaptureDevice captured(line, **opened);
        captured.Open(1, 9600, ParityNone, 8, StopOne, FlowNone, false);
        line.feed("RECORD;S;2\rRECORD;2026-01-01 00:30:00;C1:CO2o;410.4\r");
        char byte;
        captured.Write("record;s;from;1980-01-01 00:00:01\r", 34);
        for (int i = 0; i < 11 + 20; ++i) captured.Read(&byte, 1);  // a line and a part of the next
        [[maybe_unused]] ssize_t n = ::write(ready[1], "k", 1);
        ::pause();  // killed here, the second line half read
        ::_exit(0);
    }
    ::close(ready[1]);
    char k;
    ASSERT_EQ(::read(ready[0], &k, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const CaptureContent content = readCapture(path);
    EXPECT_EQ(shown(content.sessions.at(0)),
              (std::vector<std::string>{"open scripted:1", "> record;s;from;1980-01-01 00:00:01\r", "< RECORD;S;2\r"}));
    EXPECT_EQ(content.cutLine(), 0u) << "whole lines only";
}

}  // namespace
}  // namespace vrx
