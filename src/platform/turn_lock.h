#pragma once
// A lock for data that two threads share when one of them works on it for long stretches and can
// let go of it only while it waits (for a line from the instrument, a pause, an answer of the
// user): the thread that holds it may take it again (it nests), and a Waiting scope lets go of it
// entirely however deep it is held, taking it back as deep as before when the wait is over.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vrx {

class TurnLock {
public:
    TurnLock();
    ~TurnLock();
    TurnLock(const TurnLock&) = delete;
    TurnLock& operator=(const TurnLock&) = delete;

    // Lockable, for std::lock_guard and std::unique_lock.
    void lock();
    bool try_lock();
    void unlock();
    // True when the calling thread holds the lock.
    bool heldHere() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    // Lets go of the lock for a wait of the calling thread (when it holds it) and takes it back after.
    class Waiting {
    public:
        explicit Waiting(TurnLock& lock);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        TurnLock& lock_;
        int depth_;
    };

    // Lets go of every turn lock the calling thread holds, for a wait that does not know them (a
    // modal dialog or message box), and takes them back after.
    class WaitingAll {
    public:
        WaitingAll();
        ~WaitingAll();
        WaitingAll(const WaitingAll&) = delete;
        WaitingAll& operator=(const WaitingAll&) = delete;

    private:
        std::vector<std::unique_ptr<Waiting>> waits_;
    };

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // read and written only by the holder
};

}  // namespace vrx
