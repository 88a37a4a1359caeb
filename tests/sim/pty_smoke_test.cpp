// vrx-sim as a program on a pseudo-terminal, opened with plain POSIX calls. Waits here are bounded
// polls for the program to get going, never assertions on how long something took.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "sim_fixture.h"

namespace vrx::sim::test {
namespace {

class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> extra, std::string linkFile) : link_(std::move(linkFile)) {
        std::vector<std::string> args = {VRX_SIM_PATH, "--pty", "--link", link_, "--init-seconds", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~SimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The pseudo-terminal's path once the program has written it.
    std::string path() {
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(link_);
            std::string p;
            if (std::getline(in, p) && !p.empty()) return p;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    void signal(int s) { kill(pid_, s); }
    // Exit status after a stop signal; -1 when it did not end.
    int waitExit() {
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    std::string link_;
    pid_t pid_ = -1;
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
    SimProcess sim{{}, dir.file("link")};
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
