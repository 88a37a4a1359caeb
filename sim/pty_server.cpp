#include "pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

#include "platform/clock.h"

namespace vrx::sim {
namespace {

constexpr int kIdlePollMs = 20;  // how soon a signal, a monitor line or a due record is noticed

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

std::string PtyServer::Open() {
    Close();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    char name[PATH_MAX] = {};
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
        int e = errno;
        Close();
        errno = e;
        fail("pseudo-terminal slave");
    }
    path_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0) {
        int e = errno;
        Close();
        errno = e;
        fail(path_.c_str());
    }
    makeRaw(slave_);
    // Our own descriptor is open already, so every event from now on is a client's.
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ >= 0 && inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) {
        close(watch_);
        watch_ = -1;
    }
    if (watch_ < 0) clients_ = 1;  // without the watch assume somebody always listens
    return path_;
}

void PtyServer::Close() {
    for (int* fd : {&watch_, &slave_, &master_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    clients_ = 0;
}

void PtyServer::WatchClients() {
    if (watch_ < 0) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = read(watch_, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            auto* e = reinterpret_cast<inotify_event*>(buffer + at);
            if (e->mask & IN_OPEN) ++clients_;
            if ((e->mask & IN_CLOSE) && clients_ > 0 && --clients_ == 0) ClientLeft();
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
}

void PtyServer::ClientLeft() {
    // What the client did not read is lost with it; the next one starts on a clean, raw line
    // that it may open exclusively again.
    tcflush(slave_, TCIFLUSH);
    ioctl(slave_, TIOCNXCL);
    makeRaw(slave_);
    endpoint_.DiscardOutput();
}

void PtyServer::ReadFromClient() {
    char buffer[1024];
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        endpoint_.Receive(std::string_view(buffer, std::size_t(n)));
    }
}

void PtyServer::WriteToClient() {
    if (clients_ == 0) {
        endpoint_.DiscardOutput();
        return;
    }
    while (std::size_t n = endpoint_.ready()) {
        ssize_t written = write(master_, endpoint_.output().data(), n);
        if (written <= 0) return;  // the client's input queue is full: try again later
        endpoint_.Consume(std::size_t(written));
    }
}

void PtyServer::Serve(const volatile std::sig_atomic_t& stop, volatile std::sig_atomic_t& pull) {
    while (!stop) {
        if (pull && isOpen()) {
            pull = 0;
            endpoint_.Pull();
            Close();
        }
        if (isOpen() && endpoint_.pulled()) Close();
        if (!isOpen()) {
            vrx::clock().SleepMs(kIdlePollMs);
            continue;
        }
        unsigned delay = endpoint_.nextByteDelayMs();
        bool wantWrite = clients_ > 0 && endpoint_.pending() > 0 && delay == 0;
        pollfd fds[2] = {{master_, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {watch_, POLLIN, 0}};
        int timeout = endpoint_.pending() > 0 && delay > 0 ? int(delay) : kIdlePollMs;
        if (poll(fds, watch_ >= 0 ? 2 : 1, wantWrite ? kIdlePollMs : timeout) < 0 && errno != EINTR) fail("poll");
        // Opens before reads: a client's first line must not find it counted absent.
        WatchClients();
        ReadFromClient();
        endpoint_.Poll();
        WriteToClient();
    }
}

}  // namespace vrx::sim
