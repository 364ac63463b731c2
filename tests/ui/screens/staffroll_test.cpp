// The staff roll: a start that happens once and only unpaused, movies on real time, the
// fast-forward window, the music and cue steps with a fixed seed, the end frame and the layer
// that follows the roll.
#include <vector>

#include "cabinet/gun/gun_mgr.h"
#include "framework/timer/vo_timer.h"
#include "platform/win32/perf_counter.h"
#include "scenegfx/math/ka_random.h"
#include "support/cabinet/cabinet_fakes.h"
#include "ui/screens/ui_staffroll.h"
#include "ui/ui_fixture.h"
#include "ui/ui_mgr_entries.h"

namespace {

class StaffrollTest : public uitest::UiWithManagerTest {
protected:
    void SetUp() override {
        UiWithManagerTest::SetUp();
        // A fixed counter: timer 1 reads 0 ticks, so the roll's random cues repeat.
        win32::SetPerformanceCounterOverride(123456789);
        ASSERT_EQ(VoTimerInit(1), 1);
        for (int32_t slot = 696; slot <= 699; ++slot) m_Slots.SetSceneRange(slot, 0.0f, 6000.0f);
        m_Players.side = 0;
    }
    void TearDown() override {
        delete GunMgr_Get();
        UiWithManagerTest::TearDown();
        win32::SetPerformanceCounterOverride(std::nullopt);
    }
    UIStaffroll* Create(int32_t withMusic) {
        UIMgr_CreateStaffroll(withMusic);
        return m_Mgr->GetStaffroll();
    }
    void HoldStart(bool on) {
        if (GunMgr_Get() == nullptr) GunMgr_Create(m_Root);
        GunMgr_Get()->m_Records[0][0].StartOn = on ? 1 : 0;
    }
    // Frames until the roll's elapsed time reaches `elapsed`.
    void RunTo(UIStaffroll* roll, float elapsed) {
        while (roll->GetElapsed() < elapsed) Frame();
    }

    testsupport::LedPatternRecorder m_Leds;
};

TEST_F(StaffrollTest, StartRunsOnceAndOnlyWhileTheScreensRun) {
    UIMgr_EnableDisp(0);
    UIMgr_EnableDisp(1);
    UIStaffroll* roll = Create(1);
    SetPauseLevel(3);
    roll->Start();
    EXPECT_EQ(roll->IsStarted(), 0);
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
    EXPECT_NE(UIMgr_IsDispEnabled(0), 0);
    SetPauseLevel(0);
    roll->Start();
    roll->Start();
    EXPECT_EQ(roll->IsStarted(), 1);
    EXPECT_EQ(m_Slots.UsedSlots(), (std::vector<int32_t>{696, 697, 698, 699}));
    EXPECT_EQ(m_Leds.Patterns(), (std::vector<int32_t>{38}));
    EXPECT_EQ(UIMgr_IsDispEnabled(0), 0);
    EXPECT_EQ(UIMgr_IsDispEnabled(1), 0);
    UIMgr_ClearAll();
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
    EXPECT_NE(UIMgr_IsDispEnabled(0), 0);
    EXPECT_NE(UIMgr_IsDispEnabled(1), 0);
}

TEST_F(StaffrollTest, MoviesSwitchOnRealTimeAndAMissingMovieLeavesTheRollRunning) {
    UIStaffroll* roll = Create(0);
    HoldStart(true);
    struct Step {
        float elapsed;
        int32_t movie;
    };
    for (const Step& step :
         {Step{679, 0}, Step{680, 1}, Step{1859, 1}, Step{1860, 2}, Step{3119, 2}, Step{3120, 3}}) {
        RunTo(roll, step.elapsed);
        EXPECT_EQ(roll->GetMovieIndex(), step.movie) << step.elapsed;
        // No movie opens here: the sprite keeps its own image and the roll goes on.
        EXPECT_EQ(roll->GetTexture(), nullptr);
        if (step.movie == 1) {
            // The fast-forward has run the roll far ahead of real time.
            EXPECT_GT(m_Slots.Slot(697).frame, 2000.0f);
            HoldStart(false);
        }
    }
    EXPECT_EQ(roll->IsFinished(), 0);
}

TEST_F(StaffrollTest, HoldingStartRunsTheRollEightTimesFasterOnlyInsideItsWindow) {
    UIStaffroll* roll = Create(0);
    HoldStart(true);
    Frames(300);
    EXPECT_EQ(roll->GetSpeed(), 1.0f);  // before roll frame 480
    EXPECT_EQ(m_Slots.Slot(697).speed, 1.0f);
    while (m_Slots.Slot(697).frame < 480.0f) Frame();
    Frame();
    EXPECT_EQ(roll->GetSpeed(), 8.0f);
    EXPECT_EQ(m_Slots.Slot(696).speed, 8.0f);
    EXPECT_EQ(m_Slots.Slot(697).speed, 8.0f);
    EXPECT_EQ(m_Slots.Slot(698).speed, 1.0f);
    HoldStart(false);
    Frame();
    EXPECT_EQ(roll->GetSpeed(), 1.0f);
    HoldStart(true);
    m_Players.side = -1;  // nobody plays: holding start does nothing
    Frame();
    EXPECT_EQ(roll->GetSpeed(), 1.0f);
    m_Players.side = 0;
    while (m_Slots.Slot(697).frame < 5252.0f) Frame();
    Frame();
    EXPECT_EQ(roll->GetSpeed(), 1.0f);
}

TEST_F(StaffrollTest, TheSecondLayerTakesTheRollsFrameOnceItPassed4365) {
    Create(0);
    HoldStart(true);
    while (m_Slots.Slot(697).frame < 4365.0f) Frame();
    EXPECT_LT(m_Slots.Slot(698).frame, 4365.0f);
    const float roll = m_Slots.Slot(697).frame;
    Frame();
    // Set to the roll's frame, then advanced one step with the others.
    EXPECT_EQ(m_Slots.Slot(698).frame, roll + 1.0f);
    const float after = m_Slots.Slot(698).frame;
    Frame();
    EXPECT_EQ(m_Slots.Slot(698).frame, after + 1.0f);  // from now on at its own pace
}

TEST_F(StaffrollTest, TheRollFinishesAtFrame5672) {
    UIStaffroll* roll = Create(0);
    while (m_Slots.Slot(697).frame < 5672.0f) {
        Frame();
        ASSERT_EQ(roll->IsFinished(), 0);
    }
    Frame();
    EXPECT_EQ(roll->IsFinished(), 1);
    Frame();
    EXPECT_EQ(m_Mgr->GetStaffroll(), nullptr);
    EXPECT_NE(UIMgr_IsStaffrollEnd(), 0);
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
}

TEST_F(StaffrollTest, TheCueStepsFollowTheSeededDrawsWithAndWithoutMusic) {
    // The draws the roll makes from its seed (timer 1 at 0 ticks).
    KaMathSetIntSeed(0, 0);
    const int32_t first = KaMathRandInt(3);
    const int32_t second = KaMathRandInt(3);
    const float firstCue = first == 2 ? 960.0f : 900.0f;
    const float afterCue = firstCue + (second == 2 ? 240.0f : 360.0f);
    for (int32_t withMusic : {1, 0, 0x100}) {
        m_Cues.cues.clear();
        UIStaffroll* roll = Create(withMusic);
        EXPECT_EQ(roll->HasMusic(), withMusic == 1 ? 1 : 0);
        Frame();
        EXPECT_EQ(roll->GetSoundStep(), 1);
        RunTo(roll, 60.0f);
        EXPECT_EQ(roll->GetSoundStep(), 2);
        RunTo(roll, 659.0f);
        EXPECT_TRUE(m_Cues.cues.empty());
        RunTo(roll, 660.0f);
        ASSERT_EQ(m_Cues.cues.size(), 1u);
        EXPECT_EQ(m_Cues.cues[0].first, 0xE00B9 + first);
        EXPECT_EQ(roll->GetNextCue(), firstCue);
        RunTo(roll, firstCue - 1.0f);
        EXPECT_EQ(m_Cues.cues.size(), 1u);
        RunTo(roll, firstCue);
        ASSERT_EQ(m_Cues.cues.size(), 2u);
        EXPECT_EQ(m_Cues.cues[1].first, 0xE00BC + second);
        EXPECT_EQ(roll->GetNextCue(), afterCue);
        RunTo(roll, afterCue);
        EXPECT_EQ(roll->GetSoundStep(), 5);
        UIMgr_ClearAll();
    }
}

}  // namespace
