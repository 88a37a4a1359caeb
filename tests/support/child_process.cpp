#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vrx::test {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::vector<char*> argvOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

int msLeft(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? int(left) : 0;
}

}  // namespace

std::vector<std::string> Outcome::outLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Outcome::oneErrorLine(const std::string& who) const {
    return !err.empty() && err.find('\n') == err.size() - 1 && err.rfind(who + ": ", 0) == 0;
}

Outcome runProgram(const std::vector<std::string>& args, const std::string& input, int limitSeconds) {
    int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    if (!input.empty() && pipe(inPipe) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    if (input.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, inPipe[1]);
    }
    std::vector<char*> argv = argvOf(args);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (!input.empty()) {
        close(inPipe[0]);
        // A few typed lines fit the pipe: writing them all first cannot wait on the child, and a child
        // that is gone already costs an error, not the test program.
        ::signal(SIGPIPE, SIG_IGN);
        if (spawned == 0) {
            [[maybe_unused]] const ssize_t written = write(inPipe[1], input.data(), input.size());
        }
        close(inPipe[1]);
    }
    Outcome o;
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return o;
    }
    const auto deadline = SteadyClock::now() + std::chrono::seconds(limitSeconds);
    bool killed = false;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        const int ready = poll(fds, 2, msLeft(deadline));
        if (ready == 0 && !killed) {
            kill(pid, SIGKILL);  // its pipes close with it, which ends this loop
            killed = true;
            continue;
        }
        if (ready < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? o.out : o.err).append(buffer, std::size_t(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    o.exitCode = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& outFile, const std::string& errFile) {
    std::vector<char*> argv = argvOf(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!errFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) stop(SIGTERM);
}

bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    return false;
}

void ChildProcess::signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

int ChildProcess::stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildProcess::statusCode(int status) {
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ChildProcess::waitExit(int limitMs) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limitMs);
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) return statusCode(status);
        if (msLeft(deadline) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

SimulatorProcess::SimulatorProcess(const std::string& simPath, const std::string& linkFile,
                                   const std::vector<std::string>& args, const std::string& errFile)
    : linkFile_(linkFile), process_(
                               [&] {
                                   std::vector<std::string> all{simPath, "--pty", "--link", linkFile};
                                   all.insert(all.end(), args.begin(), args.end());
                                   return all;
                               }(),
                               "/dev/null", errFile) {}

std::string SimulatorProcess::devicePath() {
    const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    while (process_.running()) {
        std::ifstream in(linkFile_);
        std::string path;
        if (std::getline(in, path) && !path.empty()) return path;
        if (msLeft(deadline) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

}  // namespace vrx::test
