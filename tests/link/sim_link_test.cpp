// End to end: the real termios port and transport against vrx-sim on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/serial_port.h"
#include "link/transport.h"
#include "child_process.h"
#include "test_support.h"

namespace vrx {
namespace {

using SteadyClock = std::chrono::steady_clock;

long long msSince(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

// One vrx-sim child per test, stopped with SIGTERM at the end.
class Simulator : public test::SimulatorProcess {
public:
    Simulator(const test::ScopedDataDir& dir, const std::vector<std::string>& options)
        : SimulatorProcess(VRX_SIM_PATH, dir.file("sim.link"), options) {}
    // The cable comes out at once (the simulator's SIGUSR1).
    void Pull() { process().signal(SIGUSR1); }
    // The pseudo-terminal's path once the simulator has written it; empty when it never came.
    std::string WaitForPath() { return devicePath(); }
};

class SimLinkTest : public ::testing::Test {
protected:
    // Starts the simulator and opens the link to it as the desktop program does.
    void Connect(std::vector<std::string> options, const char* name = "", std::uint16_t address = kDirectAddress) {
        sim_ = std::make_unique<Simulator>(dataDir_, std::move(options));
        path_ = sim_->WaitForPath();
        ASSERT_FALSE(path_.empty()) << "vrx-sim did not come up";
        std::snprintf(selection_.deviceName, sizeof selection_.deviceName, "%s", name);
        selection_.deviceAddress = address;
        port_ = std::make_unique<CSerialPort>(path_);
        link_ = std::make_unique<CPacketLink>(*port_, selection_, clock());
        // The port was built from a path, so the number 1 does not choose the device.
        ASSERT_TRUE(link_->OpenLink(1)) << "errno " << link_->openError();
    }
    void TearDown() override {
        // link_ is empty when a test never connected, and the port is already closed when the test
        // closed the link itself. port_ is made before link_, so it exists whenever link_ does.
        if (link_ && port_->IsOpen()) link_->CloseLink();
    }
    std::string replyText() const { return reply_; }

    // Members are destroyed in reverse order: the link goes before the port and the selection it
    // was built over, and the port before the simulator at its other end.
    test::ScopedDataDir dataDir_;
    std::unique_ptr<Simulator> sim_;
    std::string path_;
    InstrumentSelection selection_;
    std::unique_ptr<CSerialPort> port_;
    std::unique_ptr<CPacketLink> link_;
    char reply_[kReplyBufferSize] = {};
};

TEST_F(SimLinkTest, DirectQuery) {
    Connect({});
    ASSERT_TRUE(link_->Transact("info\r", reply_, 3, nullptr));
    // rfind with position 0 can match only at the start, so this asks whether the reply begins
    // with "INFO;".
    EXPECT_EQ(replyText().rfind("INFO;", 0), 0u) << replyText();
    EXPECT_NE(replyText().find("VRX-30C"), std::string::npos);
    EXPECT_EQ(replyText().back(), '\r');
    // The link sets lastReceived when a complete line arrives, so it stays 0 after a time-out.
    EXPECT_NE(selection_.lastReceived, 0);
}

TEST_F(SimLinkTest, SecondProgramFindsThePortInUse) {
    Connect({});
    CSerialPort second(path_);
    InstrumentSelection other;
    CPacketLink secondLink(second, other, clock());
    EXPECT_FALSE(secondLink.OpenLink(1));
    EXPECT_EQ(secondLink.openError(), EBUSY);
}

TEST_F(SimLinkTest, AddressedQueryThroughTheModem) {
    // Two instruments share the line. The address is given to the simulator as the hex text "1A"
    // and to the link as 0x1A, and name and address must both match the first instrument.
    Connect({"--name", "n7", "--address", "1A", "--name", "n8", "--address", "2B", "--init-seconds", "0"}, "n7", 0x1A);
    EXPECT_FALSE(link_->RadioConnect()) << "the modem ends its OK with CR";
    ASSERT_TRUE(link_->RadioWake());
    ASSERT_TRUE(link_->Transact("info\r", reply_, 3, nullptr));
    EXPECT_EQ(replyText().rfind("INFO;", 0), 0u) << "prefix removed: " << replyText();
    EXPECT_TRUE(link_->SendChecked("mode;MANUAL\r", 100));
}

TEST_F(SimLinkTest, ReplyForAnotherInstrumentRejected) {
    // The only instrument is n8, but the link expects n9 at the same address. The reply therefore
    // comes with the wrong prefix.
    Connect({"--name", "n8", "--address", "2B", "--answer-any"}, "n9", 0x2B);
    (void)link_->RadioConnect();  // sets the destination; its result is false by the modem's CR
    EXPECT_FALSE(link_->Transact("info\r", reply_, 1, nullptr));
    // A rejected line keeps its prefix, so the caller can still see who answered.
    EXPECT_EQ(replyText().rfind(":n8;INFO;", 0), 0u) << replyText();
}

TEST_F(SimLinkTest, EchoOfTheCommandSkipped) {
    Connect({"--echo", "--name", "n7", "--address", "1A", "--init-seconds", "0"}, "n7", 0x1A);
    (void)link_->RadioConnect();  // sets the destination; its result is false by the modem's CR
    // Two commands are needed: if the first echo passed for a reply, the real INFO line would be
    // left over and read as the answer to "mode".
    for (const char* command : {"info\r", "mode\r"}) {
        ASSERT_TRUE(link_->Transact(command, reply_, 1, nullptr)) << command;
        EXPECT_NE(replyText(), command) << "the echo was taken for the reply";
        // Neither command contains a semicolon, so finding one shows this is a reply and not the
        // echo.
        EXPECT_NE(replyText().find(';'), std::string::npos) << replyText();
    }
    // reply_ still holds the answer to the last command, "mode".
    EXPECT_EQ(replyText().rfind("MODE;", 0), 0u) << replyText();
}

TEST_F(SimLinkTest, NoiseBeforeThePrefixTrimmed) {
    Connect({"--name", "n7", "--address", "1A", "--noise", "6", "--seed", "7"}, "n7", 0x1A);
    (void)link_->RadioConnect();  // sets the destination; its result is false by the modem's CR
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(link_->Transact("info\r", reply_, 1, nullptr)) << replyText();
        // The text must begin at "INFO;", so both the noise and the ":n7;" prefix behind it have
        // been cut off.
        EXPECT_EQ(replyText().rfind("INFO;", 0), 0u) << replyText();
    }
}

TEST_F(SimLinkTest, LineFeedsNeverReachTheLine) {
    Connect({"--lf"});
    // A line feed left behind after one reply's CR would show up at the start of the next reply,
    // so a single exchange would not reveal it.
    for (const char* command : {"info\r", "mode\r", "info\r"}) {
        ASSERT_TRUE(link_->Transact(command, reply_, 1, nullptr)) << command;
        EXPECT_EQ(replyText().find('\n'), std::string::npos);
        EXPECT_NE(replyText().find(';'), std::string::npos) << replyText();
    }
}

TEST_F(SimLinkTest, SilenceEndsAfterAboutTwoSeconds) {
    // Ten seconds of silence is well beyond the 2 s receive time-out, so it is the link that ends
    // the wait.
    Connect({"--silence-ms", "10000"});
    // Sending and receiving separately leaves exactly one receive inside the measured time.
    ASSERT_TRUE(link_->SendPacket("info\r"));
    const auto start = SteadyClock::now();
    EXPECT_FALSE(link_->RecvPacket(reply_));
    const long long waited = msSince(start);
    // The 10 ms below 2000 allow for rounding between the clocks.
    EXPECT_GE(waited, 1990);
    EXPECT_LT(waited, 3000);
}

TEST_F(SimLinkTest, PulledCableGivesFailedPacketsAndNoCrash) {
    Connect({});
    // One good exchange first shows that the later failures come from the pulled cable.
    ASSERT_TRUE(link_->Transact("info\r", reply_, 1, nullptr));
    sim_->Pull();
    // The simulator lets go of the terminal a moment later: until then the instrument still answers.
    for (int tries = 0; tries < 5 && link_->Transact("info\r", reply_, 1, nullptr); ++tries) {
    }
    const auto start = SteadyClock::now();
    const LinkResult info = link_->Transact("info\r", reply_, 3, nullptr);
    EXPECT_FALSE(info);
    EXPECT_EQ(info.status, LinkStatus::Gone) << "a hang-up is no silence";
    EXPECT_TRUE(link_->deviceGone());
    EXPECT_FALSE(link_->Transact("mode\r", reply_, 3, nullptr));
    // A link that took the hang-up for silence would wait 2 s for a single reply, so the limit of
    // 1 s for both calls tells the two apart.
    EXPECT_LT(msSince(start), 1000) << "nothing waits on a device that is gone";
    // Closing must work on a vanished device too. TearDown then finds the port closed and leaves
    // it alone.
    link_->CloseLink();
    EXPECT_FALSE(port_->IsOpen());
}

#ifdef VRXTOOL_PATH
TEST_F(SimLinkTest, TermPrintsEachReply) {
    // Connect() is not used here because the tool opens the terminal itself, and a port already
    // held by the test would refuse it.
    sim_ = std::make_unique<Simulator>(dataDir_, std::vector<std::string>{"--init-seconds", "0"});
    path_ = sim_->WaitForPath();
    ASSERT_FALSE(path_.empty());
    // The doubled backslash reaches the shell as \n, which printf turns into the line ends between
    // the two commands.
    const std::string command = "printf 'info\\nmode\\n' | " VRXTOOL_PATH " --data-dir " + dataDir_.path() +
                                " term --port " + path_;
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    // Reads to the end of the output before pclose, which waits for the command to finish.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    // A shell pipeline returns the status of its last command, so this is the tool's exit code and
    // not printf's.
    EXPECT_EQ(WEXITSTATUS(::pclose(out)), 0);
    const std::size_t firstEnd = text.find('\n');
    ASSERT_NE(firstEnd, std::string::npos) << text;
    EXPECT_EQ(text.rfind("INFO;", 0), 0u) << text;
    EXPECT_EQ(text.compare(firstEnd + 1, 5, "MODE;"), 0) << text;
    // On the line replies end with CR; in the printed text a line feed stands in its place.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}
#endif

}  // namespace
}  // namespace vrx
