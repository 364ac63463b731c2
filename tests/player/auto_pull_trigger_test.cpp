// The automatic trigger: its test phase, the take-over by a real half-second hold, the pulling
// that fires like a held trigger, and its indicator.
#include <gtest/gtest.h>

#include "player/auto_pull_trigger.h"
#include "player/firing_fixture.h"
#include "player/player_mgr.h"
#include "ui/ui_mgr_entries.h"

namespace playertest {
namespace {


// Ready joins player 0 alone, so player 1 exists but does not play. Trigger() asks the player at
// each call because some tests rebuild the whole fixture in a loop, which would leave a stored
// pointer dangling.
class AutoPullTriggerTest : public FiringTest {
protected:
    void Ready() {
        Create();
        Join(0);
        Step();
    }
    AutoPullTrigger* Trigger() const { return P(0)->GetAutoPullTrigger(); }
    // A step with the slots advanced and the tasks drawn, as a game frame does.
    void DrawnStep() {
        Step();
        m_Tasks->RunDraw();
        m_Slots.Advance();
    }
};

TEST_F(AutoPullTriggerTest, TheTestStartsOnlyInChapter0AndForPlayersWhoPlayWhenBothAreNamed) {
    m_Game.chapter = 1;
    Ready();
    PlayerMgr_StartAutoShotTest(0);
    EXPECT_FALSE(Trigger()->IsTesting());
    m_Game.chapter = 0;
    // The argument 2 names both players; 0 or 1 names a single one.
    PlayerMgr_StartAutoShotTest(2);
    EXPECT_TRUE(Trigger()->IsTesting());
    EXPECT_FALSE(P(1)->GetAutoPullTrigger()->IsTesting()) << "player 1 does not play";
    // No frame has passed since the start, so the full 600 frames are still left.
    EXPECT_EQ(Trigger()->GetTestTime(), 600.0f);
}

TEST_F(AutoPullTriggerTest, PullingStartsAfterTheTestUnlessThirtyConsecutiveHeldFramesComeFirst) {
    struct Case {
        const char* name;
        int32_t held;  // frames held in each cycle of the test
        int32_t up;    // frames up after them
        bool pulls;
    };
    // Pressing 29 frames and releasing for one holds the trigger almost throughout, yet no run
    // reaches 30, so pulling still starts. The third row reaches 30 in its first cycle. The
    // untouched row needs one frame up, or the outer loop would not advance.
    const Case cases[] = {
        {"untouched", 0, 1, true},
        {"short presses", 29, 1, true},
        {"a half-second hold", 30, 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new player, so the fixture is rebuilt by hand; the framework's own
        // TearDown then closes the last SetUp.
        TearDown();
        SetUp();
        Ready();
        PlayerMgr_StartAutoShotTest(0);
        // 610 frames reach ten past the end of the test. Both inner loops check the limit too, so
        // a cycle is cut off there.
        for (int32_t frame = 0; frame < 610;) {
            m_Gun[0].shot = true;
            for (int32_t i = 0; i < c.held && frame < 610; ++i, ++frame) Step();
            m_Gun[0].shot = false;
            for (int32_t i = 0; i < c.up && frame < 610; ++i, ++frame) Step();
        }
        EXPECT_FALSE(Trigger()->IsTesting());
        EXPECT_EQ(PlayerMgr_IsAutoPulling(0) != 0, c.pulls);
    }
}

TEST_F(AutoPullTriggerTest, PullingFiresAsAHeldTriggerUntilAHalfSecondHoldOrStopTest) {
    Target* target = Box(0x02000000u, -20.0f);
    Ready();
    PlayerMgr_StartAutoShotTest(0);
    Steps(601);
    ASSERT_TRUE(Trigger()->IsPulling());
    // Earlier shots are dropped, so the count below covers just the next 60 frames: ten shots, one
    // every 6 frames, each hitting the box once.
    Drain();
    Steps(60);
    EXPECT_EQ(Payloads(kShotFired).size(), 10u);
    EXPECT_EQ(target->hits.size(), 10u);
    // The real trigger held for 29 frames does not take over; the 30th does.
    m_Gun[0].shot = true;
    Steps(29);
    EXPECT_TRUE(Trigger()->IsPulling());
    Step();
    EXPECT_FALSE(Trigger()->IsPulling());
    m_Gun[0].shot = false;
    // Shots from the 30 held frames are dropped. At one shot every 6 frames, pulling that went on
    // would show about five in the next 30.
    Drain();
    Steps(30);
    EXPECT_TRUE(Payloads(kShotFired).empty());

    // A take-over does not bar a new test, which again runs its full length before pulling starts.
    PlayerMgr_StartAutoShotTest(0);
    Steps(601);
    ASSERT_TRUE(Trigger()->IsPulling());
    EXPECT_EQ(PlayerMgr_StopAutoShotTest(0), 1);
    EXPECT_FALSE(Trigger()->IsPulling());
    EXPECT_EQ(Trigger()->GetIndicatorState(), 2);
    // A defeat stops it too.
    PlayerMgr_StartAutoShotTest(0);
    // Here the stop comes during the test phase, before pulling, and names both players.
    PlayerMgr_StopAutoShotTest(2);
    EXPECT_FALSE(Trigger()->IsTesting());
}

TEST_F(AutoPullTriggerTest, TheIndicatorAppearsLoopsAndDisappearsOnItsTwoSlots) {
    Ready();
    // Each player has two neighbouring slots from 76 on: 76 and 77 for player 0, and 76 + 2 = 78
    // as the first for player 1.
    const int32_t slot = Trigger()->GetIndicatorSlot();
    EXPECT_EQ(slot, 76);
    EXPECT_EQ(P(1)->GetAutoPullTrigger()->GetIndicatorSlot(), 78);
    PlayerMgr_StartAutoShotTest(0);
    while (!Trigger()->IsPulling()) Step();
    // The states follow the frame ranges: 0 appears (0 to 30), 1 loops (31 to 120), 2 disappears
    // (274 to 290), and -1 means gone, with both slots free again.
    EXPECT_EQ(Trigger()->GetIndicatorState(), 0);
    for (int32_t s : {slot, slot + 1}) {
        EXPECT_TRUE(m_Slots.Slot(s).used);
        EXPECT_EQ(m_Slots.Slot(s).priority, 8);  // on the sprite queue's first layer
        EXPECT_EQ(m_Slots.Slot(s).start, 0.0f);
        EXPECT_EQ(m_Slots.Slot(s).end, 30.0f);
    }
    int32_t frames = 0;
    // The cap ends the loop if the state does not change, so the test fails instead of hanging.
    while (Trigger()->GetIndicatorState() == 0 && frames < 100) {
        DrawnStep();
        ++frames;
    }
    EXPECT_EQ(Trigger()->GetIndicatorState(), 1);
    EXPECT_EQ(m_Slots.Slot(slot).start, 31.0f);
    EXPECT_EQ(m_Slots.Slot(slot + 1).end, 120.0f);
    // The new range is set within this call; no step is needed before reading it.
    Trigger()->SetPulling(0);
    EXPECT_EQ(m_Slots.Slot(slot).start, 274.0f);
    EXPECT_EQ(m_Slots.Slot(slot).end, 290.0f);
    // The counter runs on from the first loop, so the cap of 200 leaves at least 100 frames for
    // this one.
    while (Trigger()->GetIndicatorState() == 2 && frames < 200) {
        DrawnStep();
        ++frames;
    }
    EXPECT_EQ(Trigger()->GetIndicatorState(), -1);
    EXPECT_FALSE(m_Slots.Slot(slot).used);
    EXPECT_FALSE(m_Slots.Slot(slot + 1).used);
}

TEST_F(AutoPullTriggerTest, TheIndicatorIsShownOnlyInAStageOutsideHoldModeWhileThePlayerPlays) {
    struct Case {
        const char* name;
        int32_t gameState;
        bool hold;
        bool playing;
        bool shown;
    };
    // Each row after the first changes one condition of the shown case, so a hidden indicator has
    // a single cause.
    const Case cases[] = {
        {"in a stage", 7, false, true, true},
        {"outside a stage", 5, false, true, false},
        {"hold mode", 7, true, true, false},
        {"not playing", 7, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EnterPlayMode();
        UIMgr_EnableDisp(7);
        m_Game.state = c.gameState;
        Create();
        if (c.playing) Join(0);
        Step();
        // Named singly, a player gets the test even without playing. The last row depends on this:
        // its trigger has to reach pulling for the indicator to be hidden by the player's state
        // alone.
        PlayerMgr_StartAutoShotTest(0);
        while (!Trigger()->IsPulling()) Step();
        // Hold mode comes after pulling has begun, so the row checks the display and not the
        // start.
        if (c.hold) PlayerMgr_SetHoldMode(0);
        DrawnStep();
        EXPECT_EQ(!m_Slots.Slot(76).hidden, c.shown);
        EXPECT_EQ(!m_Slots.Slot(77).hidden, c.shown);
    }
}

}  // namespace
}  // namespace playertest
