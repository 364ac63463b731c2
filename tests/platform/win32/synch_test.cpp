#include "platform/win32/synch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/platform/win32/test_thread.h"

namespace {

using testsupport::TestThread;

TEST(Win32Semaphore, RejectsInvalidCounts) {
    struct Case {
        LONG initial;
        LONG maximum;
    };
    for (const Case c : {Case{-1, 1}, Case{0, 0}, Case{2, 1}, Case{0, -3}}) {
        SCOPED_TRACE(testing::Message() << c.initial << "/" << c.maximum);
        EXPECT_EQ(CreateSemaphoreA(nullptr, c.initial, c.maximum, nullptr), nullptr);
    }
}

TEST(Win32Semaphore, CountsWaitsAndReleasesUpToTheMaximum) {
    HANDLE semaphore = CreateSemaphoreA(nullptr, 2, 3, nullptr);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 10), WAIT_TIMEOUT);

    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, &previous)) << "2 + 2 passes the maximum of 3";
    EXPECT_EQ(previous, -1);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(semaphore));
}

TEST(Win32Semaphore, AReleaseFromAnotherThreadWakesAWaiter) {
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    ASSERT_NE(semaphore, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    TestThread waiter([&] { result = WaitForSingleObject(semaphore, TestThread::kJoinBoundMs); });
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_TRUE(waiter.Join());
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT) << "the waiter took the count";
    CloseHandle(semaphore);
}

TEST(Win32Semaphore, ANameOpensTheLiveObjectOfThatName) {
    HANDLE first = CreateSemaphoreA(nullptr, 0, 1, "synch_test_name");
    HANDLE second = CreateSemaphoreA(nullptr, 1, 1, "synch_test_name");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT) << "the existing count is kept";
    EXPECT_TRUE(ReleaseSemaphore(first, 1, nullptr));
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "synch_test_name"), nullptr) << "name of another kind";
    CloseHandle(first);
    CloseHandle(second);

    HANDLE fresh = CreateSemaphoreA(nullptr, 1, 1, "synch_test_name");
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0) << "the name died with its last handle";
    CloseHandle(fresh);
}

TEST(Win32Event, ManualResetStaysSignalledAutoResetLetsOneWaiterThrough) {
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(automatic, nullptr);

    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0) << "created signalled";
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(automatic));
    EXPECT_TRUE(SetEvent(automatic));
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT) << "an event does not count";

    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(Win32Event, APulseReleasesTheWaiterAndLeavesTheEventReset) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(PulseEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "a pulse nobody waits for is lost";
    SetEvent(event);
    EXPECT_TRUE(PulseEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "a pulse resets a signalled event";

    std::atomic<bool> released{false};
    TestThread waiter([&] {
        released = WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
    });
    // The waiter may not be waiting yet when a pulse comes; pulse until it is through. (This
    // thread must not wait on the event itself between pulses: it would take the waiter's place.)
    for (int i = 0; i < 20000 && !released; ++i) {
        PulseEvent(event);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waiter.Join();
    EXPECT_TRUE(released);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(PulseEvent(nullptr));
    CloseHandle(event);
}

TEST(Win32Handles, ClosedUnknownAndWrongKindHandlesFail) {
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_FALSE(SetEvent(semaphore));
    EXPECT_FALSE(ResetEvent(semaphore));
    EXPECT_FALSE(ReleaseSemaphore(event, 1, nullptr));
    EXPECT_TRUE(CloseHandle(semaphore));
    EXPECT_FALSE(CloseHandle(semaphore));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345678), 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    HANDLE later = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_NE(later, semaphore) << "handle values are not reused";
    CloseHandle(event);
    CloseHandle(later);
}

TEST(Win32CriticalSection, IsRecursiveForItsOwnerAndExcludesOtherThreads) {
    CRITICAL_SECTION section{};
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));

    auto tryFromOtherThread = [&] {
        BOOL entered = -1;
        TestThread other([&] {
            entered = TryEnterCriticalSection(&section);
            // Either leaves its own hold or, not being the owner, is ignored.
            LeaveCriticalSection(&section);
        });
        other.Join();
        return entered;
    };
    EXPECT_FALSE(tryFromOtherThread());
    LeaveCriticalSection(&section);
    EXPECT_FALSE(tryFromOtherThread()) << "entered twice, left once";
    LeaveCriticalSection(&section);
    EXPECT_TRUE(tryFromOtherThread());
    EXPECT_TRUE(TryEnterCriticalSection(&section)) << "the other thread left it again";
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
    EXPECT_EQ(section.LockState, nullptr);
}

TEST(Win32CriticalSection, EnterBlocksUntilTheOwnerLeaves) {
    CRITICAL_SECTION section{};
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
    EnterCriticalSection(&section);
    std::atomic<bool> entered{false};
    TestThread other([&] {
        EnterCriticalSection(&section);
        entered = true;
        LeaveCriticalSection(&section);
    });
    EXPECT_FALSE(other.Join(50));
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&section);
    EXPECT_TRUE(other.Join());
    EXPECT_TRUE(entered);
    EXPECT_EQ(SetCriticalSectionSpinCount(&section, 10), 4000u);
    EXPECT_EQ(SetCriticalSectionSpinCount(&section, 0), 10u);
    DeleteCriticalSection(&section);
}

}  // namespace
