// The spine mask task over the slot recorder: the frames of each state, the loops, the fade-out
// that releases the slot, reversed zooms from the mirrored point, zooms refused in the other
// states and without the task, and a restart of an existing task.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "framework/task/ml_task_system.h"
#include "player/snipe/scope_mask.h"
#include "player/snipe/spine_mask.h"
#include "support/framework/task_frame.h"
#include "support/ui/slot_recorder.h"

namespace {

// Drives the mask through the real task system and reads its effect from a slot recorder, so a
// test can compare the frame number shown after each task frame.
class SpineMaskTest : public testing::Test {
protected:
    void SetUp() override {
        FrameTimer_Init({0, 1, 5, 20, 5});
        // With this rate one task frame moves the mask's timer by 1, so ten frames after a start
        // it reads 10.0.
        FrameTimer_SetInvariableRate(60);
        m_Parent = new MlTask(&m_Tasks);
        SpineMask_SetParentForTest(m_Parent);
    }
    void TearDown() override {
        // The tree goes before the mask's reset and the timer's end, because deleting the mask
        // still releases its slot.
        m_Tasks.KillRoots();
        m_Tasks.RunCleanUp();
        SpineMask_ResetForTest();
        FrameTimer_Term();
    }
    void Frame() { testsupport::RunTaskFrame(m_Tasks); }
    // The mask's frame after each of `count` frames.
    std::vector<float> Frames(int32_t count) {
        std::vector<float> shown;
        for (int32_t i = 0; i < count; ++i) {
            Frame();
            shown.push_back(Slot().frame);
        }
        return shown;
    }
    const testsupport::RecordedSlot& Slot() const { return m_Slots.Slot(kScopeMaskSlot); }
    static int32_t State() { return SpineMask_Get() != nullptr ? SpineMask_Get()->GetState() : -1; }

    testsupport::SlotRecorder m_Slots;
    MlTaskSystem m_Tasks;
    MlTask* m_Parent = nullptr;
};

TEST_F(SpineMaskTest, EachStatePlaysItsRangeAndTheLoopsRepeat) {
    SpineMask_Use();
    ASSERT_NE(SpineMask_Get(), nullptr);
    EXPECT_EQ(SpineMask_Get()->GetParent(), m_Parent);
    ASSERT_TRUE(Slot().used);
    EXPECT_EQ(Slot().flags, kScopeMaskStopAtEnd);
    EXPECT_EQ(Slot().position[0], 0.0f);
    EXPECT_EQ(Slot().scale[0], 1.0f);
    EXPECT_EQ(State(), SpineMask::kZoomed);
    EXPECT_EQ(Frames(2), (std::vector<float>{150.0f, 151.0f}));
    // The loop spans 150 to 210, 61 frames: two were read, 58 more reach 209, and the next two
    // show 210 and the wrap to 150.
    Frames(58);
    EXPECT_EQ(Frames(2), (std::vector<float>{210.0f, 150.0f})) << "the zoomed loop";

    SpineMask_ZoomOut();
    EXPECT_EQ(State(), SpineMask::kZoomingOut);
    EXPECT_EQ(Frames(1), (std::vector<float>{210.0f}));
    Frames(59);
    EXPECT_EQ(Frames(1), (std::vector<float>{270.0f})) << "61 frames later, the unzoomed loop";
    EXPECT_EQ(State(), SpineMask::kUnzoomed);
    // Frame 270 appears twice, as the last of the zoom-out (210 + 60) and again as the first of
    // the loop. Sixty frames therefore end at 329, and the next two give 330 and 270.
    Frames(60);
    EXPECT_EQ(Frames(2), (std::vector<float>{330.0f, 270.0f})) << "the unzoomed loop";

    SpineMask_ZoomIn();
    EXPECT_EQ(State(), SpineMask::kZoomingIn);
    EXPECT_EQ(Frames(2), (std::vector<float>{30.0f, 31.0f}));
    Frames(59);
    EXPECT_EQ(State(), SpineMask::kZoomed);
    EXPECT_EQ(Frames(1), (std::vector<float>{150.0f}));
}

TEST_F(SpineMaskTest, AReversedZoomContinuesFromTheMirroredPoint) {
    SpineMask_Use();
    SpineMask_ZoomOut();
    Frames(61);
    SpineMask_ZoomIn();
    Frames(20);
    // Reversing sets the timer to 61 minus the elapsed part: 61 - 20 = 41, shown as 210 + 41 =
    // 251. That frame moves the timer to 42, so the next reversal gives 19 and shows 30 + 19 = 49.
    SpineMask_ZoomOut();
    EXPECT_EQ(State(), SpineMask::kZoomingOut);
    EXPECT_EQ(SpineMask_Get()->GetTimer(), 41.0f);
    EXPECT_EQ(Frames(1), (std::vector<float>{251.0f}));
    SpineMask_ZoomIn();
    EXPECT_EQ(SpineMask_Get()->GetTimer(), 61.0f - 42.0f);
    EXPECT_EQ(Frames(1), (std::vector<float>{49.0f}));
}

TEST_F(SpineMaskTest, ZoomsInTheOtherStatesAndWithoutTheTaskChangeNothing) {
    SpineMask_ZoomIn();
    SpineMask_ZoomOut();
    SpineMask_Unuse();
    EXPECT_EQ(SpineMask_Get(), nullptr);
    EXPECT_TRUE(m_Slots.Log().empty());

    SpineMask_Use();
    Frames(10);
    SpineMask_ZoomIn();  // already zoomed
    EXPECT_EQ(State(), SpineMask::kZoomed);
    EXPECT_EQ(SpineMask_Get()->GetTimer(), 10.0f);
    SpineMask_ZoomOut();
    Frames(5);
    SpineMask_ZoomOut();  // already zooming out
    EXPECT_EQ(SpineMask_Get()->GetTimer(), 5.0f);
    // These 56 frames and the 5 before make the full 61, which proves that the refused second call
    // did not restart the zoom.
    Frames(56);
    EXPECT_EQ(State(), SpineMask::kUnzoomed);
    SpineMask_ZoomOut();
    EXPECT_EQ(State(), SpineMask::kUnzoomed);
    SpineMask_ZoomIn();
    Frames(3);
    SpineMask_ZoomIn();  // already zooming in
    EXPECT_EQ(SpineMask_Get()->GetTimer(), 3.0f);
}

TEST_F(SpineMaskTest, TheFadeOutReleasesTheSlotAndUseRestartsTheTask) {
    SpineMask_Use();
    Frames(3);
    SpineMask_Unuse();
    EXPECT_EQ(State(), SpineMask::kFadingOut);
    EXPECT_EQ(Frames(3), (std::vector<float>{30.0f, 29.0f, 28.0f}));
    // 3 + 26 = 29 frames count down from 30 to 2 with the slot still held; the thirtieth frame
    // releases it.
    Frames(26);
    EXPECT_TRUE(Slot().used);
    Frame();
    EXPECT_FALSE(Slot().used) << "released after 30 frames";
    EXPECT_EQ(State(), SpineMask::kIdle);
    m_Slots.ClearLog();
    Frames(5);
    EXPECT_TRUE(m_Slots.Log().empty()) << "idle";

    SpineMask* mask = SpineMask_Get();
    SpineMask_Use();
    EXPECT_EQ(SpineMask_Get(), mask) << "the task is reused";
    EXPECT_EQ(State(), SpineMask::kZoomed);
    EXPECT_TRUE(Slot().used);
    SpineMask_ZoomOut();
    Frames(7);
    SpineMask_Use();
    EXPECT_EQ(SpineMask_Get(), mask);
    EXPECT_EQ(State(), SpineMask::kZoomed);
    EXPECT_EQ(SpineMask_Get()->GetTimer(), 0.0f);
    // The log was cleared while idle, so the two creations are the start from idle and the restart
    // in the middle of a zoom-out.
    EXPECT_EQ(m_Slots.Calls("create 141").size(), 2u) << "each use creates the slot";
}

TEST_F(SpineMaskTest, TheTaskReleasesTheSlotWhenTheTreeDeletesItAndNeedsAParent) {
    SpineMask_Use();
    Frame();
    // Killing the parent takes the mask with it once the clean-up runs, and the mask's own
    // deletion must clear the global pointer and free the slot.
    m_Parent->Kill();
    m_Tasks.RunCleanUp();
    EXPECT_EQ(SpineMask_Get(), nullptr);
    EXPECT_FALSE(Slot().used);

    SpineMask_SetParentForTest(nullptr);
    SpineMask_Use();  // no game manager
    EXPECT_EQ(SpineMask_Get(), nullptr);
    EXPECT_FALSE(Slot().used);
}

}  // namespace
