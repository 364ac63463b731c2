/*
 * Runs the thread wrapper and the condition variable with real threads. Atomic flags and
 * sched_yield loops fix the order of steps between the test and its workers, so nothing depends on
 * sleeping. Started threads live in an inner scope whose end joins them, so the checks after it
 * see finished work.
 */
#include "util/thread/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>

#include "util/thread/condition_variable.h"
#include "util/thread/mutex.h"

namespace prj {
namespace {

TEST(Thread, ConstructorReturnsOnceTheThreadRunsAndTheFunctionRunsAfter) {
    std::atomic<bool> gate{false};
    std::atomic<bool> ran{false};
    pthread_t runner{};
    {
        thread t([&] {
            runner = pthread_self();
            // Blocks until the test opens the gate: the constructor must have returned already.
            while (!gate) sched_yield();
            ran = true;
        });
        EXPECT_TRUE(t.started());
        // The worker is still held at the gate, so this read cannot race with the write of ran.
        EXPECT_FALSE(ran);
        gate = true;
    }  // the destructor waits for the function to end
    EXPECT_TRUE(ran);
    EXPECT_FALSE(pthread_equal(runner, pthread_self()));
}

TEST(Thread, DefaultConstructedIsNotStarted) {
    thread t;
    EXPECT_FALSE(t.started());
}

TEST(ConditionVariable, NotifyOneAndAllWakeWaitersOfAUniqueLock) {
    mutex m;
    condition_variable cv;
    int phase = 0;
    std::atomic<int> woken{0};
    std::atomic<int> waiting{0};
    auto waiter = [&](int wanted, bool use_lock_form) {
        unique_lock lock(m);
        // Counted with the mutex held, which the waiter gives up only inside wait. Once the test
        // sees three and gets the mutex, every waiter has reached its wait.
        ++waiting;
        while (phase < wanted) {
            if (use_lock_form) {
                EXPECT_EQ(cv.wait(lock), 0);
            } else {
                EXPECT_TRUE(cv.wait_done(lock));
            }
        }
        ++woken;
    };
    {
        thread a([&] { waiter(1, true); });
        thread b([&] { waiter(2, false); });
        thread c([&] { waiter(2, true); });
        while (waiting < 3) sched_yield();

        m.lock();
        phase = 1;
        EXPECT_EQ(cv.notify_all(), 0);  // only the first may leave; the others wait again
        m.unlock();
        while (woken < 1) sched_yield();

        // Declared after the threads, so it unlocks before their destructors join. Held any
        // longer, it would keep b and c from leaving wait, and the join would never end.
        unique_lock lock(m);
        phase = 2;
        EXPECT_EQ(cv.notify_all(), 0);
        EXPECT_EQ(cv.notify_one(), 0);
    }
    EXPECT_EQ(woken, 3);
}

TEST(ConditionVariable, WaitOnAPlainMutex) {
    mutex m;
    condition_variable cv;
    bool ready = false;
    std::atomic<bool> waiting{false};
    {
        thread t([&] {
            m.lock();
            waiting = true;
            while (!ready) cv.wait(m);
            m.unlock();
        });
        while (!waiting) sched_yield();
        m.lock();
        ready = true;
        cv.notify_one();
        m.unlock();
    }
    EXPECT_TRUE(ready);
}

}  // namespace
}  // namespace prj
