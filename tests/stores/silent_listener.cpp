/*
 * Binds a non-blocking Unix socket and takes connections only when asked, keeping each one open
 * and unanswered. The kernel's backlog lets a program connect before Held() accepts it, so
 * ClosedByTheirPrograms() calls Held() first and then looks at every held connection.
 */
#include "silent_listener.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

namespace vrx::test {

SilentListener::SilentListener(std::string path) : path_(std::move(path)) {
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    if (fd_ >= 0 && (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0)) {
        ::close(fd_);
        fd_ = -1;
    }
}

SilentListener::~SilentListener() {
    for (int c : held_) ::close(c);
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

std::size_t SilentListener::Held() {
    if (fd_ >= 0)
        for (int c; (c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) held_.push_back(c);
    return held_.size();
}

std::size_t SilentListener::ClosedByTheirPrograms() {
    Held();
    std::size_t closed = 0;
    for (int c : held_) {
        char bytes[512];
        ssize_t n;
        // What was sent must be drained first: only then does read give 0 for a closed end, and -1
        // for one still open.
        while ((n = ::read(c, bytes, sizeof bytes)) > 0) {
        }
        if (n == 0) ++closed;
    }
    return closed;
}

}  // namespace vrx::test
