/*
 * Checks the arithmetic and lookup rules behind the game manager, mostly by calling free functions
 * with plain numbers and comparing exact results. Many rows sit right beside a limit, so a shifted
 * bound or another rounding fails there. Some checks depend on state: the clamped stage number
 * reads the current game manager, the skip-loop counter remembers its calls, and each one-player
 * ranking insert works on the rows the insert before it left.
 */
#include "game/game_mgr_rules.h"

#include <gtest/gtest.h>

#include "cabinet/sysdata/rank_data.h"
#include "support/game/fake_managers.h"

namespace {

TEST(GameMgrContinueCountdown, FullValueShownValueTicksAndVoices) {
    EXPECT_EQ(GmMgr_FullContinueCountdown(0), 1680.0f);
    EXPECT_EQ(GmMgr_FullContinueCountdown(1), 2880.0f);
    EXPECT_EQ(GmMgr_FullContinueCountdown(2), 4080.0f);
    // 7 has no length of its own and gets that of 0.
    EXPECT_EQ(GmMgr_FullContinueCountdown(7), 1680.0f);

    struct Shown {
        float countdown, shown;
    };
    // Above 960 the shown value is the countdown less 480, and from there down it is half. Both
    // rules give 480 at 960, so the display does not jump.
    for (const Shown& c : {Shown{1680, 1200}, Shown{961, 481}, Shown{960, 480}, Shown{100, 50}, Shown{0, 0}}) {
        EXPECT_EQ(GmMgr_ContinueShownValue(c.countdown), c.shown) << c.countdown;
    }

    struct Tick {
        float mark, countdown;
        bool due;
    };
    // The gap needed since the mark grows late in the countdown: from 1800 a gap of 120 is due and
    // 119 is not, but from 1000 it takes 240, so 960 to 840 is too little.
    const Tick ticks[] = {
        {1800, 1680, true}, {1800, 1681, false}, {960, 841, false}, {960, 840, false},
        {1080, 840, true},  {1000, 761, false},  {1000, 760, true},
    };
    for (const Tick& c : ticks) EXPECT_EQ(GmMgr_IsContinueTickDue(c.mark, c.countdown), c.due) << c.mark << " " << c.countdown;

    // The cue is 80 plus the whole 120s in the value: 1319 holds ten and gives 90, 119 holds none
    // and gives 80. Eleven or more, or a negative step, gives -1 for no voice.
    EXPECT_EQ(GmMgr_ContinueVoiceCue(1200), 90);
    EXPECT_EQ(GmMgr_ContinueVoiceCue(1319), 90);
    EXPECT_EQ(GmMgr_ContinueVoiceCue(1320), -1);
    EXPECT_EQ(GmMgr_ContinueVoiceCue(119), 80);
    EXPECT_EQ(GmMgr_ContinueVoiceCue(-130), -1);
}

TEST(GameMgrContinueCountdown, TriggerSnapWaitsForTheFirst360Frames) {
    struct Case {
        float countdown, snapped;
    };
    // 1680 - 360 = 1320 is the last value left alone. Below it the countdown drops to the next
    // multiple of 120: 1319 to 1200, 1199.5 to 1080.
    const Case cases[] = {{1680, 1680}, {1321, 1321}, {1320, 1320}, {1319, 1200}, {1199.5f, 1080}, {50, 0}};
    for (const Case& c : cases) EXPECT_EQ(GmMgr_SnapContinueCountdown(c.countdown, 1680), c.snapped) << c.countdown;
}

TEST(GameMgrRules, BossBonusFloorAndRounding) {
    struct Case {
        int32_t base, unit, adjust, continues, bonus;
    };
    // Each continue costs one unit, down to a quarter of the base, and the result is cut to tens:
    // 1000 - 3 x 300 = 100 is lifted to 250, and 999 / 4 = 249 becomes 240.
    const Case cases[] = {
        {1000, 300, 0, 3, 250}, {1000, 300, 0, 0, 1000}, {1000, 300, 5, 1, 700},
        {1005, 0, 4, 0, 1000},  {999, 100, 0, 9, 240},   {0, 100, 0, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GmMgr_BossDefeatBonus(c.base, c.unit, c.adjust, c.continues), c.bonus) << c.base << " " << c.continues;
    }
}

TEST(GameMgrRules, StageTypeMatchesAndClampedStage) {
    const int32_t type1[] = {5, 6, 6, 4};
    const int32_t type2[] = {3, 3, 3, 2};
    for (int32_t stage = 0; stage < 4; ++stage) {
        for (int32_t type = 0; type < 8; ++type) {
            EXPECT_EQ(GmMgr_MatchStageType1(stage, type), type == type1[stage]) << stage << " " << type;
            EXPECT_EQ(GmMgr_MatchStageType2(stage, type), type == type2[stage]) << stage << " " << type;
        }
    }
    // 5 and 2 are the types of the nearest valid stages, so limiting the stage instead of refusing
    // it would match here.
    EXPECT_FALSE(GmMgr_MatchStageType1(-1, 5));
    EXPECT_FALSE(GmMgr_MatchStageType2(4, 2));

    EXPECT_EQ(GmMgr_GetStageNoClamped(), 0);  // no manager: -1 limited to 0
    testsupport::FakeGameMgr game;
    game.stage = 9;
    EXPECT_EQ(GmMgr_GetStageNoClamped(), 4);
    game.stage = 2;
    EXPECT_EQ(GmMgr_GetStageNoClamped(), 2);
}

TEST(GameMgrRules, SceneInitLine) {
    // Scenes before the third argument are skipped. The stage prints one higher than its index, or
    // as "?" outside 0 to 3.
    EXPECT_EQ(GmMgr_SceneInitLine(1, 3, 4), "Stage2 - Scene3 SKIPPED\n");
    EXPECT_EQ(GmMgr_SceneInitLine(1, 4, 4), "Stage2 - Scene4 START\n");
    EXPECT_EQ(GmMgr_SceneInitLine(-1, 0, 0), "Stage? - Scene0 START\n");
    EXPECT_EQ(GmMgr_SceneInitLine(4, 1, 0), "Stage? - Scene1 START\n");
    EXPECT_EQ(GmMgr_SceneInitLine(3, 1, 0), "Stage4 - Scene1 START\n");
}

TEST(GameMgrRules, SkipLoopCountdownRestartsPerId) {
    GmMgrSkipLoopCounter counter;
    const bool expected[] = {false, false, true, false, false, true};
    for (bool e : expected) EXPECT_EQ(counter.Check(7, 3), e);
    EXPECT_FALSE(counter.Check(8, 2));  // a new id starts over
    EXPECT_TRUE(counter.Check(8, 2));
    GmMgrSkipLoopCounter zero;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(zero.Check(1, 0));
}

TEST(GameMgrRanking, PercentageAndPlaceRule) {
    // 700 / 9 = 77.7 is cut to 77, and a total of zero or less answers 0 instead of dividing.
    EXPECT_EQ(GmMgr_AchievementPercentage(7, 9), 77);
    EXPECT_EQ(GmMgr_AchievementPercentage(5, 0), 0);
    EXPECT_EQ(GmMgr_AchievementPercentage(0, -3), 0);
    EXPECT_EQ(GmMgr_AchievementPercentage(30000000, 30000000), 100);  // no 32-bit overflow

    // The score decides first; the percentage counts only on equal scores, where an equal one is
    // enough.
    EXPECT_TRUE(GmMgr_EarnsRankingPlace(101, 0, 100, 90));
    EXPECT_TRUE(GmMgr_EarnsRankingPlace(100, 90, 100, 90));
    EXPECT_FALSE(GmMgr_EarnsRankingPlace(100, 89, 100, 90));
    EXPECT_FALSE(GmMgr_EarnsRankingPlace(99, 100, 100, 0));
}

// The letter fills the name, so a row can be recognised after it has moved.
RankEntry OneRow(int32_t score, int32_t percentage, int32_t letter) {
    return RankEntry{score, {letter, letter, letter, 0}, 3, percentage};
}

TEST(GameMgrRanking, OnePlayerInsertTiesAheadAndFallsOut) {
    RankEntry rows[kRankEntryCount];
    for (int32_t i = 0; i < kRankEntryCount; ++i) rows[i] = OneRow(1000 - i * 100, 50, i);
    // Equal score and percentage to row 3: placed before it.
    EXPECT_EQ(GmMgr_InsertRankingOne(rows, OneRow(700, 50, 20)), 3);
    EXPECT_EQ(rows[3].name[0], 20);
    EXPECT_EQ(rows[4].name[0], 3);
    EXPECT_EQ(rows[9].score, 200);  // the old last row is gone

    // Equal score, higher percentage: ahead; lower: behind.
    EXPECT_EQ(GmMgr_InsertRankingOne(rows, OneRow(500, 60, 21)), 6);
    // The 500s now stand at 6 (60%) and 7 (50%), so 40% goes in at 8.
    EXPECT_EQ(GmMgr_InsertRankingOne(rows, OneRow(500, 40, 22)), 8);
    // Too small for the table.
    EXPECT_EQ(GmMgr_InsertRankingOne(rows, OneRow(1, 0, 23)), -1);
    for (int32_t i = 1; i < kRankEntryCount; ++i) EXPECT_GE(rows[i - 1].score, rows[i].score);
}

TEST(GameMgrRanking, TwoPlayerPlaceMatchesAllFields) {
    RankEntryBoth rows[kRankEntryCount] = {};
    for (int32_t i = 0; i < kRankEntryCount; ++i) rows[i] = RankEntryBoth{500, {1, 1, 1, 0}, {2, 2, 2, 0}, 1, 1, 10};
    // Same score and percentage as every row but other grades: first place, found by its grades.
    const RankEntryBoth entry{500, {1, 1, 1, 0}, {2, 2, 2, 0}, 4, 5, 10};
    EXPECT_EQ(GmMgr_InsertRankingBoth(rows, entry), 0);
    EXPECT_EQ(rows[0].grade_2P, 5);
    EXPECT_EQ(rows[1].grade_2P, 1);
}

}  // namespace
