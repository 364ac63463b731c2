/*
 * Checks four lock kinds and the scoped monitor against real Win32 handles and second threads.
 * Lock and Unlock answer 1 for success and 0 for failure. Where a lock exposes its handle, a test
 * probes it with WaitForSingleObject, which shows whether the lock is taken without going through
 * Lock. A probe that succeeds takes the count itself, so a test that goes on using the lock has to
 * give it back. Blocking is shown by a TestThread that must not finish within kBlockedProbeMs.
 */
#include "framework/synch/vo_synch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "support/platform/win32/test_thread.h"

namespace {

using testsupport::TestThread;

// Long enough for a thread that should be blocked to have run into the lock; a wrong result can
// only come from a lock that lets it through.
constexpr DWORD kBlockedProbeMs = 50;

TEST(VoSynchObjects, KindsTagsAndFlagsAfterConstruction) {
    struct Case {
        const char* name;
        // A factory and not a ready object, because the constructors take different arguments and
        // each pass of the loop needs its own instance, held through the base type.
        std::function<std::unique_ptr<VoSynchObject>()> make;
        int32_t kind;
    };
    const Case cases[] = {
        {"semaphore", [] { return std::make_unique<VoSynchSemaphore>(1, 1); }, 0},
        {"critical section", [] { return std::make_unique<VoSynchCriticalSection>(); }, 1},
        {"synchronize", [] { return std::make_unique<VoSynchSynchronize>(); }, 2},
        {"spin count", [] { return std::make_unique<VoSynchCriticalSectionAndSpinCount>(4000); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VoSynchObject> object = c.make();
        EXPECT_EQ(object->GetKind(), c.kind);
        EXPECT_EQ(object->GetTag(), VO_TAG_BASE);
        EXPECT_EQ(object->GetFlags(), 0u);
    }
}

TEST(VoSynchSemaphore, LockTimesOutWithZeroAndCountsUpToItsMaximum) {
    VoSynchSemaphore semaphore(0, 2);
    ASSERT_NE(semaphore.GetHandle(), nullptr);
    // The count starts at 0 of 2, so both waits time out. Two releases raise it to 2 and the third
    // is refused without changing it, which leaves exactly two successful locks before the last
    // one times out.
    EXPECT_EQ(semaphore.Lock(0), 0);
    EXPECT_EQ(semaphore.Lock(20), 0);
    EXPECT_EQ(semaphore.Unlock(), 1);
    EXPECT_EQ(semaphore.Unlock(), 1);
    EXPECT_EQ(semaphore.Unlock(), 0) << "a release past the maximum fails";
    EXPECT_EQ(semaphore.Lock(0), 1);
    // The endless wait returns because one count is left here; with a lost release this line would
    // hang and not just fail.
    EXPECT_EQ(semaphore.Lock(VO_SYNCH_INFINITE), 1);
    EXPECT_EQ(semaphore.Lock(0), 0);
}

TEST(VoSynchSemaphore, FailedCreationSetsTheFailedFlag) {
    // An initial count of 2 above the maximum of 1 is refused by Windows. The constructor cannot
    // return that, so the object exists with the flag set, a null handle and calls that answer 0.
    VoSynchSemaphore bad(2, 1);
    EXPECT_EQ(bad.GetFlags(), VO_FLAG_FAILED);
    EXPECT_EQ(bad.GetHandle(), nullptr);
    EXPECT_EQ(bad.Lock(0), 0);
    EXPECT_EQ(bad.Unlock(), 0);

    VoSynchSemaphore semaphore(0, 1);
    // Create replaces a semaphore whose count was 0, so the successful Lock(0) below can only come
    // from the new one.
    EXPECT_EQ(semaphore.Create(1, 1), 1);
    EXPECT_EQ(semaphore.GetFlags(), 0u);
    EXPECT_EQ(semaphore.Lock(0), 1) << "the new semaphore starts at its own count";
    // The raw value is copied first, since GetHandle gives null once the next Create has failed on
    // the negative count.
    HANDLE replaced = semaphore.GetHandle();
    EXPECT_EQ(semaphore.Create(-1, 1), 0);
    EXPECT_EQ(semaphore.GetFlags(), VO_FLAG_FAILED);
    EXPECT_EQ(semaphore.GetHandle(), nullptr);
    EXPECT_EQ(WaitForSingleObject(replaced, 0), WAIT_FAILED) << "the replaced handle is closed";
}

TEST(VoSynchSemaphore, DestructionClosesTheHandle) {
    auto* semaphore = new VoSynchSemaphore(1, 1);
    HANDLE handle = semaphore->GetHandle();
    // This takes the single count. A handle left open would then answer WAIT_TIMEOUT below, which
    // keeps it apart from the WAIT_FAILED of a closed one.
    ASSERT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
    semaphore->DeleteThis();
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
}

TEST(VoSynchCriticalSection, IsABinarySemaphoreThatTheOwnerCannotTakeTwice) {
    VoSynchCriticalSection section;
    ASSERT_NE(section.GetHandle(), nullptr);
    EXPECT_EQ(section.Lock(0), 1);
    // A second Lock from this thread would wait forever (the time-out is ignored); the
    // semaphore underneath shows that it is taken.
    EXPECT_EQ(WaitForSingleObject(section.GetHandle(), 0), WAIT_TIMEOUT);
    // The timed-out probe took nothing, so this release moves the count from 0 to 1 and the next
    // one would pass the maximum.
    EXPECT_EQ(section.Unlock(), 1);
    EXPECT_EQ(section.Unlock(), 0) << "its maximum count is 1";
    // The successful probe takes the count back to 0, which is why the final Unlock can succeed
    // again.
    EXPECT_EQ(WaitForSingleObject(section.GetHandle(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(section.Unlock(), 1);
}

// The critical section and the synchronize object (which forwards to one) behave alike.
class BinaryLockTest : public testing::TestWithParam<int> {
protected:
    std::unique_ptr<VoSynchObject> MakeLock() {
        if (GetParam() == 0) return std::make_unique<VoSynchCriticalSection>();
        return std::make_unique<VoSynchSynchronize>();
    }
};

TEST_P(BinaryLockTest, BlocksASecondLockerUntilUnlocked) {
    std::unique_ptr<VoSynchObject> lock = MakeLock();
    ASSERT_EQ(lock->Lock(VO_SYNCH_INFINITE), 1);
    // The value -1 means that Lock has not returned, as distinct from its answers 0 and 1. It is
    // atomic because this thread reads it while the other may still be running.
    std::atomic<int32_t> locked{-1};
    TestThread other([&] {
        locked = lock->Lock(0);  // the time-out is ignored: this waits
        lock->Unlock();
    });
    EXPECT_FALSE(other.Join(kBlockedProbeMs));
    EXPECT_EQ(locked, -1);
    EXPECT_EQ(lock->Unlock(), 1);
    EXPECT_TRUE(other.Join());
    EXPECT_EQ(locked, 1);
}

TEST_P(BinaryLockTest, AnotherThreadCanUnlockIt) {
    std::unique_ptr<VoSynchObject> lock = MakeLock();
    ASSERT_EQ(lock->Lock(VO_SYNCH_INFINITE), 1);
    int32_t unlocked = 0;
    {
        // The scope destroys the thread object before the result is read; a plain int is enough
        // only as long as that destructor waits for the thread.
        TestThread other([&] { unlocked = lock->Unlock(); });
    }
    EXPECT_EQ(unlocked, 1);
    int32_t relocked = 0;
    TestThread third([&] { relocked = lock->Lock(VO_SYNCH_INFINITE); });
    // If the lock was never released, the third thread waits without end. This Unlock lets it
    // finish, so the test can end.
    if (!third.Join()) lock->Unlock();
    EXPECT_EQ(relocked, 1);
}

INSTANTIATE_TEST_SUITE_P(CriticalSectionAndSynchronize, BinaryLockTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "CriticalSection" : "Synchronize";
                         });

TEST(VoSynchCriticalSectionAndSpinCount, IsRecursiveForItsOwnerAndExcludesOthers) {
    VoSynchCriticalSectionAndSpinCount section(4000);
    EXPECT_EQ(section.Lock(VO_SYNCH_INFINITE), 1);
    EXPECT_EQ(section.Lock(VO_SYNCH_INFINITE), 1);
    // Lock, Lock and TryLock add up to three holds, so another thread gets in only after the third
    // Unlock below.
    EXPECT_EQ(section.TryLock(), 1);

    auto tryFromOtherThread = [&] {
        int32_t result = -1;
        TestThread other([&] {
            result = section.TryLock();
            // A Win32 critical section belongs to the thread that entered it, so the release has
            // to happen here and not in the caller.
            if (result == 1) section.Unlock();
        });
        other.Join();
        return result;
    };
    EXPECT_EQ(tryFromOtherThread(), 0);
    EXPECT_EQ(section.Unlock(), 1);
    EXPECT_EQ(section.Unlock(), 1);
    EXPECT_EQ(tryFromOtherThread(), 0) << "still held once";
    EXPECT_EQ(section.Unlock(), 1);
    EXPECT_EQ(tryFromOtherThread(), 1);
}

TEST(VoSynchCriticalSectionAndSpinCount, SetSpinCountReturnsThePreviousCount) {
    VoSynchCriticalSectionAndSpinCount section(4000);
    EXPECT_EQ(section.SetSpinCount(100), 4000u);
    EXPECT_EQ(section.SetSpinCount(0), 100u);
}

TEST(VoSynchMonitor, HoldsTheLockForItsScope) {
    VoSynchSemaphore semaphore(1, 1);
    {
        VoSynchMonitor monitor(&semaphore);
        EXPECT_EQ(monitor.GetFlags(), 0u);
        EXPECT_EQ(monitor.GetObject(), &semaphore);
        EXPECT_EQ(monitor.GetResult(), 1);
        // The count of 1 is gone inside the scope and back after it, so the two probes together
        // show both the lock and the release.
        EXPECT_EQ(WaitForSingleObject(semaphore.GetHandle(), 0), WAIT_TIMEOUT);
    }
    EXPECT_EQ(WaitForSingleObject(semaphore.GetHandle(), 0), WAIT_OBJECT_0);
}

TEST(VoSynchMonitor, NullObjectOrFailedLockHoldsNothing) {
    {
        VoSynchMonitor monitor(nullptr);
        EXPECT_EQ(monitor.GetFlags(), VO_FLAG_FAILED);
        EXPECT_EQ(monitor.GetObject(), nullptr);
    }
    VoSynchSemaphore semaphore(0, 1);
    {
        // With a count of 0 the 10 ms wait times out, and the monitor then drops its pointer, as
        // it does for a null object.
        VoSynchMonitor monitor(&semaphore, 10);
        EXPECT_EQ(monitor.GetFlags(), VO_FLAG_FAILED);
        EXPECT_EQ(monitor.GetObject(), nullptr);
        EXPECT_EQ(monitor.GetResult(), 0);
    }
    // An unlock by the monitor's destruction would have raised the count to 1.
    EXPECT_EQ(WaitForSingleObject(semaphore.GetHandle(), 0), WAIT_TIMEOUT);
}

}  // namespace
