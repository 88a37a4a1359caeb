#pragma once
// Programs of the system run as child processes by end-to-end tests, the one way every test starts
// one: a program run to its end with both outputs collected, a program that serves for the life of
// an object (signalled, waited for), and vrx-sim on a pseudo-terminal.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vrx::test {

struct Outcome {
    int exitCode = -1;  // -1 when it did not start, was killed or did not end in time
    std::string out, err;

    // Standard output line by line, without the line ends.
    std::vector<std::string> outLines() const;
    // Exactly one line on stderr, and it begins with `who` and ": " (e.g. "vrxtool sensors export").
    bool oneErrorLine(const std::string& who) const;
};

// Runs args[0] with the arguments and waits for its end; `input` is its whole standard input
// (nothing: /dev/null). A program still running after `limitSeconds` is killed (exit code -1), so a
// hang fails its test instead of holding up the whole run.
Outcome runProgram(const std::vector<std::string>& args, const std::string& input = {}, int limitSeconds = 120);

class ChildProcess {
public:
    // Started with stdout on /dev/null (or on `outFile`) and stdin on /dev/null; stderr stays the
    // test's unless `errFile` names a file for it. Ended with SIGTERM (and waited for) when the
    // object goes.
    explicit ChildProcess(const std::vector<std::string>& args, const std::string& outFile = "/dev/null",
                          const std::string& errFile = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Still running (false once it ended or was waited for).
    bool running();
    // Sends `signal` without waiting.
    void signal(int signal);
    // Sends `signal` and waits for the end; the exit code, or -1 when killed by a signal.
    int stop(int signal);
    // Waits up to `limitMs` for the end without sending anything: the exit code, 128 + the signal
    // when a signal ended it, -1 when it is still running (or was never started).
    int waitExit(int limitMs);

private:
    int statusCode(int status);
    pid_t pid_ = -1;
};

// vrx-sim --pty --link FILE with `args` after them, for the life of the object; its stderr in
// `errFile` when one is named.
class SimulatorProcess {
public:
    SimulatorProcess(const std::string& simPath, const std::string& linkFile, const std::vector<std::string>& args,
                     const std::string& errFile = "");

    // Waits for the pseudo-terminal's name; empty when the simulator never wrote it or ended first.
    std::string devicePath();
    ChildProcess& process() { return process_; }

private:
    std::string linkFile_;
    ChildProcess process_;
};

}  // namespace vrx::test
