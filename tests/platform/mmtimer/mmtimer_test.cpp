#include <gtest/gtest.h>

#include <atomic>

#include "platform/mmtimer/mmsystem.h"
#include "platform/win32/synch.h"
#include "platform/win32/thread.h"

namespace {

DWORD g_Now = 0;

TEST(MultimediaTimer, ClockCanBeReplaced) {
    mmtimer::SetClockForTest([] { return g_Now; });
    g_Now = 0xFFFFFFF0u;
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    g_Now = 5;
    EXPECT_EQ(timeGetTime(), 5u);
    mmtimer::SetClockForTest(nullptr);
}

TEST(MultimediaTimer, PeriodicEventTimerWakesAWaiterUntilKilled) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    UINT id = timeSetEvent(1, 0, reinterpret_cast<LPTIMECALLBACK>(event), 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_PULSE);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(mmtimer::ActiveTimerCount(), 1);
    for (int wake = 0; wake < 3; ++wake) ASSERT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0) << wake;
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_EQ(mmtimer::ActiveTimerCount(), 0);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
    CloseHandle(event);
}

std::atomic<int> g_Calls{0};

TEST(MultimediaTimer, OneShotCallbackRunsOnceWithItsArguments) {
    g_Calls = 0;
    static std::atomic<DWORD_PTR> user{0};
    UINT id = timeSetEvent(
        1, 0,
        [](UINT, UINT, DWORD_PTR value, DWORD_PTR, DWORD_PTR) {
            user = value;
            ++g_Calls;
        },
        77, TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    for (int wait = 0; wait < 5000 && g_Calls == 0; ++wait) Sleep(1);
    EXPECT_EQ(g_Calls, 1);
    EXPECT_EQ(user, 77u);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);  // an expired one-shot is still killed once
    EXPECT_EQ(g_Calls, 1);
    EXPECT_EQ(timeSetEvent(0, 0, reinterpret_cast<LPTIMECALLBACK>(1), 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);
}

}  // namespace
