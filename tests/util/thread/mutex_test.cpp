/*
 * Exercises a recursive mutex and the guard that tracks whether it owns one. Because the owning
 * thread can enter again, each check that the mutex is held or free for others goes through a
 * try_lock on a second thread.
 */
#include "util/thread/mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace prj {
namespace {

// Unlocks after a successful try, so probing leaves the mutex as it was; the join makes rc ready
// to read.
int TryFromOtherThread(mutex& m) {
    int rc = -2;
    std::thread([&] {
        rc = m.try_lock();
        if (rc == 0) m.unlock();
    }).join();
    return rc;
}

TEST(Mutex, TryLockFromSecondThreadWhileHeld) {
    mutex m;
    EXPECT_EQ(m.lock(), 0);
    EXPECT_EQ(TryFromOtherThread(m), kMutexBusy);
    EXPECT_EQ(m.try_lock(), 0) << "recursive for the owner";
    // Two unlocks are needed, one for lock and one for the owner's try_lock.
    EXPECT_EQ(m.unlock(), 0);
    EXPECT_EQ(m.unlock(), 0);
    EXPECT_EQ(TryFromOtherThread(m), 0);
}

// lock_if_free takes only a mutex nobody holds, and finding it held, by this thread too, changes
// nothing: the holder's one unlock still frees it for another thread.
TEST(Mutex, LockIfFreeTakesOnlyAFreeMutex) {
    mutex m;
    ASSERT_TRUE(m.lock_if_free());
    EXPECT_EQ(TryFromOtherThread(m), kMutexBusy);
    EXPECT_FALSE(m.lock_if_free()) << "held by this thread: not taken again";
    m.unlock_taken_free();
    EXPECT_EQ(TryFromOtherThread(m), 0);

    ASSERT_EQ(m.lock(), 0);
    EXPECT_FALSE(m.lock_if_free());
    // Starts true, so the false checked below must come from the thread.
    bool takenElsewhere = true;
    std::thread([&] { takenElsewhere = m.lock_if_free(); }).join();
    EXPECT_FALSE(takenElsewhere);
    EXPECT_EQ(m.unlock(), 0);
    EXPECT_EQ(TryFromOtherThread(m), 0) << "a failed lock_if_free must not count as a take";
    EXPECT_EQ(m.unlock(), -1) << "nothing left to release";
}

TEST(UniqueLock, LockedAtOnceReportsDoubleLockAndDoubleUnlock) {
    mutex m;
    {
        unique_lock lock(m, true);
        EXPECT_TRUE(lock.owns_lock());
        EXPECT_EQ(TryFromOtherThread(m), kMutexBusy);
        // The recursive mutex itself would accept this lock; the guard refuses because it already
        // owns it.
        EXPECT_EQ(lock.lock(), kLockAlreadyOwned);
        EXPECT_EQ(lock.try_lock(), kLockAlreadyOwned);
        EXPECT_EQ(lock.unlock(), 0);
        EXPECT_EQ(lock.unlock(), kLockNotOwned);
        EXPECT_FALSE(lock.owns_lock());
        EXPECT_EQ(TryFromOtherThread(m), 0) << "36 must not have locked the mutex a second time";
        // Someone else owns it now; the destructor must not release it.
        m.lock();
    }
    // This thread took the mutex directly, so a wrong unlock in the destructor would have
    // succeeded and freed it.
    EXPECT_EQ(TryFromOtherThread(m), kMutexBusy);
    m.unlock();
}

TEST(UniqueLock, TryLockTakesOnlyAFreeMutexAndTheDestructorReleases) {
    mutex m;
    {
        unique_lock lock(m, false);
        EXPECT_FALSE(lock.owns_lock());
        EXPECT_EQ(lock.unlock(), kLockNotOwned);
        EXPECT_EQ(lock.try_lock(), 0);
        EXPECT_TRUE(lock.owns_lock());
    }
    EXPECT_EQ(TryFromOtherThread(m), 0) << "the destructor unlocks what it owns";

    int rc = -2;
    bool owned = true;
    m.lock();
    std::thread([&] {
        unique_lock other(m, false);
        rc = other.try_lock();
        owned = other.owns_lock();
    }).join();
    // Released only after the join, so the other thread's attempt is sure to find the mutex held.
    m.unlock();
    EXPECT_EQ(rc, kMutexBusy);
    EXPECT_FALSE(owned);
}

}  // namespace
}  // namespace prj
