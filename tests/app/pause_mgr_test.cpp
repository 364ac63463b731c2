#include "app/pause_mgr.h"

#include <gtest/gtest.h>

namespace {

TEST(CPauseMgr, ThresholdsByLevel) {
    CPauseMgr pause;
    pause.Init();
    EXPECT_TRUE(pause.IsRunning(1));
    pause.SetLevel(2);
    EXPECT_FALSE(pause.IsRunning(1));
    EXPECT_FALSE(pause.IsRunning(2));
    EXPECT_TRUE(pause.IsRunning(3));
    EXPECT_EQ(pause.GetLevel(), 2);
}

TEST(CPauseMgr, AutoPauseIsPushedTwoUpdatesAfterTheRequest) {
    CPauseMgr pause;
    pause.Init();
    AutoPauseRequest = 1;
    pause.Update();  // takes the request
    EXPECT_EQ(AutoPauseRequest, 0);
    EXPECT_TRUE(pause.IsRunning(3));
    pause.Update();  // pushes level 3
    EXPECT_FALSE(pause.IsRunning(3));
    EXPECT_EQ(pause.GetLevel(), 3);
    EXPECT_EQ(pause.GetTop(), 1);
    // Further requests are not taken while paused.
    AutoPauseRequest = 1;
    pause.Update();
    EXPECT_EQ(AutoPauseRequest, 1);
    AutoPauseRequest = 0;
    // A mode start lowers the pushed level; the stack keeps both entries.
    pause.SetLevel(0);
    EXPECT_TRUE(pause.IsRunning(1));
    EXPECT_EQ(pause.GetTop(), 1);
    // The toggle pops back to the level under it.
    pause.RequestToggle();
    pause.Update();
    EXPECT_EQ(pause.GetTop(), 0);
    EXPECT_TRUE(pause.IsRunning(1));
}

TEST(CPauseMgr, RequestsBeforeInitAreNotTaken) {
    CPauseMgr pause;  // not enabled
    AutoPauseRequest = 1;
    pause.Update();
    EXPECT_EQ(AutoPauseRequest, 1);
    EXPECT_TRUE(pause.IsRunning(1));
    AutoPauseRequest = 0;
}

}  // namespace
