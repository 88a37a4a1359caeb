#include "platform/turn_lock.h"

#include <algorithm>

namespace vrx {
namespace {

// Every turn lock there is, in the order they were made, for a wait that lets go of all the calling
// thread holds.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::vector<TurnLock*>& registry() {
    static std::vector<TurnLock*> locks;
    return locks;
}

}  // namespace

TurnLock::TurnLock() {
    const std::lock_guard<std::mutex> lock(registryMutex());
    registry().push_back(this);
}

TurnLock::~TurnLock() {
    const std::lock_guard<std::mutex> lock(registryMutex());
    std::vector<TurnLock*>& locks = registry();
    locks.erase(std::find(locks.begin(), locks.end(), this));
}

void TurnLock::lock() {
    if (heldHere()) {
        ++depth_;
        return;
    }
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_ = 1;
}

bool TurnLock::try_lock() {
    if (heldHere()) {
        ++depth_;
        return true;
    }
    if (!mutex_.try_lock()) return false;
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_ = 1;
    return true;
}

void TurnLock::unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
}

TurnLock::Waiting::Waiting(TurnLock& lock) : lock_(lock), depth_(lock.heldHere() ? lock.depth_ : 0) {
    if (depth_ == 0) return;
    lock_.depth_ = 1;
    lock_.unlock();
}

TurnLock::Waiting::~Waiting() {
    if (depth_ == 0) return;
    lock_.lock();
    lock_.depth_ = depth_;
}

TurnLock::WaitingAll::WaitingAll() {
    std::vector<TurnLock*> held;
    {
        const std::lock_guard<std::mutex> lock(registryMutex());
        for (TurnLock* l : registry())
            if (l->heldHere()) held.push_back(l);
    }
    // Let go in the reverse order; the waits take them back in the order made.
    for (auto it = held.rbegin(); it != held.rend(); ++it) waits_.push_back(std::make_unique<Waiting>(**it));
}

TurnLock::WaitingAll::~WaitingAll() {
    while (!waits_.empty()) waits_.pop_back();
}

}  // namespace vrx
