/*
 * Checks the combo event, in which start-button presses fill two energy halves against a
 * countdown, through the functions that scripts call and through the slots it plays. Time passes
 * in these tests through Frame(), which updates the event and then the recorded slots, so expected
 * values are exact frame counts. StartRunning brings the event to state 2, where presses count;
 * Show alone leaves it in state 1. A full gauge or a spent countdown leads to state 3, and the end
 * of the result phase to state 0. Each press is worth half the step given to Show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_fixture.h"
#include "sound/sound_ids.h"
#include "ui/event/combo_event.h"

namespace eventtest {
namespace {

class ComboEventTest : public EventTest {
protected:
    void SetUp() override {
        // The base set-up must run first because it creates the m_Root task that the event is
        // attached to.
        EventTest::SetUp();
        m_Event = ComboEvent_Create(m_Root);
    }
    void Frame() {
        // The event acts before the slots advance, so a slot created in this frame has already
        // moved on by one frame when Frame() returns.
        m_Event->Main();
        m_Slots.Advance();
    }
    // Starts the event for the players on the side and runs it until its countdown shows.
    void StartRunning(int32_t side, float maxTime, float maxEnergy, float step, float decline1 = 0.0f,
                      float decline2 = 0.0f, float displayTime = -1.0f) {
        m_Players.side = side;
        // A negative display time means "same as the maximum time", so the countdown then runs at
        // its natural speed.
        ComboEvent_Show(maxTime, displayTime < 0.0f ? maxTime : displayTime, maxEnergy, step, decline1,
                        decline2);
        // The limit of 100 frames turns an event that never shows its countdown into a failed
        // assertion instead of an endless loop.
        for (int32_t i = 0; i < 100 && !m_Slots.Slot(660).used; ++i) Frame();
        ASSERT_TRUE(m_Slots.Slot(660).used);
        ASSERT_EQ(m_Event->GetState(), 2);
    }
    // One frame with these players' start buttons pressed.
    void Press(std::initializer_list<int32_t> players) {
        m_Host.startPressed = players;
        Frame();
        // Clearing the buttons limits the press to one frame; otherwise later plain Frame() calls
        // would add energy too.
        m_Host.startPressed.clear();
    }
    int32_t FramesUntilResult() {
        int32_t frames = 0;
        // The limit lies above the 1800 frames of a 30 second event, and the loop returns 0 if the
        // event has already left state 2.
        while (m_Event->GetState() == 2 && frames < 2000) {
            Frame();
            ++frames;
        }
        return frames;
    }

    ComboEvent* m_Event = nullptr;
};

TEST_F(ComboEventTest, OnePlayerFeedsBothHalvesTwoPlayersTheirOwn) {
    StartRunning(0, 30.0f, 100.0f, 4.0f);
    Press({0});
    EXPECT_EQ(m_Event->GetEnergy(0), 2.0f);
    EXPECT_EQ(m_Event->GetEnergy(1), 2.0f);
    StartRunning(1, 30.0f, 100.0f, 4.0f);
    Press({1});
    EXPECT_EQ(m_Event->GetEnergy(0), 2.0f);
    EXPECT_EQ(m_Event->GetEnergy(1), 2.0f);
    StartRunning(2, 30.0f, 100.0f, 4.0f);
    Press({0});
    EXPECT_EQ(m_Event->GetEnergy(0), 2.0f);
    EXPECT_EQ(m_Event->GetEnergy(1), 0.0f);
    Press({0, 1});
    EXPECT_EQ(m_Event->GetEnergy(0), 4.0f);
    EXPECT_EQ(m_Event->GetEnergy(1), 2.0f);
    // Without a known side both players play.
    StartRunning(-1, 30.0f, 100.0f, 4.0f);
    EXPECT_EQ(m_Event->GetPlayerMode(), 2);
}

TEST_F(ComboEventTest, LastPressTakesOnlyWhatIsLeft) {
    // A step of 3 gives 1.5 per press, so six presses bring player 2 to 9 of 10. Player 1's press
    // then adds the remaining 1, not 1.5, and the bar shows 1 instead of a preview beyond the
    // maximum.
    StartRunning(2, 30.0f, 10.0f, 3.0f);
    for (int32_t i = 0; i < 6; ++i) Press({1});
    EXPECT_EQ(m_Event->GetEnergy(1), 9.0f);
    Press({0});
    EXPECT_EQ(m_Event->GetEnergy(0), 1.0f);
    EXPECT_EQ(m_Event->GetBar(0), 1.0f);
    // The filling press leaves the event running; the update after it notices the full gauge and
    // sets the result.
    Frame();
    EXPECT_EQ(m_Event->GetState(), 3);
    EXPECT_EQ(ComboEvent_GetResult(), 2);
}

TEST_F(ComboEventTest, ResultsByModeAndFill) {
    struct Case {
        int32_t side;
        std::vector<int32_t> presses;  // one entry per frame: 0 player 1, 1 player 2, 2 both
        int32_t result;
    };
    // With a maximum of 8, each press gives 2. Two frames of both players make 4 + 4, a draw (3);
    // three presses against one make 6 + 2, a win for the player with more (1 or 2). A lone
    // player's two presses feed both halves, 4 + 4, and give 4. No press at all runs out of time
    // (-1).
    const std::vector<Case> kCases = {
        {2, {2, 2}, 3}, {2, {0, 0, 0, 1}, 1}, {2, {1, 1, 1, 0}, 2},
        {0, {0, 0}, 4}, {1, {1, 1}, 4},       {2, {}, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " result " << c.result);
        StartRunning(c.side, 1.0f, 8.0f, 4.0f);
        for (const int32_t press : c.presses) {
            if (press == 2)
                Press({0, 1});
            else
                Press({press});
        }
        FramesUntilResult();
        EXPECT_EQ(ComboEvent_GetResult(), c.result);
        EXPECT_EQ(m_Event->GetState(), 3);
        EXPECT_EQ(m_Host.lamps.back(), 25);
        if (c.result == -1) {
            EXPECT_EQ(m_Event->GetRemaining(), 0.0f);
            // Image 1444662 is the digit 0 and the following ids are the higher digits, so a
            // timeout must leave zeros on display.
            EXPECT_EQ(m_Slots.SpriteImage(656921), 1444662u);
            EXPECT_EQ(m_Slots.SpriteImage(656924), 1444662u);
        } else {
            EXPECT_EQ(m_Cues.Ids().back(), SND_SE_BOSSATTACK_ZEZ2_ST3_BOS_06_PUSHGAME_SUC);
            EXPECT_TRUE(m_Slots.Slot(661).used);
            EXPECT_EQ(m_Slots.Slot(661).speed, 3.0f);
        }
        EXPECT_FALSE(m_Slots.Slot(660).flags & 0x10000u);
        EXPECT_EQ(m_Slots.Slot(662).frame, 0.0f);
    }
}

TEST_F(ComboEventTest, LeakRateDependsOnTheFill) {
    // Up to half of the maximum the first rate leaks, above it the second.
    struct Case {
        float step;
        float afterLeak;
    };
    // The fill compared with half of 40 is that of both halves together. Step 8 gives 4 + 4 = 8,
    // below 20, so each half loses 0.25 and keeps 3.75. Step 24 gives 12 + 12 = 24, above 20, so
    // each loses 1 and keeps 11.
    const Case kCases[] = {{8.0f, 3.75f}, {24.0f, 11.0f}};
    for (const Case& c : kCases) {
        StartRunning(0, 30.0f, 40.0f, c.step, 0.25f, 1.0f);
        Press({0});
        Frame();
        EXPECT_EQ(m_Event->GetEnergy(0), c.afterLeak) << c.step;
        EXPECT_EQ(m_Event->GetEnergy(1), c.afterLeak) << c.step;
    }
    // The energy does not leak below 0.
    StartRunning(0, 30.0f, 40.0f, 1.0f, 5.0f, 5.0f);
    Press({0});
    Frame();
    EXPECT_EQ(m_Event->GetEnergy(0), 0.0f);
}

TEST_F(ComboEventTest, CountdownDigitsColourAndScale) {
    StartRunning(2, 10.0f, 100.0f, 1.0f);
    struct Shown {
        float remaining;
        uint32_t seconds;
        uint32_t tenths;
        uint32_t hundredths;
        bool red;
        float x;
        uint32_t tenSeconds;
    };
    // Remaining time is in frames at 60 per second, and digits are cut off, not rounded: 537 / 60
    // = 8.95 shows 8, 9, 5, and 181 / 60 = 3.016 shows 3, 0, 1. The red, enlarged look starts at
    // exactly 180 frames, so 181 is still white.
    const Shown kShown[] = {
        {537.0f, 8, 9, 5, false, -16.0f, 1313556u}, {240.0f, 4, 0, 0, false, -16.0f, 1313556u},
        {181.0f, 3, 0, 1, false, -16.0f, 1313556u}, {180.0f, 3, 0, 0, true, -164.0f, 1313556u},
        {60.0f, 1, 0, 0, true, -164.0f, 1313556u},
    };
    for (const Shown& s : kShown) {
        SCOPED_TRACE(s.remaining);
        while (m_Event->GetRemaining() > s.remaining + 0.5f) Frame();
        // The wait above stops half a frame early in its comparison, which tolerates float error
        // and still lands on the exact whole frame.
        ASSERT_EQ(m_Event->GetRemaining(), s.remaining);
        EXPECT_EQ(m_Slots.SpriteImage(656921), 1444662u + s.seconds);
        EXPECT_EQ(m_Slots.SpriteImage(656923), 1444662u + s.tenths);
        EXPECT_EQ(m_Slots.SpriteImage(656924), 1444662u + s.hundredths);
        EXPECT_EQ(m_Slots.SpriteImage(656925), s.tenSeconds);
        const auto& number = m_Slots.Slot(660);
        EXPECT_EQ(number.colour[1], s.red ? 0.0f : 1.0f);
        EXPECT_EQ(number.scale[0], s.red ? 1.15f : 1.0f);
        EXPECT_EQ(number.position[0], s.x);
        EXPECT_EQ(number.position[1], s.red ? -101.0f : 0.0f);
    }
}

TEST_F(ComboEventTest, TenSecondsAndMoreShowTheirOwnSprite) {
    StartRunning(2, 20.0f, 100.0f, 1.0f);
    EXPECT_EQ(m_Slots.SpriteImage(656925), 656925u);
    EXPECT_EQ(m_Slots.Slot(660).position[0], 0.0f);
    EXPECT_EQ(m_Slots.Slot(660).speed, 1.0f);
    while (m_Event->GetRemaining() > 600.5f) Frame();
    // The switch lies strictly below ten seconds: at 600 frames the sprite still has its own
    // image, at 599 it is replaced.
    EXPECT_EQ(m_Slots.SpriteImage(656925), 656925u);  // 10000 ms
    Frame();
    EXPECT_EQ(m_Slots.SpriteImage(656925), 1313556u);
}

TEST_F(ComboEventTest, PressEffectsTakeTheFirstFreeSlotAndReuseEndedOnes) {
    // The maximum of 10000 keeps these presses from filling the gauge and ending the event.
    StartRunning(0, 30.0f, 10000.0f, 1.0f);
    const auto creations = [this](int32_t slot) {
        // The trailing space makes the slot number match as a whole, not as the start of a longer
        // one.
        return m_Slots.Calls("create " + std::to_string(slot) + " ").size();
    };
    for (int32_t i = 0; i < 10; ++i) Press({0});
    for (int32_t slot = 630; slot < 640; ++slot) EXPECT_EQ(creations(slot), 1u) << slot;
    // All ten busy: no effect for these presses.
    for (int32_t i = 0; i < 9; ++i) Press({0});
    EXPECT_EQ(creations(630), 1u);
    EXPECT_EQ(creations(640), 0u);
    // The first one has run its 20 frames and is taken again.
    Press({0});
    // Slot 630 was created on press 1 and has advanced 20 times after press 20, so press 21 is the
    // first to find it free. Slot 631 is one frame behind and must not be taken yet.
    Press({0});
    EXPECT_EQ(creations(630), 2u);
    EXPECT_EQ(creations(631), 1u);
}

TEST_F(ComboEventTest, BarFollowsWithPreviewThenDropsBack) {
    StartRunning(2, 30.0f, 100.0f, 10.0f);
    Press({0});
    // Preview: overfull (2) x step (5) + energy before the press (0).
    EXPECT_EQ(m_Event->GetBar(0), 10.0f);
    const auto& lead = m_Slots.Slot(652);
    const auto& trail = m_Slots.Slot(653);
    // Energy maps to slot frames as 20 + 3.2 per unit, so the preview of 10 ends at 52 and the
    // real energy of 5 at 36. The trail stays one frame behind the lead.
    EXPECT_EQ(lead.end, 52.0f);
    EXPECT_EQ(trail.end, 51.0f);
    // Up speed is the distance divided by the tuning value 4, plus 1: 32 / 4 + 1 = 9.
    EXPECT_EQ(lead.speed, (52.0f - 20.0f) / 4.0f + 1.0f);
    EXPECT_EQ(trail.speed, lead.speed);
    for (int32_t i = 0; i < 20 && m_Event->GetBar(0) == 10.0f; ++i) Frame();
    // Caught up: the bar shows the energy again and runs down towards it.
    EXPECT_EQ(m_Event->GetBar(0), 5.0f);
    EXPECT_TRUE(lead.reverse);
    EXPECT_EQ(lead.start, 36.0f);
    EXPECT_EQ(trail.start, 35.0f);
    // Down speed: SPEED_DOWN (8) over the 16 frames between the caught-up 52 and the new 36, plus 1.
    EXPECT_EQ(lead.speed, 1.5f);
}

TEST_F(ComboEventTest, NoUpSpeedPutsTheBarOnItsTargetAtOnce) {
    RunLua("COMBO_EVENT_ENERGY_BAR_SPEED_UP = 0");
    StartRunning(0, 30.0f, 100.0f, 10.0f);
    Press({0});
    const auto& lead = m_Slots.Slot(652);
    EXPECT_EQ(lead.frame, lead.end);
    EXPECT_EQ(lead.speed, 1.0f);
    EXPECT_EQ(m_Slots.Slot(654).frame, m_Slots.Slot(654).end);
    EXPECT_EQ(m_Slots.Slot(653).frame, lead.frame - 1.0f);
    // A bar standing on its target (current = target) is no division by zero either.
    StartRunning(2, 30.0f, 100.0f, 10.0f);
    Frame();
    // Without a press the bar's target is the frame for energy 0, which is 20.
    EXPECT_EQ(m_Slots.Slot(656).frame, 20.0f);
    EXPECT_EQ(m_Slots.Slot(656).speed, 1.0f);
}

TEST_F(ComboEventTest, NothingMovesAtPauseLevelTwo) {
    StartRunning(0, 30.0f, 100.0f, 4.0f, 0.5f, 0.5f);
    Press({0});
    const float remaining = m_Event->GetRemaining();
    const float energy = m_Event->GetEnergy(0);
    SetPauseLevel(2);
    // The presses are worth 2 each and the leak 0.5, so an unchanged energy shows that neither is
    // applied while paused.
    for (int32_t i = 0; i < 5; ++i) Press({0});
    EXPECT_EQ(m_Event->GetRemaining(), remaining);
    EXPECT_EQ(m_Event->GetEnergy(0), energy);
    SetPauseLevel(1);
    Frame();
    EXPECT_EQ(m_Event->GetRemaining(), remaining - 1.0f);
}

TEST_F(ComboEventTest, ResultPhaseClosesThePanelsAndEnds) {
    StartRunning(0, 30.0f, 8.0f, 8.0f);
    Press({0});
    Frame();
    ASSERT_EQ(m_Event->GetState(), 3);
    EXPECT_FALSE(ComboEvent_IsOver());
    for (int32_t i = 0; i < 9; ++i) Frame();
    EXPECT_TRUE(m_Slots.Slot(652).used);
    // This is the tenth result update of 40. The bars and countdown are released here while the
    // panels go on to their closing part; the event ends on update 40, not on 39.
    Frame();  // 30 frames left
    EXPECT_FALSE(m_Slots.Slot(652).used);
    EXPECT_FALSE(m_Slots.Slot(660).used);
    EXPECT_FALSE(m_Slots.Slot(662).used);
    EXPECT_EQ(m_Slots.Slot(651).start, 225.0f);
    EXPECT_EQ(m_Slots.Slot(650).start, 222.0f);
    for (int32_t i = 0; i < 29; ++i) Frame();
    EXPECT_EQ(m_Event->GetState(), 3);
    Frame();
    EXPECT_EQ(m_Event->GetState(), 0);
    EXPECT_TRUE(ComboEvent_IsOver());
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
}

TEST_F(ComboEventTest, ZeroResultFramesEndOnTheFirstResultUpdate) {
    RunLua("COMBO_EVENT_RESULT_FRAMES = 0");
    StartRunning(0, 30.0f, 8.0f, 8.0f);
    Press({0});
    Frame();
    ASSERT_EQ(m_Event->GetState(), 3);
    Frame();
    EXPECT_TRUE(ComboEvent_IsOver());
}

TEST_F(ComboEventTest, ShowRestartsARunningEvent) {
    StartRunning(0, 30.0f, 100.0f, 4.0f);
    Press({0});
    ComboEvent_Show(5.0f, 5.0f, 50.0f, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_Event->GetState(), 1);
    EXPECT_EQ(m_Event->GetEnergy(0), 0.0f);
    // The new 5 seconds count as 300 frames at once, before any update has run.
    EXPECT_EQ(m_Event->GetRemaining(), 300.0f);
    EXPECT_FALSE(m_Slots.Slot(660).used);
    EXPECT_FALSE(m_Slots.Slot(630).used);
}

TEST_F(ComboEventTest, StageCueAndOverplusTime) {
    m_Game.stage = 2;
    StartRunning(2, 10.0f, 100.0f, 1.0f, 0.0f, 0.0f, 5.0f);
    EXPECT_EQ(m_Cues.cues.front(), std::make_pair(SND_SE_BOSSATTACK_ZEZ2_ST3_BOS_06_PUSHGAME, 0.8f));
    EXPECT_EQ(m_Host.lamps.front(), 24);
    // The display time stretches the countdown: 600 real frames are shown as 5 seconds, so 300
    // frames left read as 2.5. The countdown slot therefore plays at 5 / 10 = 0.5.
    EXPECT_FLOAT_EQ(ComboEvent_GetOverplusTime(), m_Event->GetRemaining() * 300.0f / 60.0f / 600.0f);
    EXPECT_FLOAT_EQ(m_Slots.Slot(660).speed, 0.5f);
    m_Cues.cues.clear();
    m_Game.stage = 3;
    ComboEvent_Show(10.0f, 5.0f, 100.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_Cues.Ids(), (std::vector<int32_t>{SND_SE_BOSSATTACK_ZEZ2_ST4_BOS_PUSHGAME}));
}

// A maximum time of 0 gives no division: the time left reads 0 and the event times out at once.
TEST_F(ComboEventTest, ZeroMaxTimeTimesOutWithoutDividing) {
    ComboEvent_Show(0.0f, 5.0f, 100.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(ComboEvent_GetOverplusTime(), 0.0f);
    Frame();
    Frame();
    EXPECT_EQ(ComboEvent_GetResult(), -1);
    EXPECT_EQ(ComboEvent_GetOverplusTime(), 0.0f);
}

TEST_F(ComboEventTest, HideReleasesThePanels) {
    StartRunning(0, 30.0f, 100.0f, 4.0f);
    Press({0});
    ComboEvent_Hide();
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
    // Hiding releases the slots but does not end the event: its state and scores stay readable.
    EXPECT_EQ(m_Event->GetState(), 2);
    EXPECT_EQ(ComboEvent_GetPlayerScore(0), m_Event->GetEnergy(0));
    EXPECT_EQ(ComboEvent_GetPlayerScore(1), m_Event->GetEnergy(1));
}

TEST_F(ComboEventTest, CreateKeepsTheOneInstance) {
    EXPECT_EQ(ComboEvent_Create(m_Root), m_Event);
}

// This uses TEST without the fixture, so no event is created. The assertion also requires that
// fixtures run earlier have cleared the global pointer.
TEST(ComboEventNoInstanceTest, ScriptFunctionsAnswerZero) {
    ASSERT_EQ(g_ComboEvent, nullptr);
    ComboEvent_Show(1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    ComboEvent_Hide();
    EXPECT_EQ(ComboEvent_GetResult(), 0);
    EXPECT_TRUE(ComboEvent_IsOver()) << "a script waiting for the end must not wait for ever";
    EXPECT_EQ(ComboEvent_GetOverplusTime(), 0.0f);
    EXPECT_EQ(ComboEvent_GetPlayerScore(0), 0.0f);
}

}  // namespace
}  // namespace eventtest
