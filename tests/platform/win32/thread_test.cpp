#include "platform/win32/thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

constexpr DWORD kJoinBoundMs = 10000;

struct Probe {
    HANDLE go;  // the routine waits for it, so the test decides when it ends
    std::atomic<DWORD> id{0};
    std::atomic<bool> ran{false};
};

DWORD ProbeRoutine(LPVOID parameter) {
    auto* probe = static_cast<Probe*>(parameter);
    probe->id = GetCurrentThreadId();
    probe->ran = true;
    WaitForSingleObject(probe->go, kJoinBoundMs);
    return 42;
}

TEST(Win32Thread, RunsTheRoutineAndIsSignalledWithItsExitCode) {
    Probe probe;
    probe.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &ProbeRoutine, &probe, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());

    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

    SetEvent(probe.go);
    ASSERT_EQ(WaitForSingleObject(thread, kJoinBoundMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "stays signalled";
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(probe.id, id);
    EXPECT_TRUE(CloseHandle(thread));
    CloseHandle(probe.go);
}

TEST(Win32Thread, ASuspendedThreadStartsOnResume) {
    Probe probe;
    probe.go = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, &ProbeRoutine, &probe, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(probe.ran);
    EXPECT_EQ(ResumeThread(thread), 1u);
    ASSERT_EQ(WaitForSingleObject(thread, kJoinBoundMs), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran);
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
    CloseHandle(probe.go);
}

TEST(Win32Thread, FailuresAreReturnValues) {
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD code = 7;
    EXPECT_FALSE(GetExitCodeThread(event, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(ResumeThread(event), 0xFFFFFFFFu);
    EXPECT_EQ(ResumeThread(nullptr), 0xFFFFFFFFu);
    CloseHandle(event);
}

TEST(Win32Thread, PrioritiesAreKeptPerThreadAndUnknownLevelsRefused) {
    Probe probe;
    probe.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, &ProbeRoutine, &probe, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    for (int level : {3, -3, 16, -16}) EXPECT_FALSE(SetThreadPriority(thread, level)) << level;
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(SetThreadPriority(event, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(event), THREAD_PRIORITY_ERROR_RETURN);
    ResumeThread(thread);
    SetEvent(probe.go);
    EXPECT_EQ(WaitForSingleObject(thread, kJoinBoundMs), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(event);
    CloseHandle(probe.go);
}

TEST(Win32Thread, ClosingTheHandleLeavesTheThreadRunning) {
    Probe probe;
    probe.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    struct Pair {
        Probe* probe;
        HANDLE done;
    } pair{&probe, done};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto* p = static_cast<Pair*>(parameter);
            ProbeRoutine(p->probe);
            SetEvent(p->done);
            return 0;
        },
        &pair, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(CloseHandle(thread));
    SetEvent(probe.go);
    EXPECT_EQ(WaitForSingleObject(done, kJoinBoundMs), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran);
    CloseHandle(done);
    CloseHandle(probe.go);
}

}  // namespace
