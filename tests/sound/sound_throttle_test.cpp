// The throttle groups with their timers on a real scene tree.
#include <gtest/gtest.h>

#include <memory>

#include "app/frame_timer.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "sound/sound_mgr.h"
#include "sound_mgr_fixture.h"

namespace {

// Runs the throttle timers as children of a real scene root, stepped by hand at one frame per
// call. The starting child count is kept so that tests can count timers without knowing what else
// the scene holds.
class SoundThrottleTest : public soundtest::SoundMgrTest {
protected:
    void SetUp() override {
        SoundMgrTest::SetUp();
        FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, 5});
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
        m_Tasks = std::make_unique<MlTaskSystem>();
        ASSERT_NE(SceneMgr_Create(new MlTask(m_Tasks.get())), nullptr);
        m_Root = SceneMgr_GetRootNode();
        m_BaseChildren = m_Root->GetChildCount();
    }
    // The task system is destroyed before the frame timer and the sound manager are shut down.
    void TearDown() override {
        m_Tasks.reset();
        FrameTimer_Term();
        SoundMgrTest::TearDown();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) m_Root->Main();
    }

    std::unique_ptr<MlTaskSystem> m_Tasks;
    SceneNode* m_Root = nullptr;
    int32_t m_BaseChildren = 0;
};

// Group 0 plays at frames 0, 10 and 20, group 3 at frame 10. The timer due at frame 30 belongs to
// group 0's first play but lowers both groups, from 3 to 2 and from 1 to 0.
TEST_F(SoundThrottleTest, EachPlaysTimerLowersEveryGroup30RealFramesLater) {
    SoundMgr_PlaySEThrottled(0, 0x60005, 1.0f);
    Frames(10);
    SoundMgr_PlaySEThrottled(0, 0x60005, 1.0f);
    SoundMgr_PlaySEThrottled(3, 0x60005, 1.0f);
    Frames(10);
    SoundMgr_PlaySEThrottled(0, 0x60005, 1.0f);
    SoundMgr_PlaySEThrottled(0, 0x60005, 1.0f);
    EXPECT_EQ(TakePlays().size(), 4u) << "the fourth play of group 0 within 30 frames is dropped";
    EXPECT_EQ(m_Root->GetChildCount(), m_BaseChildren + 4) << "one timer per accepted play";

    Frames(9);
    EXPECT_EQ(SoundMgr_GetThrottleCount(0), 3);
    Frames(1);  // 30 frames after the first play
    EXPECT_EQ(SoundMgr_GetThrottleCount(0), 2);
    EXPECT_EQ(SoundMgr_GetThrottleCount(3), 0);
    SoundMgr_PlaySEThrottled(0, 0x60005, 1.0f);
    EXPECT_EQ(TakePlays().size(), 1u) << "the full group takes one more";
    Frames(1);
    // Four timers, less the fired one, plus the one from the play at frame 30.
    EXPECT_EQ(m_Root->GetChildCount(), m_BaseChildren + 4) << "the fired timer left the scene";

    // The last timer is due at frame 60, well within these 40 frames.
    Frames(40);
    EXPECT_EQ(SoundMgr_GetThrottleCount(0), 0);
    EXPECT_EQ(m_Root->GetChildCount(), m_BaseChildren);
}

}  // namespace
