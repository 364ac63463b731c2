#include <gtest/gtest.h>

#include <memory>

#include "app/frame_timer.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/framework/print_capture.h"
#include "vfx/timer_obj.h"

namespace {

int g_TimerCalls = 0;
void CountTimerCall() {
    ++g_TimerCalls;
}

// Twice the rate per frame.
class DoubleSpeeder : public Speeder {
public:
    float Scale(float rate) const override { return rate * 2.0f; }
};

class TimerObjTest : public testing::Test {
protected:
    void SetUp() override {
        g_TimerCalls = 0;
        m_Tasks = std::make_unique<MlTaskSystem>();
        ASSERT_NE(SceneMgr_Create(new MlTask(m_Tasks.get())), nullptr);
        m_Root = SceneMgr_GetRootNode();
    }
    void TearDown() override { m_Tasks.reset(); }

    std::unique_ptr<MlTaskSystem> m_Tasks;
    SceneNode* m_Root = nullptr;
    DoubleSpeeder m_Speeder;
};

TEST_F(TimerObjTest, FiresOnceWhenTheScaledDelayRunsOutAndLeavesTheScene) {
    struct Case {
        float delay;
        float rate;
        int framesToFire;
    };
    for (const Case& c : {Case{6.0f, 1.0f, 3}, Case{5.0f, 1.0f, 3}, Case{0.0f, 1.0f, 1}, Case{-2.0f, 1.0f, 1},
                          Case{6.0f, 0.5f, 6}}) {
        g_TimerCalls = 0;
        const int32_t before = m_Root->GetChildCount();
        TimerObj* timer = nullptr;
        EXPECT_EQ(
            CreateTimerObj(&timer, K::UTILITY::Delegate0<void>(CountTimerCall), c.delay, c.rate, &m_Speeder),
            &timer);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->GetRefCount(), 2) << "the node's and the caller's";
        EXPECT_EQ(m_Root->GetChildCount(), before + 1);
        timer->Release();
        for (int frame = 1; frame < c.framesToFire; ++frame) m_Root->Main();
        EXPECT_EQ(g_TimerCalls, 0) << c.delay << " " << c.rate;
        m_Root->Main();
        EXPECT_EQ(g_TimerCalls, 1) << c.delay << " " << c.rate;
        EXPECT_EQ(m_Root->GetChildCount(), before) << "removed in the same call";
        m_Root->Main();
        EXPECT_EQ(g_TimerCalls, 1);
    }
}

TEST_F(TimerObjTest, ATimerWhoseNodeIsRemovedNeverFires) {
    TimerObj* timer = nullptr;
    CreateTimerObj(&timer, K::UTILITY::Delegate0<void>(CountTimerCall), 2.0f, 1.0f, &m_Speeder);
    ASSERT_NE(timer, nullptr);
    timer->RemoveFromScene();
    timer->Release();
    for (int frame = 0; frame < 4; ++frame) m_Root->Main();
    EXPECT_EQ(g_TimerCalls, 0);
}

TEST_F(TimerObjTest, GameSpeedTimersStandStillAtSpeedZeroAndRealTimeTimersRunOn) {
    FrameTimer_Init({0, 1, 5, 20, 5});
    FrameTimer_Get()->m_DeltaFrames = 1.0f;
    GameSpeed = 0.0f;
    struct Case {
        const char* what;
        const Speeder* speeder;
        int callsAfterThreeFrames;
    };
    const Case cases[] = {{"game speed", SpeederGS::Instance(), 0}, {"real time", SpeederNOGS::GetInstance(), 1}};
    for (const Case& c : cases) {
        g_TimerCalls = 0;
        TimerObj* timer = nullptr;
        CreateTimerObj(&timer, K::UTILITY::Delegate0<void>(CountTimerCall), 3.0f, 1.0f, c.speeder);
        ASSERT_NE(timer, nullptr);
        timer->Release();
        for (int frame = 0; frame < 3; ++frame) m_Root->Main();
        EXPECT_EQ(g_TimerCalls, c.callsAfterThreeFrames) << c.what;
        GameSpeed = 1.0f;
        for (int frame = 0; frame < 3; ++frame) m_Root->Main();
        EXPECT_EQ(g_TimerCalls, 1) << c.what << ": once, when its time has run";
        GameSpeed = 0.0f;
    }
    GameSpeed = 1.0f;
    FrameTimer_Term();
}

TEST(TimerObjNoScene, NothingIsMadeWithoutAScene) {
    testsupport::PrintCapture print;
    TimerObj* timer = reinterpret_cast<TimerObj*>(&print);
    CreateTimerObj(&timer, K::UTILITY::Delegate0<void>(CountTimerCall), 1.0f, 1.0f,
                   SpeederNOGS::GetInstance());
    EXPECT_EQ(timer, nullptr);
    EXPECT_NE(print.Text().find("no scene"), std::string::npos);
}

}  // namespace
