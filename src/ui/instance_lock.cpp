#include "ui/instance_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vrx::ui {

InstanceLock::~InstanceLock() { Release(); }

InstanceLock::Result InstanceLock::Acquire(const std::string& folder, std::string& error) {
    Release();
    const std::string path = folder + "/viridex.lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return Failed;
    }
    // flock belongs to the open file, so even a second open in this very process is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) return HeldByAnother;
        error = path + ": " + std::strerror(code);
        return Failed;
    }
    fd_ = fd;
    return Acquired;
}

void InstanceLock::Release() {
    if (fd_ == -1) return;
    ::close(fd_);  // closing drops the lock; the file stays, harmlessly, for the next start
    fd_ = -1;
}

}  // namespace vrx::ui
