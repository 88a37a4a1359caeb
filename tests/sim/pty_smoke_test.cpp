// vrx-sim as a program on a pseudo-terminal, opened with plain POSIX calls. Waits here are bounded
// polls for the program to get going, never assertions on how long something took.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "sim_fixture.h"

namespace vrx::sim::test {
namespace {

// vrx-sim, ready at once.
class SimProcess : public vrx::test::SimulatorProcess {
public:
    explicit SimProcess(const std::string& linkFile)
        : SimulatorProcess(VRX_SIM_PATH, linkFile, {"--init-seconds", "0"}) {}
    std::string path() { return devicePath(); }
    void signal(int s) { process().signal(s); }
    // Exit status after a stop signal; -1 when it did not end.
    int waitExit() { return process().waitExit(5000); }
};

// One reply line, or what came before the time ran out.
std::string readLine(int fd) {
    std::string line;
    for (int i = 0; i < 300 && (line.empty() || line.back() != '\r'); ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char c = 0;
        ssize_t n = read(fd, &c, 1);
        if (n <= 0) break;
        line += c;
    }
    return line;
}

std::string ask(int fd, const std::string& line) {
    if (write(fd, line.data(), line.size()) != ssize_t(line.size())) return "<write failed>";
    return readLine(fd);
}

class PtySmoke : public ::testing::Test {
protected:
    void SetUp() override {
        path = sim.path();
        ASSERT_FALSE(path.empty()) << "vrx-sim did not write its link file";
    }
    int openClient() const { return open(path.c_str(), O_RDWR | O_NOCTTY); }

    vrx::test::ScopedDataDir dir;
    SimProcess sim{dir.file("link")};
    std::string path;
};

TEST_F(PtySmoke, AnswersInfoAndSurvivesReopeningAndStopsCleanly) {
    for (int round = 0; round < 2; ++round) {
        int fd = openClient();
        ASSERT_GE(fd, 0) << path;
        EXPECT_EQ(ask(fd, "info\r").substr(0, 5), "INFO;") << "round " << round;
        close(fd);
    }
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.waitExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("link")));
}

TEST_F(PtySmoke, RepliesForAnAbsentClientAreNotKeptForTheNextOne) {
    int fd = openClient();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "info\r", 5), 5);
    close(fd);  // gone before the reply could be read
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    fd = openClient();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ask(fd, "mode\r"), "MODE;MANUAL\r");
    close(fd);
}

TEST_F(PtySmoke, PulledCableTakesTheDeviceAway) {
    int fd = openClient();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ask(fd, "mode\r"), "MODE;MANUAL\r");
    sim.signal(SIGUSR1);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR)) << p.revents;
    char c = 0;
    EXPECT_LE(read(fd, &c, 1), 0);
    close(fd);
    EXPECT_LT(openClient(), 0);
    sim.signal(SIGINT);
    EXPECT_EQ(sim.waitExit(), 0);
}

}  // namespace
}  // namespace vrx::sim::test
