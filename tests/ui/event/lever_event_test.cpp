/*
 * Drives a lever event through its script functions and checks its states, grades, slots, cues and
 * lamps. A test shows the event, places the mark by writing the block's distance, sets a pull in
 * the host and runs frames, each made of Main(), Draw() and a slot advance. The event goes from
 * state 0 (idle) to 1 (blink), 2 (moving), 4 (ending) and back to 0. The script functions act on
 * the global event while the helpers use the fixture's pointer, so both must name the same object.
 * A last test runs the lever and combo events on damaged tuning scripts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "event_fixture.h"
#include "scenegfx/math/ka_random.h"
#include "support/framework/print_capture.h"
#include "support/ui2d/seeded_mutator.h"
#include "ui/event/combo_event.h"
#include "ui/event/lever_event.h"
#include "ui/event/lever_event_block.h"
#include "ui/event/lever_event_pattern.h"

namespace eventtest {
namespace {

// The cue follows the grade: 0 and 1 expect kCueGood, 2 to 4 kCueFair and 5 kCueMiss.
constexpr int32_t kCueMiss = 0xA0061;
constexpr int32_t kCueGood = 0xA005F;
constexpr int32_t kCueFair = 0xA005E;
constexpr float kCentre = 880.0f;  // pattern A reaches the target centre after 880 pixels

class LeverEventTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        m_Event = CreateLeverEvent(m_Root);
    }
    void Frame() {
        m_Event->Main();
        m_Event->Draw();
        m_Slots.Advance();
    }
    // Shows pattern A (type 1) and runs the blink out; the mark stands at the path's start.
    void StartMoving() {
        LeverEvent_Show(0, 3, -1, 1);
        // The blink takes 24 frames, so the cap of 100 is reached only by an event that is stuck,
        // and the check below then fails instead of the loop hanging. A failed ASSERT returns from
        // this helper alone; the calling test goes on.
        for (int32_t i = 0; i < 100 && m_Event->GetState() == 1; ++i) Frame();
        ASSERT_EQ(m_Event->GetState(), 2);
    }
    LeverEvent::Block& Block() { return *m_Event->GetBlock(); }
    int32_t Lower() { return Block().GetPattern()->IsLowerSide(); }
    // Pulls the lever towards the path's target (or away from it) in the next frame.
    void Pull(bool towardsTarget = true) {
        // Lever 2 is right for a path on the lower side and lever 1 for any other path. Pulling
        // away from the target swaps them, so a lower path with towardsTarget false gives lever 1.
        const int32_t lever = (Lower() != 0) == towardsTarget ? 2 : 1;
        m_Host.leverPressed = {{0, lever}};
        Frame();
        // The pull has to last exactly one frame, or later frames of the same test would see it
        // again.
        m_Host.leverPressed.clear();
    }
    // Counts from the frame after the caller's last one, so the frame run by Pull() is not
    // included. A result of 1000 means the event did not end.
    int32_t FramesUntilIdle() {
        int32_t frames = 0;
        while (m_Event->GetState() != 0 && frames < 1000) {
            Frame();
            ++frames;
        }
        return frames;
    }

    LeverEvent* m_Event = nullptr;
};

TEST_F(LeverEventTest, BlinkPositionsSplitBetweenTheEdgesThenThePathStart) {
    LeverEvent_Show(0, 3, -1, 1);
    LeverEvent::Block& block = Block();
    // Count 5: two points on the left edge and three on the right, 368 pixels apart.
    std::multiset<std::pair<float, float>> points;
    // The positions are shuffled on each show, so they are compared as a sorted collection. A
    // multiset also keeps a repeated point, which a set would swallow.
    for (const auto& p : block.blinkPositions) points.insert({p.x, p.y});
    const std::multiset<std::pair<float, float>> expected = {
        {80, 80}, {80, 448}, {1840, 80}, {1840, 448}, {1840, 816}};
    EXPECT_EQ(points, expected);
    std::vector<std::pair<float, float>> shown;
    int32_t frames = 0;
    while (m_Event->GetState() == 1 && frames < 100) {
        // The position is read before each frame, so the first point is recorded before anything
        // has run. Only changes are recorded, which turns the 24 frames into six entries.
        if (shown.empty() || shown.back() != std::make_pair(block.blinkPosition.x, block.blinkPosition.y))
            shown.emplace_back(block.blinkPosition.x, block.blinkPosition.y);
        Frame();
        ++frames;
    }
    // One interval (4 frames) at each of the five edge points and one at the path's start.
    EXPECT_EQ(frames, 24);
    ASSERT_EQ(shown.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(shown[i], std::make_pair(block.blinkPositions[i].x, block.blinkPositions[i].y));
    const LeverEvent::Point start = block.GetPattern()->GetPoint(0);
    EXPECT_EQ(shown[5], std::make_pair(start.x, start.y));
    EXPECT_EQ(m_Event->GetState(), 2);
}

TEST_F(LeverEventTest, BlinkOrderIsShuffled) {
    std::set<std::vector<float>> orders;
    for (int32_t i = 0; i < 6; ++i) {
        LeverEvent_Show(0, 3, -1, 1);
        std::vector<float> order;
        // Folds a point into one number that differs for the five points, for example (1840, 448)
        // into 18400448. Float still holds these values exactly.
        for (const auto& p : Block().blinkPositions) order.push_back(p.x * 10000.0f + p.y);
        orders.insert(order);
    }
    // Six shows must give at least two orders. Requiring six different ones would fail now and
    // then by chance.
    EXPECT_GT(orders.size(), 1u);
}

TEST_F(LeverEventTest, HitRunsTheStatesAndEndsAfterThirtyFrames) {
    EXPECT_EQ(m_Event->GetState(), 0);
    EXPECT_FALSE(LeverEvent_IsOver());
    StartMoving();
    // This answer is already true in state 2, before any pull, and turns false when the event has
    // ended.
    EXPECT_TRUE(LeverEvent_IsPlayingSuccessAnimation());
    // Writing the distance puts the mark on the centre at once, so the test need not run the 880
    // pixels of path.
    Block().distance = kCentre;
    Pull();
    EXPECT_EQ(m_Event->GetState(), 4);
    EXPECT_EQ(LeverEvent_GetScore(), 0);
    EXPECT_TRUE(LeverEvent_IsPressed());
    EXPECT_EQ(m_Event->GetCoolDown(), 5.0f);
    // The result slot is 454 for an upper path and 455 for a lower one. The mark (449) and the
    // first tail slot (369) are released by the hit.
    EXPECT_TRUE(m_Slots.Slot(454 + Lower()).used);
    EXPECT_FALSE(m_Slots.Slot(449).used);
    EXPECT_FALSE(m_Slots.Slot(369).used);
    EXPECT_EQ(m_Cues.Ids().back(), kCueGood);
    EXPECT_EQ(m_Host.lamps.back(), 25);
    EXPECT_EQ(FramesUntilIdle(), 30);
    EXPECT_TRUE(LeverEvent_IsOver());
    EXPECT_FALSE(LeverEvent_IsPlayingSuccessAnimation());
    EXPECT_FALSE(m_Slots.Slot(454 + Lower()).used);
}

TEST_F(LeverEventTest, GradesBySquareAndTheWrongLeverMisses) {
    struct Case {
        float offset;
        bool towards;
        int32_t grade;
        int32_t resultSlot;  // upper-path slot, -1 none
        int32_t cue;
    };
    // Offsets are pixels past the centre, one inside each square: 0, 30, 90, 130 and 170 give
    // grades 0 to 4. The last row pulls the wrong way at the exact centre, so its grade 5 comes
    // from the lever and not from the position.
    const Case kCases[] = {
        {0, true, 0, 454, kCueGood},   {30, true, 1, 454, kCueGood},  {90, true, 2, 452, kCueFair},
        {130, true, 3, 452, kCueFair}, {170, true, 4, 452, kCueFair}, {0, false, 5, -1, kCueMiss},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " towards " << c.towards);
        StartMoving();
        Block().distance = kCentre + c.offset;
        // StartMoving() runs frames of its own, so the list is emptied here to count only what the
        // pull raises.
        m_Host.achievements.clear();
        Pull(c.towards);
        EXPECT_EQ(m_Event->GetState(), 4);
        EXPECT_EQ(LeverEvent_GetScore(), c.grade);
        EXPECT_EQ(m_Cues.Ids().back(), c.cue);
        if (c.resultSlot >= 0) {
            EXPECT_TRUE(m_Slots.Slot(c.resultSlot + Lower()).used);
        }
        // Every grade but S raises the achievement event.
        EXPECT_EQ(m_Host.achievements.size(), c.grade != 0 ? 1u : 0u);
        if (!m_Host.achievements.empty()) {
            EXPECT_EQ(m_Host.achievements[0], std::make_pair(36, 0));
        }
        // A miss by pull ends after the success-animation frames, a hit after 30.
        EXPECT_EQ(FramesUntilIdle(), c.grade == 5 ? 45 : 30);
    }
}

TEST_F(LeverEventTest, PullOutsideTheCentralZoneIsIgnoredWithoutCoolDown) {
    StartMoving();
    Block().distance = 300.0f;  // 580 pixels from the centre
    Pull();
    EXPECT_EQ(m_Event->GetState(), 2);
    EXPECT_FALSE(LeverEvent_IsPressed());
    // Grade 5 is also the score before anything is judged, so the state and the pressed flag are
    // what show that this pull was ignored.
    EXPECT_EQ(LeverEvent_GetScore(), 5);
    EXPECT_EQ(m_Event->GetCoolDown(), 0.0f);
    EXPECT_TRUE(m_Host.lamps.empty() || m_Host.lamps.back() != 25);
}

TEST_F(LeverEventTest, TheLeverIsReadFromPlayerOneOnlyWhilePlaying) {
    for (const int32_t state : {3, 2}) {
        m_Players.state[0] = state;
        StartMoving();
        m_Host.askedPlayers.clear();
        Block().distance = kCentre;
        Frame();
        // Comparing the whole set also proves that the other player was not asked. State 3 makes
        // player 0 the one who is read, and state 2 hands the lever to player 1.
        EXPECT_EQ(m_Host.askedPlayers, (std::set<int32_t>{state == 3 ? 0 : 1}));
    }
}

TEST_F(LeverEventTest, MarkLeavingTheLastSquareIsAMissThatEndsAfterTheSuccessFrames) {
    StartMoving();
    // This is still inside the last square, so the first frame leaves the event in state 2 and the
    // second one ends it.
    Block().distance = kCentre + 175.0f;
    Frame();
    EXPECT_EQ(m_Event->GetState(), 2);
    Frame();  // 185 pixels past the centre: outside the D square on the last segment
    EXPECT_EQ(m_Event->GetState(), 4);
    EXPECT_EQ(LeverEvent_GetScore(), 5);
    EXPECT_EQ(m_Cues.cues.back(), std::make_pair(kCueMiss, 0.75f));
    const auto& mark = m_Slots.Slot(449);
    // The miss animation starts at 30, right after the intro part of the same slot, which ends at
    // 29.
    EXPECT_EQ(mark.start, 30.0f);
    EXPECT_EQ(mark.end, 89.0f);
    EXPECT_EQ(mark.speed, 2.0f);
    EXPECT_EQ(m_Slots.Slot(369).end, 100.0f);
    EXPECT_EQ(m_Slots.Slot(369).speed, 3.0f);
    // The mark goes on moving through the ending.
    const float before = Block().distance;
    EXPECT_EQ(FramesUntilIdle(), 45);
    // More than 400 pixels in 45 frames means the mark keeps nearly 9 pixels a frame or more while
    // the event ends.
    EXPECT_GT(Block().distance, before + 400.0f);
    EXPECT_TRUE(LeverEvent_IsOver());
}

TEST_F(LeverEventTest, AutoPlayTypesChooseTheGrade) {
    struct Case {
        int32_t first;
        int32_t second;
        int32_t grade;  // -1: the weighted draw
    };
    // A 2 in either entry forces grade 0, even beside a 1. Without a 2, a single 1 in either entry
    // is enough for the weighted draw.
    const Case kCases[] = {{2, 0, 0}, {0, 2, 0}, {1, 2, 0}, {3, 1, -1}, {0, 1, -1}, {1, 0, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        m_Game.autoPlay[0] = c.first;
        m_Game.autoPlay[1] = c.second;
        StartMoving();
        Block().distance = 700.0f;  // outside every square, inside the central zone
        Frame();
        EXPECT_EQ(m_Event->GetState(), 4);
        EXPECT_FALSE(LeverEvent_IsPressed());
        int32_t expected = c.grade;
        if (expected < 0) {
            // The same draw from the same seed: 15, 15, 20, 20, 15, 15 percent for grades 0 to 5.
            KaMathSetIntSeed(0, 0);
            const int32_t draw = KaMathRandInt(100);
            const int32_t kUpTo[6] = {15, 30, 50, 70, 85, 100};
            // The bounds are running totals, and upper_bound finds the first one greater than the
            // draw. A draw of 14 gives grade 0, 15 already gives grade 1, and 99 gives grade 5.
            expected = static_cast<int32_t>(std::upper_bound(kUpTo, kUpTo + 6, draw) - kUpTo);
        }
        EXPECT_EQ(LeverEvent_GetScore(), expected);
    }
}

TEST_F(LeverEventTest, WeightedAutoPlayDrawCoversEveryGrade) {
    m_Game.autoPlay[0] = 1;
    int32_t counts[6] = {};
    for (int32_t seed = 0; seed < 120; ++seed) {
        StartMoving();
        // The ticks change after the blink and just before the frame that grades, so that the
        // rounds do not all repeat one draw. The rarest grades weigh 15 percent, about 18 of the
        // 120 rounds.
        SetElapsedTicks(seed * 7919);
        Block().distance = 700.0f;
        Frame();
        ++counts[LeverEvent_GetScore()];
    }
    for (int32_t grade = 0; grade < 6; ++grade) EXPECT_GT(counts[grade], 0) << grade;
}

TEST_F(LeverEventTest, TailFramesScalesAndPositions) {
    StartMoving();
    for (int32_t i = 0; i < 10; ++i) {
        const auto& primary = m_Slots.Slot(369 + i);
        ASSERT_TRUE(primary.used) << i;
        // With ten marks the step is 10, so the mark nearest the head stands at 100 - 10 * 10 *
        // 0.5 = 50 and the last one (i = 9) at 95.
        EXPECT_EQ(primary.frame, 100.0f - static_cast<float>(10 - i) * 10.0f * 0.5f) << i;
        EXPECT_TRUE(primary.paused);
        EXPECT_EQ(primary.scale[0], 0.75f);
        const auto& secondary = m_Slots.Slot(419 + i);
        ASSERT_TRUE(secondary.used) << i;
        EXPECT_EQ(secondary.scale[0], 0.5f);
    }
    EXPECT_EQ(m_Slots.Slot(419).frame, 10.0f);
    EXPECT_EQ(m_Slots.Slot(428).frame, 70.0f);
    EXPECT_FALSE(m_Slots.Slot(379).used);
    Block().distance = 500.0f;
    m_Event->Draw();
    for (int32_t i = 0; i < 10; ++i) {
        // Each mark trails the one before it by 6 pixels, and the first is 2 behind the head: 498
        // for i = 0 and 444 for i = 9. Both tails share these positions, shifted by one pixel from
        // the path.
        const LeverEvent::Point p = Block().GetPathPosition(500.0f - static_cast<float>(i) * 6.0f - 2.0f);
        EXPECT_FLOAT_EQ(m_Slots.Slot(369 + i).position[0], p.x + 1.0f);
        EXPECT_FLOAT_EQ(m_Slots.Slot(369 + i).position[1], p.y - 1.0f);
        EXPECT_FLOAT_EQ(m_Slots.Slot(419 + i).position[0], p.x + 1.0f);
    }
    const LeverEvent::Point head = Block().GetPathPosition(500.0f);
    EXPECT_FLOAT_EQ(m_Slots.Slot(449).position[0], head.x);
}

// More than 50 tail marks would run into the secondary tail: the count stops at 50.
TEST_F(LeverEventTest, TailCountAboveFiftyStopsAtFifty) {
    // The event already exists at this point, so the new count takes effect because showing it
    // reads the script again. The added line comes last and therefore overrides an earlier value
    // in Lua.
    m_Dir.Write("fs/script/event.lua", DefaultTuning() + "LEVER_GAME_MARK_TAIL_MAX_COUNT = 60\n");
    StartMoving();
    EXPECT_TRUE(m_Slots.Slot(418).used);
    // Slot 418 is the fiftieth mark, the last before the secondary tail at 419. The step of 2 is
    // 100 / 50, so the frames are spread over the reduced count and not over 60.
    EXPECT_EQ(m_Slots.Slot(418).frame, 100.0f - 2.0f * 0.5f);
    // The secondary slots keep their own frames.
    EXPECT_EQ(m_Slots.Slot(419).frame, 10.0f);
    EXPECT_EQ(m_Slots.Slot(445).frame, 99.0f);
    EXPECT_FALSE(m_Slots.Slot(446).used);
}

TEST_F(LeverEventTest, TargetsAppearOnlyWhileTheirChannelIsReady) {
    m_Host.channelReady = false;
    LeverEvent_Show(0, 3, -1, 1);
    // A target whose channel is not ready is not given up: the next frame with a ready channel
    // still creates it.
    Frame();
    for (int32_t slot = 365; slot <= 368; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    m_Host.channelReady = true;
    Frame();
    for (int32_t slot = 365; slot <= 368; ++slot) {
        EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
        EXPECT_EQ(m_Slots.Slot(slot).flags, 0x10000u);
        EXPECT_EQ(m_Slots.Slot(slot).start, 30.0f);
        EXPECT_EQ(m_Slots.Slot(slot).end, slot < 367 ? 90.0f : 46.0f);
    }
}

TEST_F(LeverEventTest, HideStopsTheEventInAnyState) {
    for (const int32_t state : {1, 2, 4}) {
        SCOPED_TRACE(state);
        if (state == 1) {
            LeverEvent_Show(0, 3, -1, 1);
        } else {
            StartMoving();
            if (state == 4) {
                Block().distance = kCentre;
                Pull();
            }
        }
        ASSERT_EQ(m_Event->GetState(), state);
        LeverEvent_Hide();
        EXPECT_EQ(m_Event->GetState(), 0);
        EXPECT_EQ(m_Event->IsActive(), 0);
        // Hiding is not an ending: after a normal end this answers true, after a hide false, and
        // the score returns to 5.
        EXPECT_FALSE(LeverEvent_IsOver());
        EXPECT_FALSE(LeverEvent_IsPressed());
        EXPECT_EQ(LeverEvent_GetScore(), 5);
        // Slot 364 stays allocated and is merely hidden, while 365 to 455 are released.
        EXPECT_TRUE(m_Slots.Slot(364).hidden);
        for (int32_t slot = 365; slot <= 455; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
        Frame();
        EXPECT_EQ(m_Event->GetState(), 0);
    }
}

TEST_F(LeverEventTest, StartCreatesTheMarkAndLightsTheCabinet) {
    LeverEvent_Show(0, 3, -1, 1);
    EXPECT_EQ(m_Event->GetState(), 1);
    EXPECT_FALSE(m_Slots.Slot(364).hidden);
    EXPECT_TRUE(m_Slots.Slot(449).used);
    EXPECT_EQ(m_Slots.Slot(449).end, 29.0f);
    EXPECT_EQ(m_Cues.Ids().back(), 0xA0060);
    EXPECT_EQ(m_Host.lamps.back(), 24);
}

TEST_F(LeverEventTest, PatternNumberPicksTheTypeAndOthersDrawOne) {
    LeverEvent_Show(0, 3, -1, 3);
    EXPECT_EQ(Block().GetPattern()->GetPointCount(), 4);  // B2
    LeverEvent_Show(0, 3, -1, 4, 2);
    EXPECT_EQ(Block().GetPattern()->GetPointCount(), 7);  // C1 with the override's two moves
    for (const int32_t outside : {0, 10, -5}) {
        LeverEvent_Show(0, 3, -1, outside);
        EXPECT_NE(Block().GetPattern(), nullptr) << outside;
    }
}

TEST_F(LeverEventTest, PauseStopsTheEvent) {
    LeverEvent_Show(0, 3, -1, 1);
    SetPauseLevel(1);
    // 40 frames are more than the 24 of the whole blink, so an event that ignored the pause would
    // have left state 1.
    for (int32_t i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(m_Event->GetState(), 1);
    EXPECT_EQ(Block().blinkIndex, 0);
}

TEST(LeverEventNoEventTest, ScriptFunctionsAnswerZeroAndTheWaitedOnQuestionTrue) {
    // This test uses no fixture, so nothing creates an event here. It also relies on earlier tests
    // having cleared the global pointer with their event.
    ASSERT_EQ(g_LeverEvent, nullptr);
    LeverEvent_Show(0);
    LeverEvent_Hide();
    EXPECT_TRUE(LeverEvent_IsOver()) << "a script waiting for the end must not wait for ever";
    EXPECT_FALSE(LeverEvent_IsPlayingSuccessAnimation());
    EXPECT_FALSE(LeverEvent_IsPressed());
    // Without an event the score is 0, whereas a live event that has not been judged gives 5.
    EXPECT_EQ(LeverEvent_GetScore(), 0);
}

TEST_F(LeverEventTest, CreatingAgainReplacesTheLiveEvent) {
    LeverEvent* second = CreateLeverEvent(m_Root);
    EXPECT_EQ(g_LeverEvent, second);
    // The helpers work through m_Event, so it has to follow the replacement before StartMoving()
    // is called.
    m_Event = second;
    StartMoving();
    EXPECT_EQ(g_LeverEvent->GetState(), 2);
}

}  // namespace
}  // namespace eventtest

namespace eventtest {
namespace {

// Damaged and cut copies of the event script: a script that does not run is reported, and
// whatever values the damaged script leaves (garbage, huge, negative, missing) the events run a
// bounded number of frames without crashing and keep their results in range.
TEST_F(EventTest, DamagedEventScriptIsReportedAndTheEventsSurviveIt) {
    const std::string valid = DefaultTuning();
    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced
    // from its number.
    testsupport::SeededMutator mutator(107);
    LeverEvent* lever = CreateLeverEvent(m_Root);
    ComboEvent* combo = ComboEvent_Create(m_Root);
    int32_t reported = 0;
    for (int32_t round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const std::string damaged = mutator.Damage(valid, 6, 0, round % 3 == 0);
        m_Dir.Write("fs/script/event.lua", damaged);
        testsupport::PrintCapture capture;
        // The arguments vary with the round as well: the pattern number runs from -1 to 9, beyond
        // the valid ones at the low end, and every fifth round passes 200 as the override.
        LeverEvent_Show(0, 3, round % 7, round % 11 - 1, round % 5 == 0 ? 200 : -1);
        // The text is read before the combo event is shown, so a round counts once at most and
        // only for the lever event's show.
        if (capture.Text().find("did not run") != std::string::npos) ++reported;
        m_Host.leverPressed = {{0, 1 + round % 2}};
        ComboEvent_Show(0.2f, 0.2f, 10.0f, 3.0f, 0.5f, 0.5f);
        for (int32_t frame = 0; frame < 120; ++frame) {
            lever->Main();
            lever->Draw();
            combo->Main();
            m_Slots.Advance();
        }
        EXPECT_GE(LeverEvent_GetScore(), 0);
        EXPECT_LE(LeverEvent_GetScore(), 5);
        const int32_t result = ComboEvent_GetResult();
        EXPECT_TRUE(result >= -1 && result <= 4) << result;
        // Only the lever event is hidden, so the next round's ComboEvent_Show() may meet a combo
        // event that is still running.
        LeverEvent_Hide();
    }
    // Syntax damage in most rounds; the Lua reader refused those scripts.
    EXPECT_GT(reported, 10);
}

}  // namespace
}  // namespace eventtest
