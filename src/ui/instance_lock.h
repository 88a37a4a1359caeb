#pragma once
// One running program per data folder: a lock on "viridex.lock" in the folder. Installations with
// different data folders run side by side; the lock goes with the process, so a crash leaves none.
#include <string>

namespace vrx::ui {

class InstanceLock {
public:
    enum Result { Acquired, HeldByAnother, Failed };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Failed (with the system's reason in `error`) when the lock file cannot be made, e.g. in a
    // folder that cannot be written.
    Result Acquire(const std::string& folder, std::string& error);
    void Release();
    bool held() const { return fd_ != -1; }

private:
    int fd_ = -1;
};

}  // namespace vrx::ui
