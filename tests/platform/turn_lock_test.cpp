// The turn lock of a shared document: it nests for its holder, keeps the other thread out, and a
// wait lets go of it entirely and takes it back as deep as it was held.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "platform/turn_lock.h"

namespace vrx {
namespace {

// Whether another thread can take the lock now (it gives it back at once).
bool otherThreadGetsIt(TurnLock& lock) {
    return std::async(std::launch::async, [&] {
               if (lock.heldHere()) return false;
               std::unique_lock<TurnLock> held(lock, std::try_to_lock);
               return held.owns_lock();
           }).get();
}

}  // namespace

TEST(TurnLock, NestsForItsHolderAndKeepsTheOtherThreadOut) {
    TurnLock lock;
    EXPECT_FALSE(lock.heldHere());
    lock.lock();
    lock.lock();
    EXPECT_TRUE(lock.heldHere());
    EXPECT_FALSE(otherThreadGetsIt(lock));
    lock.unlock();
    EXPECT_TRUE(lock.heldHere());  // still held once
    EXPECT_FALSE(otherThreadGetsIt(lock));
    lock.unlock();
    EXPECT_FALSE(lock.heldHere());
    EXPECT_TRUE(otherThreadGetsIt(lock));
}

TEST(TurnLock, AWaitLetsGoEntirelyAndTakesItBackAsDeep) {
    TurnLock lock;
    lock.lock();
    lock.lock();
    lock.lock();
    {
        const TurnLock::Waiting waiting(lock);
        EXPECT_FALSE(lock.heldHere());
        EXPECT_TRUE(otherThreadGetsIt(lock));
    }
    EXPECT_TRUE(lock.heldHere());
    // Three levels again: two unlocks leave it held, the third gives it back.
    lock.unlock();
    lock.unlock();
    EXPECT_FALSE(otherThreadGetsIt(lock));
    lock.unlock();
    EXPECT_TRUE(otherThreadGetsIt(lock));
}

TEST(TurnLock, AWaitOfAThreadThatDoesNotHoldItChangesNothing) {
    TurnLock lock;
    {
        const TurnLock::Waiting waiting(lock);
        EXPECT_FALSE(lock.heldHere());
    }
    EXPECT_FALSE(lock.heldHere());
    EXPECT_TRUE(otherThreadGetsIt(lock));
    // Held by another thread: a wait here does not give away what this thread does not hold.
    std::promise<void> taken, release;
    std::thread holder([&] {
        const std::lock_guard<TurnLock> hold(lock);
        taken.set_value();
        release.get_future().wait();
    });
    taken.get_future().wait();
    {
        const TurnLock::Waiting waiting(lock);
        EXPECT_FALSE(otherThreadGetsIt(lock));
    }
    release.set_value();
    holder.join();
}

TEST(TurnLock, AWaitForAllLetsGoOfEveryLockTheThreadHolds) {
    TurnLock first, second, notHeld;
    first.lock();
    second.lock();
    second.lock();
    {
        const TurnLock::WaitingAll waiting;
        EXPECT_TRUE(otherThreadGetsIt(first));
        EXPECT_TRUE(otherThreadGetsIt(second));
        EXPECT_TRUE(otherThreadGetsIt(notHeld));
    }
    EXPECT_TRUE(first.heldHere());
    EXPECT_TRUE(second.heldHere());
    EXPECT_FALSE(notHeld.heldHere());
    second.unlock();
    EXPECT_FALSE(otherThreadGetsIt(second));
    second.unlock();
    first.unlock();
    EXPECT_TRUE(otherThreadGetsIt(first));
    EXPECT_TRUE(otherThreadGetsIt(second));
}

}  // namespace vrx
