#pragma once
// Another program, as far as file locks go: a child process that runs `hold` and then waits until
// the test lets it end. It ends with _exit, so whatever it holds is given back only by its end,
// as with a program that crashes.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vrx::test {

class OtherProcess {
public:
    explicit OtherProcess(const std::function<bool()>& hold) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const char held = hold() ? 'y' : 'n';
            [[maybe_unused]] ssize_t n = ::write(ready[1], &held, 1);
            char wait;
            n = ::read(go[0], &wait, 1);  // returns when the test lets go (or ends)
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        go_ = go[1];
        char held = 'n';
        held_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~OtherProcess() { end(); }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    // What `hold` returned in the child.
    bool held() const { return held_; }
    pid_t pid() const { return pid_; }
    // Lets the child end and waits for it.
    void end() {
        if (go_ >= 0) ::close(go_);
        go_ = -1;
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool held_ = false;
};

}  // namespace vrx::test
