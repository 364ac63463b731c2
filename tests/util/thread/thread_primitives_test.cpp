#include "util/thread/thread_primitives.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace prj {
namespace {

TEST(ThreadPrimitives, NullRecordsAnswerMinusOne) {
    const std::pair<const char*, std::function<int()>> cases[] = {
        {"ThreadCreate record",
         [] {
             return ThreadCreate(
                 nullptr, nullptr, [](void*) -> uint32_t { return 0; }, nullptr);
         }},
        {"ThreadCreate function",
         [] {
             ThreadRecord r;
             return ThreadCreate(&r, nullptr, nullptr, nullptr);
         }},
        {"ThreadJoin", [] { return ThreadJoin(nullptr, nullptr); }},
        {"ThreadJoin unstarted",
         [] {
             ThreadRecord r;
             return ThreadJoin(&r, nullptr);
         }},
        {"MutexInit", [] { return MutexInit(nullptr, nullptr); }},
        {"MutexDestroy", [] { return MutexDestroy(nullptr); }},
        {"MutexLock", [] { return MutexLock(nullptr); }},
        {"MutexUnlock", [] { return MutexUnlock(nullptr); }},
        {"MutexTryLock", [] { return MutexTryLock(nullptr); }},
        {"CondInit", [] { return CondInit(nullptr, nullptr); }},
        {"CondDestroy", [] { return CondDestroy(nullptr); }},
        {"CondWait", [] { return CondWait(nullptr, nullptr); }},
        {"CondSignal", [] { return CondSignal(nullptr); }},
        {"CondBroadcast", [] { return CondBroadcast(nullptr); }},
        {"CondSignal destroyed",
         [] {
             CondRecord c;
             return CondSignal(&c);
         }},
    };
    for (const auto& [name, call] : cases) EXPECT_EQ(call(), -1) << name;
}

uint32_t ReturnArgument(void* argument) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
}

TEST(ThreadPrimitives, JoinHandsOverTheStartFunctionsResultOnce) {
    ThreadRecord record;
    ASSERT_EQ(ThreadCreate(&record, nullptr, ReturnArgument, reinterpret_cast<void*>(uintptr_t{0xC0FFEE})),
              0);
    EXPECT_NE(record.m_Id, 0u);
    uint32_t result = 0;
    EXPECT_EQ(ThreadJoin(&record, &result), 0);
    EXPECT_EQ(result, 0xC0FFEEu);
    EXPECT_EQ(ThreadJoin(&record, &result), -1) << "a joined thread is gone";
}

TEST(ThreadPrimitives, JoinWaitsForAThreadStillRunning) {
    static std::atomic<bool> release{false};
    release = false;
    ThreadRecord record;
    auto slow = [](void*) -> uint32_t {
        while (!release) sched_yield();
        return 7;
    };
    ASSERT_EQ(ThreadCreate(&record, nullptr, slow, nullptr), 0);
    std::thread releaser([] { release = true; });
    uint32_t result = 0;
    EXPECT_EQ(ThreadJoin(&record, &result), 0);
    EXPECT_EQ(result, 7u);
    releaser.join();
}

TEST(ThreadPrimitives, ThreadExitLeavesTheResultZero) {
    ThreadRecord record;
    ASSERT_EQ(ThreadCreate(
                  &record, nullptr, [](void*) -> uint32_t { ThreadExit(); }, nullptr),
              0);
    uint32_t result = 99;
    EXPECT_EQ(ThreadJoin(&record, &result), 0);
    EXPECT_EQ(result, 0u);
}

// MutexTryLock's answer on a second thread, which leaves the mutex as it found it.
int TryLockFromOtherThread(MutexRecord& mutex) {
    int rc = -2;
    std::thread([&] {
        rc = MutexTryLock(&mutex);
        if (rc == 0) {
            EXPECT_EQ(MutexUnlock(&mutex), 0);
        }
    }).join();
    return rc;
}

TEST(ThreadPrimitives, MutexIsRecursiveAndBusyForOtherThreads) {
    MutexRecord mutex;
    ASSERT_EQ(MutexInit(&mutex, nullptr), 0);

    EXPECT_EQ(TryLockFromOtherThread(mutex), 0);
    EXPECT_EQ(MutexLock(&mutex), 0);
    EXPECT_EQ(MutexLock(&mutex), 0);
    EXPECT_EQ(MutexTryLock(&mutex), 0) << "the owner enters again";
    EXPECT_EQ(TryLockFromOtherThread(mutex), kMutexBusy);
    EXPECT_EQ(MutexUnlock(&mutex), 0);
    EXPECT_EQ(MutexUnlock(&mutex), 0);
    EXPECT_EQ(TryLockFromOtherThread(mutex), kMutexBusy) << "still held once";
    EXPECT_EQ(MutexUnlock(&mutex), 0);
    EXPECT_EQ(TryLockFromOtherThread(mutex), 0);
    EXPECT_EQ(MutexDestroy(&mutex), 0);
}

// A mutex its first thread took and left several times, then holds: other threads meet it held,
// then left, then held again by that thread.
TEST(ThreadPrimitives, MutexTakenByItsFirstThreadIsStillExclusive) {
    MutexRecord mutex;
    ASSERT_EQ(MutexInit(&mutex, nullptr), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(MutexLock(&mutex), 0);
        ASSERT_EQ(MutexUnlock(&mutex), 0);
    }
    EXPECT_EQ(MutexLock(&mutex), 0);
    EXPECT_EQ(TryLockFromOtherThread(mutex), kMutexBusy) << "held by its first thread";
    EXPECT_EQ(MutexTryLock(&mutex), 0) << "the owner enters again";
    EXPECT_EQ(MutexUnlock(&mutex), 0);
    EXPECT_EQ(TryLockFromOtherThread(mutex), kMutexBusy) << "still held once";
    EXPECT_EQ(MutexUnlock(&mutex), 0);
    EXPECT_EQ(MutexUnlock(&mutex), -1) << "not held any more";
    EXPECT_EQ(TryLockFromOtherThread(mutex), 0);
    EXPECT_EQ(MutexLock(&mutex), 0) << "the first thread after another one took it";
    EXPECT_EQ(TryLockFromOtherThread(mutex), kMutexBusy);
    EXPECT_EQ(MutexUnlock(&mutex), 0);
    EXPECT_EQ(MutexDestroy(&mutex), 0);
}

TEST(ThreadPrimitives, MutexExcludesOtherThreadsUnderContention) {
    MutexRecord mutex;
    ASSERT_EQ(MutexInit(&mutex, nullptr), 0);
    constexpr int kThreads = 4, kRounds = 20000;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<bool> go{false};
    long counter = 0;  // guarded by the mutex only
    std::atomic<long> entries{0};
    auto work = [&](int id) {
        while (!go.load()) std::this_thread::yield();
        long entered = 0;
        for (int i = 0; i < kRounds; ++i) {
            const bool nested = (i + id) % 5 == 0;
            if ((i + id) % 7 == 0) {
                if (MutexTryLock(&mutex) != 0) continue;
            } else {
                ASSERT_EQ(MutexLock(&mutex), 0);
            }
            if (nested) {
                ASSERT_EQ(MutexLock(&mutex), 0);
            }
            if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
            counter = counter + 1;
            ++entered;
            inside.fetch_sub(1);
            if (nested) {
                ASSERT_EQ(MutexUnlock(&mutex), 0);
            }
            ASSERT_EQ(MutexUnlock(&mutex), 0);
        }
        entries.fetch_add(entered);
    };
    // This thread takes the mutex first and keeps working on it while the others come in.
    ASSERT_EQ(MutexLock(&mutex), 0);
    ASSERT_EQ(MutexUnlock(&mutex), 0);
    std::vector<std::thread> others;
    for (int t = 1; t < kThreads; ++t) others.emplace_back(work, t);
    go.store(true);
    work(0);
    for (auto& t : others) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, entries.load()) << "an increment was lost inside the mutex";
    long blocking = 0;
    for (int id = 0; id < kThreads; ++id) {
        for (int i = 0; i < kRounds; ++i) blocking += (i + id) % 7 != 0 ? 1 : 0;
    }
    EXPECT_GE(entries.load(), blocking) << "a blocking entry always gets in";
    EXPECT_EQ(MutexTryLock(&mutex), 0) << "left free";
    EXPECT_EQ(MutexUnlock(&mutex), 0);
}

// Two threads share the mutex; once they are done, a third thread that keeps taking it alone
// still gets it every time, and the mutex still excludes while it holds it.
TEST(ThreadPrimitives, MutexSharedByTwoThreadsStaysExclusiveForAThird) {
    MutexRecord mutex;
    ASSERT_EQ(MutexInit(&mutex, nullptr), 0);
    constexpr int kRounds = 20000;
    long counter = 0;  // guarded by the mutex only
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            ASSERT_EQ(MutexLock(&mutex), 0);
            counter = counter + 1;
            ASSERT_EQ(MutexUnlock(&mutex), 0);
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_EQ(counter, 2L * kRounds) << "an increment was lost inside the mutex";

    std::thread([&] {
        for (int i = 0; i < kRounds; ++i) {
            ASSERT_EQ(MutexLock(&mutex), 0);
            counter = counter + 1;
            ASSERT_EQ(MutexUnlock(&mutex), 0);
        }
        ASSERT_EQ(MutexLock(&mutex), 0);
        EXPECT_EQ(mutex.m_Owner.load(), MutexThreadTag());
        EXPECT_EQ(TryLockFromOtherThread(mutex), kMutexBusy);
        ASSERT_EQ(MutexUnlock(&mutex), 0);
    }).join();
    EXPECT_EQ(TryLockFromOtherThread(mutex), 0);
    EXPECT_EQ(counter, 3L * kRounds);
    EXPECT_EQ(MutexDestroy(&mutex), 0);
}

// A woken sleeper uncounts itself only after it returns, so the word can be free with a sleeper
// still counted: both ways in take it then, and leaving keeps the count. The first unlock that
// finds the sleeper marks a wake-up pending, counting the mark; the next leaves the mark as it is
// (it sends none). The same holds for a hold taken only when free.
TEST(ThreadPrimitives, MutexFreeWithASleeperCountedIsTaken) {
    constexpr uint32_t kOneMark = 0x100;
    for (bool takenFree : {false, true}) {
        SCOPED_TRACE(takenFree ? "taken only when free" : "taken and unlocked");
        MutexRecord mutex;
        ASSERT_EQ(MutexInit(&mutex, nullptr), 0);
        mutex.m_State.store(kMutexSleeper);
        if (takenFree) {
            ASSERT_TRUE(MutexTakeFree(&mutex));
        } else {
            EXPECT_EQ(MutexTryLock(&mutex), 0);
        }
        EXPECT_EQ(mutex.m_State.load(), kMutexSleeper | kMutexHeld);
        EXPECT_EQ(TryLockFromOtherThread(mutex), kMutexBusy);
        if (takenFree) {
            MutexLeaveTakenFree(&mutex);
        } else {
            EXPECT_EQ(MutexUnlock(&mutex), 0);
        }
        EXPECT_EQ(mutex.m_State.load(), kMutexSleeper | kMutexWakePending | kOneMark);
        EXPECT_EQ(MutexLock(&mutex), 0);
        EXPECT_EQ(mutex.m_Owner.load(), MutexThreadTag());
        EXPECT_EQ(mutex.m_State.load(), kMutexSleeper | kMutexWakePending | kOneMark | kMutexHeld);
        EXPECT_EQ(MutexUnlock(&mutex), 0);
        EXPECT_EQ(mutex.m_State.load(), kMutexSleeper | kMutexWakePending | kOneMark);
        mutex.m_State.store(0);
        EXPECT_EQ(MutexDestroy(&mutex), 0);
    }
}

// Marking a wake-up moves the mark count on by one, wrapping within its bits.
TEST(ThreadPrimitives, MutexMarkCountWrapsWithinItsByte) {
    const uint32_t word = kMutexSleeper | kMutexMarks;
    EXPECT_EQ(MutexMarkedWake(word), kMutexSleeper | kMutexWakePending) << "no carry into the pending bit";
    EXPECT_EQ(MutexMarkedWake(kMutexSleeper | kMutexHeld), kMutexSleeper | kMutexWakePending | 0x100 | kMutexHeld);
}

// Threads that find the mutex held spin and then sleep on it, counted in its word; the owner's
// unlock must wake them, one sleeper or several at once, whether it took the mutex by locking or
// only when free. The owner leaves only once every waiter is counted.
TEST(ThreadPrimitives, MutexUnlockWakesThreadsAsleepOnIt) {
    MutexRecord mutex;
    ASSERT_EQ(MutexInit(&mutex, nullptr), 0);
    const struct {
        int waiters;
        bool takenFree;
    } cases[] = {{1, false}, {3, false}, {1, false}, {1, true}, {3, true}};
    for (const auto& c : cases) {
        const int waiters = c.waiters;
        SCOPED_TRACE(testing::Message() << waiters << (c.takenFree ? " taken only when free" : ""));
        if (c.takenFree) {
            ASSERT_TRUE(MutexTakeFree(&mutex));
        } else {
            ASSERT_EQ(MutexLock(&mutex), 0);
        }
        std::atomic<int> entered{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < waiters; ++t) {
            threads.emplace_back([&] {
                ASSERT_EQ(MutexLock(&mutex), 0);
                entered.fetch_add(1);
                ASSERT_EQ(MutexUnlock(&mutex), 0);
            });
        }
        while (mutex.m_State.load() < (kMutexHeld | waiters * kMutexSleeper)) std::this_thread::yield();
        EXPECT_EQ(entered.load(), 0) << "in while the owner holds it";
        if (c.takenFree) {
            MutexLeaveTakenFree(&mutex);
        } else {
            ASSERT_EQ(MutexUnlock(&mutex), 0);
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(entered.load(), waiters);
        EXPECT_EQ(mutex.m_State.load() & ~kMutexMarks, 0u) << "left free, no sleeper left counted";
    }
    EXPECT_EQ(MutexDestroy(&mutex), 0);
}

// Holders that keep the mutex longer than a waiter spins send waiters to sleep over and over,
// while short holds between them make unlocks that find a wake-up already pending: every waiter
// must still get in (a wake-up lost to the pending mark leaves a thread asleep with the mutex
// free), and the word ends free with nobody counted and no mark. The state is shared so that a
// thread left asleep can be abandoned instead of hanging the run.
TEST(ThreadPrimitives, MutexSleepersAreAllWokenThroughPendingWakeUps) {
    constexpr int kThreads = 4, kRounds = 200;
    struct Shared {
        MutexRecord mutex;
        long counter = 0;  // guarded by the mutex only
        std::atomic<int> finished{0};
    };
    auto shared = std::make_shared<Shared>();
    ASSERT_EQ(MutexInit(&shared->mutex, nullptr), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([shared, t] {
            for (int i = 0; i < kRounds; ++i) {
                MutexLock(&shared->mutex);
                if ((i + t) % 8 == 0) usleep(400);  // past a waiter's spin: the others sleep
                shared->counter = shared->counter + 1;
                MutexUnlock(&shared->mutex);
            }
            shared->finished.fetch_add(1);
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shared->finished.load() != kThreads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (shared->finished.load() != kThreads) {
        for (std::thread& t : threads) t.detach();
        FAIL() << "a thread never got the mutex: " << shared->finished.load() << " of " << kThreads << " finished";
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(shared->counter, long{kThreads} * kRounds);
    EXPECT_EQ(shared->mutex.m_State.load() & ~kMutexMarks, 0u) << "left free, nobody counted, no wake-up pending";
}

class CondRecordWait : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MutexInit(&m_Mutex, nullptr), 0);
        ASSERT_EQ(CondInit(&m_Cond, nullptr), 0);
    }
    void TearDown() override {
        EXPECT_EQ(CondDestroy(&m_Cond), 0);
        EXPECT_FALSE(m_Cond.m_Ready);
        EXPECT_EQ(CondPendingWaiters(&m_Cond), -1);
        MutexDestroy(&m_Mutex);
    }

    // Starts `count` threads that each wait once; returns when all of them are registered.
    void StartWaiters(int count) {
        for (int i = 0; i < count; ++i) {
            m_Waiters.emplace_back([this, i] {
                MutexLock(&m_Mutex);
                m_Results[i] = CondWait(&m_Cond, &m_Mutex);
                ++m_Woken;
                MutexUnlock(&m_Mutex);
            });
        }
        while (CondPendingWaiters(&m_Cond) < count) sched_yield();
    }
    void JoinWaiters() {
        for (auto& t : m_Waiters) t.join();
        m_Waiters.clear();
    }

    MutexRecord m_Mutex;
    CondRecord m_Cond;
    std::vector<std::thread> m_Waiters;
    int m_Results[3] = {-2, -2, -2};
    std::atomic<int> m_Woken{0};
};

TEST_F(CondRecordWait, SignalAndBroadcastWithoutWaitersLeaveNoWakeUp) {
    EXPECT_EQ(CondSignal(&m_Cond), 0);
    EXPECT_EQ(CondBroadcast(&m_Cond), 0);
    EXPECT_EQ(CondPendingWaiters(&m_Cond), 0);
    // A wait that begins afterwards must not find a stale wake-up: it stays registered.
    StartWaiters(1);
    EXPECT_EQ(CondPendingWaiters(&m_Cond), 1);
    EXPECT_EQ(m_Woken, 0);
    EXPECT_EQ(CondSignal(&m_Cond), 0);
    JoinWaiters();
    EXPECT_EQ(m_Results[0], 0);
}

TEST_F(CondRecordWait, SignalWakesOneWaiter) {
    StartWaiters(2);
    MutexLock(&m_Mutex);
    EXPECT_EQ(CondSignal(&m_Cond), 0);
    MutexUnlock(&m_Mutex);
    while (m_Woken < 1) sched_yield();
    EXPECT_EQ(CondPendingWaiters(&m_Cond), 1) << "the other waiter is still registered";
    EXPECT_EQ(m_Woken, 1);
    EXPECT_EQ(CondSignal(&m_Cond), 0);
    JoinWaiters();
    EXPECT_EQ(m_Results[0], 0);
    EXPECT_EQ(m_Results[1], 0);
}

TEST_F(CondRecordWait, BroadcastWakesEveryWaiter) {
    StartWaiters(3);
    MutexLock(&m_Mutex);
    EXPECT_EQ(CondBroadcast(&m_Cond), 0);
    EXPECT_EQ(CondPendingWaiters(&m_Cond), 0);
    MutexUnlock(&m_Mutex);
    JoinWaiters();
    for (int rc : m_Results) EXPECT_EQ(rc, 0);
}

// A thread woken by a broadcast that waits again must not take the wake-up of another waiter.
TEST_F(CondRecordWait, RewaitingThreadCannotStealAnotherWaitersWakeUp) {
    int phase = 0;  // guarded by m_Mutex
    std::atomic<bool> slow_done{false};
    std::thread slow([&] {
        MutexLock(&m_Mutex);
        while (phase < 1) CondWait(&m_Cond, &m_Mutex);
        slow_done = true;
        MutexUnlock(&m_Mutex);
    });
    std::thread eager([&] {
        MutexLock(&m_Mutex);
        while (phase < 2) CondWait(&m_Cond, &m_Mutex);
        MutexUnlock(&m_Mutex);
    });
    while (CondPendingWaiters(&m_Cond) < 2) sched_yield();
    MutexLock(&m_Mutex);
    phase = 1;
    EXPECT_EQ(CondBroadcast(&m_Cond), 0);
    MutexUnlock(&m_Mutex);
    slow.join();  // hangs when the eager thread's second wait consumed the slow one's wake-up
    EXPECT_TRUE(slow_done);
    while (CondPendingWaiters(&m_Cond) < 1) sched_yield();
    MutexLock(&m_Mutex);
    phase = 2;
    EXPECT_EQ(CondSignal(&m_Cond), 0);
    MutexUnlock(&m_Mutex);
    eager.join();
}

TEST_F(CondRecordWait, WaitWithoutMutexReturnsAfterSignal) {
    std::thread waiter([this] { m_Results[0] = CondWait(&m_Cond, nullptr); });
    while (CondPendingWaiters(&m_Cond) < 1) sched_yield();
    EXPECT_EQ(CondSignal(&m_Cond), 0);
    waiter.join();
    EXPECT_EQ(m_Results[0], 0);
}

}  // namespace
}  // namespace prj
