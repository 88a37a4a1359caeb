#pragma once
// Programs of the system run as child processes by end-to-end tests: a program run to its end with
// both outputs collected, and vrx-sim serving on a pseudo-terminal for the life of an object.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vrx::test {

struct Outcome {
    int exitCode = -1;  // -1 when it did not start or was killed
    std::string out, err;
};

// Runs args[0] with the arguments and waits for its end; `input` is its whole standard input
// (nothing: /dev/null).
Outcome runProgram(const std::vector<std::string>& args, const std::string& input = {});

class ChildProcess {
public:
    // Started with stdout on /dev/null (or on `outFile`); ended with SIGTERM when the object goes.
    explicit ChildProcess(const std::vector<std::string>& args, const std::string& outFile = "/dev/null");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Sends `signal` and waits for the end; the exit code, or -1 when killed by a signal.
    int stop(int signal);

private:
    pid_t pid_ = -1;
};

// vrx-sim --pty --link FILE with `args` after them; devicePath() waits for the pseudo-terminal's name.
class SimulatorProcess {
public:
    SimulatorProcess(const std::string& simPath, const std::string& linkFile, const std::vector<std::string>& args);
    std::string devicePath() const;  // empty when the simulator never wrote it

private:
    std::string linkFile_;
    ChildProcess process_;
};

}  // namespace vrx::test
