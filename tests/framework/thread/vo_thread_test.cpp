/*
 * Exercises the thread service, the threads that register with it, and the fiber server built on
 * them. The fixture creates the one service over its own pages; each thread constructed while it
 * exists takes the next id and joins the service's list until it is destroyed. Destroying the
 * service waits for that list to empty, so a test must destroy its threads, or have another system
 * thread do so, before TearDown. The later tests cover joining through a thread's own lock and the
 * reasons for which the fiber server's run loop ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/memory/arena.h"
#include "framework/thread/vo_fiber.h"
#include "framework/thread/vo_thread.h"
#include "support/platform/win32/test_thread.h"

using testsupport::TestThread;

namespace {

// A service over an arena area for the test's lifetime; the test destroys its threads first.
class ThreadServiceTest : public testing::Test {
protected:
    void SetUp() override {
        m_Area = arena::AllocatePages(64 * 1024);
        VoThreadServiceArea area{m_Area, 64 * 1024};
        ASSERT_EQ(VoThreadServiceCreate(&area), 1);
    }
    void TearDown() override {
        // Some tests destroy the service themselves, and destroying it a second time returns 0,
        // which would fail the expectation.
        if (VoThreadServiceGet() != nullptr) {
            EXPECT_EQ(VoThreadServiceDestroy(), 1);
        }
        // The pages go last because the service works inside them until it is destroyed.
        arena::FreePages(m_Area);
    }
    void* m_Area = nullptr;
};

// Walks the list without taking a lock and dereferences the service, so call it only while a
// service exists and no other system thread is creating or destroying threads.
size_t ListLength() {
    size_t n = 0;
    for (VoThread* t = VoThreadServiceGet()->GetFirstThread(); t != nullptr; t = t->GetNext()) ++n;
    return n;
}

}  // namespace

TEST_F(ThreadServiceTest, IdsRegistrationAndDestruction) {
    VoThreadService* service = VoThreadServiceGet();
    EXPECT_EQ(service->GetArea(), m_Area);
    EXPECT_TRUE(service->GetHeap().IsReady());
    EXPECT_EQ(service->GetHeap().GetAlignment(), 16u);

    auto first = std::make_unique<VoThread>(4096);
    auto second = std::make_unique<VoThread>(0);
    EXPECT_EQ(first->GetId(), 16u);
    EXPECT_EQ(second->GetId(), 17u);
    EXPECT_EQ(first->GetStackSize(), 4096);
    EXPECT_EQ(first->GetState(), VO_THREAD_REGISTERED | VO_THREAD_HOLDS_OWN_LOCK);
    EXPECT_EQ(service->GetFirstThread(), second.get());  // newest first
    EXPECT_EQ(second->GetNext(), first.get());
    EXPECT_EQ(first->Join(0), 0);  // its own lock is held while it lives

    first->RequestStop();
    EXPECT_TRUE(first->IsStopRequested());
    EXPECT_FALSE(first->IsFinished());
    // Removes the older entry, which is the tail of the list; resetting second afterwards removes
    // the head, so both unlinking cases are covered.
    first.reset();
    EXPECT_EQ(ListLength(), 1u);
    EXPECT_EQ(service->GetFirstThread(), second.get());
    second.reset();
    EXPECT_EQ(ListLength(), 0u);
    // Ids are not reused: 16 and 17 are gone, yet the next thread gets 18. The temporary dies at
    // the end of this statement, so nothing is left for TearDown to wait on.
    EXPECT_EQ(VoThread(0).GetId(), 18u);
}

TEST_F(ThreadServiceTest, SingleInstance) {
    VoThreadService* service = VoThreadServiceGet();
    VoThreadServiceArea other{nullptr, 0};
    // While a service exists, creation answers 1 and keeps it, even for an area that could not
    // hold a new one.
    EXPECT_EQ(VoThreadServiceCreate(&other), 1);
    EXPECT_EQ(VoThreadServiceGet(), service);
    EXPECT_EQ(VoThreadServiceDestroy(), 1);  // no threads: returns at once
    EXPECT_EQ(VoThreadServiceGet(), nullptr);
    EXPECT_EQ(VoThreadServiceDestroy(), 0);
}

// Uses no fixture, because every creation here has to fail and leave no service behind: no
// descriptor, no memory, and 64 bytes, too few for the heap.
TEST(ThreadService, CreationNeedsAnAreaForItsHeap) {
    EXPECT_EQ(VoThreadServiceCreate(nullptr), 0);
    VoThreadServiceArea none{nullptr, 4096};
    EXPECT_EQ(VoThreadServiceCreate(&none), 0);
    void* small = arena::AllocatePages(4096);
    VoThreadServiceArea tiny{small, 64};
    EXPECT_EQ(VoThreadServiceCreate(&tiny), 0);
    EXPECT_EQ(VoThreadServiceGet(), nullptr);
    arena::FreePages(small);

    // Without a service a thread stays unregistered and is destroyed without waiting.
    VoThread loose(0);
    EXPECT_EQ(loose.GetId(), 0u);
    EXPECT_EQ(loose.GetState(), 0u);
}

TEST_F(ThreadServiceTest, RegistrationFromSeveralSystemThreads) {
    constexpr int kWorkers = 4;
    constexpr int kEach = 50;
    // Sized before the workers start, so each one appends to its own inner vector and only the
    // registration with the service is shared.
    std::vector<std::vector<std::unique_ptr<VoThread>>> made(kWorkers);
    {
        std::vector<std::unique_ptr<TestThread>> workers;
        for (int w = 0; w < kWorkers; ++w)
            workers.push_back(std::make_unique<TestThread>([&made, w] {
                for (int i = 0; i < kEach; ++i) made[w].push_back(std::make_unique<VoThread>(0));
            }));
        // Joining first makes the vectors complete and safe to read from this thread.
        for (auto& worker : workers) EXPECT_TRUE(worker->Join());
    }
    std::set<uint64_t> ids;
    for (auto& list : made)
        for (auto& t : list) ids.insert(t->GetId());
    // A duplicate id would shrink the set below 4 * 50 = 200, and a lost registration would
    // shorten the list.
    EXPECT_EQ(ids.size(), static_cast<size_t>(kWorkers * kEach));
    EXPECT_EQ(*ids.begin(), 16u);
    EXPECT_EQ(ListLength(), static_cast<size_t>(kWorkers * kEach));
    // The threads are destroyed here, on a different system thread from the one that created them,
    // and have to leave the list all the same.
    made.clear();
    EXPECT_EQ(ListLength(), 0u);
}

TEST_F(ThreadServiceTest, DestroyWaitsForThreadsThatOthersDestroy) {
    // The owner of a thread destroys it once asked to stop; the service's destruction waits.
    auto* thread = new VoThread(0);
    std::atomic<bool> sawStop{false};
    // Nothing in the test calls RequestStop, so the owner leaves its loop only because the
    // service's destruction asks the threads to stop.
    TestThread owner([&] {
        while (!thread->IsStopRequested()) Sleep(1);
        // Set before the delete: the destruction can return only after the delete, so the flag is
        // already true when it is checked.
        sawStop = true;
        delete thread;
    });
    EXPECT_EQ(VoThreadServiceDestroy(), 1);
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(owner.Join());
    EXPECT_EQ(VoThreadServiceGet(), nullptr);
}

namespace {

// Releases its own lock early, as its destruction would, so a join can be observed on a live object.
struct ReleasingThread : VoThread {
    ReleasingThread() : VoThread(0) {}
    void Release() { ReleaseOwnLock(); }
};

}  // namespace

TEST_F(ThreadServiceTest, JoinWaitsForTheOwnLock) {
    ReleasingThread thread;
    EXPECT_EQ(thread.Join(0), 0);
    // Starts at -1, which is neither the 0 of a timeout nor the 1 of a successful join.
    std::atomic<int32_t> joined{-1};
    {
        // The waiter may reach the join before or after the release; both orders have to end in 1.
        TestThread waiter([&] { joined = thread.Join(VO_SYNCH_INFINITE); });
        thread.Release();
        EXPECT_TRUE(waiter.Join());
    }
    EXPECT_EQ(joined, 1);
    EXPECT_EQ(thread.GetState() & VO_THREAD_HOLDS_OWN_LOCK, 0u);
    EXPECT_EQ(thread.Join(0), 1);
}

namespace {

// Counts how often its body runs, which shows that selecting or switching fibers does not run it.
struct CountingFiber : VoFiber {
    CountingFiber() : VoFiber(8192) {}
    void Body() override { ++runs; }
    int runs = 0;
};

// Runs the loop on the calling thread and returns what it printed. Each caller first sets up a
// reason for the loop to end.
std::string RunServer(VoFiberSever& server) {
    testing::internal::CaptureStdout();
    server.Run();
    return testing::internal::GetCapturedStdout();
}

const char* const kExit =
    "VoFiberSever::Run() - exit\nTerminateAllFiber() - 0\nTerminateAllFiber() - 1\nTerminateAllFiber() - "
    "end\n";

}  // namespace

TEST_F(ThreadServiceTest, FiberServerListAndRunLoop) {
    // Declared before the fibers, so it is destroyed after them.
    VoFiberSever server;
    EXPECT_EQ(server.GetStackSize(), 102400);
    CountingFiber a, b;
    EXPECT_EQ(a.GetId(), 17u);  // the server took 16
    EXPECT_EQ(server.AddFiber(&a), 1);
    EXPECT_EQ(server.AddFiber(&b), 1);
    EXPECT_EQ(a.GetServer(), &server);
    ASSERT_EQ(server.GetNodes().size(), 2u);
    // New nodes go to the front: b is node 0 and a is node 1, which the flags check further down
    // relies on.
    EXPECT_EQ(server.GetNodes()[0].fiber, &b);
    EXPECT_EQ(server.FindFiberById(a.GetId())->fiber, &a);
    EXPECT_EQ(server.FindFiberById(999), nullptr);
    EXPECT_EQ(server.SelectFiber(a.GetId()), 1);
    EXPECT_EQ(server.SelectFiber(999), 0);

    a.SwitchTo(b.GetId());
    EXPECT_EQ(server.GetCurrentId(), b.GetId());
    a.SwitchTo(a.GetId());  // its own id changes nothing
    EXPECT_EQ(server.GetCurrentId(), b.GetId());

    server.SetCurrentId(12345);
    EXPECT_EQ(RunServer(server), std::string("id not found!!!!!\n") + kExit);
    b.SetExitRun(true);
    // The current id is still the unknown 12345, so b has to be selected before its exit flag can
    // be seen.
    server.SelectFiber(b.GetId());
    EXPECT_EQ(RunServer(server), std::string("EXIT_RUN!!!!!\n") + kExit);
    // Cleared so that the next run ends because of the kill and not the exit flag. b stays the
    // current fiber.
    b.SetExitRun(false);
    b.Kill();
    EXPECT_EQ(RunServer(server), std::string("KILL!!!!!\n") + kExit);

    // The body runs only through the core thread; finishing marks the node.
    server.SelectFiber(a.GetId());
    a.GetCore().Run();
    EXPECT_EQ(a.runs, 1);
    EXPECT_TRUE(a.GetCore().IsFinished());
    EXPECT_TRUE(server.IsFiberFinished());
    EXPECT_EQ(server.GetNodes()[1].flags, 1u);
    EXPECT_EQ(RunServer(server), std::string("FIBER_TERMINATE!!!!!\n") + kExit);

    // The finished fiber is still current, yet no FIBER_TERMINATE line appears: a stop request
    // takes precedence over the fiber's own state.
    server.RequestStop();
    EXPECT_EQ(RunServer(server), kExit);

    CountingFiber killed;
    killed.Kill();
    EXPECT_EQ(server.AddFiber(&killed), 0);
    EXPECT_EQ(server.AddFiber(nullptr), 0);
    server.RemoveFiber(&b);
    EXPECT_EQ(server.GetNodes().size(), 1u);
    EXPECT_EQ(b.GetServer(), nullptr);
}

TEST(FiberCoreThread, NullFiberFails) {
    VoFiberCoreThread core(nullptr, 0);
    EXPECT_TRUE(core.IsFailed());
    core.Run();  // nothing to run
}
