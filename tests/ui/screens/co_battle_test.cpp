// The co-battle screens: round ranks by the thresholds and hit ratios, points, damage
// reductions, the battle result's ranks and comparison, the flags it restores, the victory
// banner, the once-per-game intro and the marker that never finishes.
#include <algorithm>
#include <random>
#include <string>

#include "game/achievement/achievement_system.h"
#include "game/achievement_enums.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "ui/screens/ui_co_battle.h"
#include "ui/ui_fixture.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr_entries.h"

namespace {

// Drives the co-battle screens and reads what they leave in the statistics, the player log, the
// cue list, the sprite slots and the display flags. Some tests build a result object directly;
// others go through UIMgr_CreateCoBattle and count frames until the manager's list is empty. Where
// hits matter they are recorded first, then the current round is set, and the screen is created
// last, because ranks, points and reductions can be read as soon as its constructor returns. The
// statistics block and the screens' own values outlive a screen, so the fixture resets both around
// every test.
class CoBattleTest : public uitest::UiWithManagerTest {
protected:
    // Statistics are reached through free functions and not through the fixture, so a new block is
    // made here to keep hits and ranks of an earlier test out of this one.
    void SetUp() override {
        UiWithManagerTest::SetUp();
        GameStatistics_Create();
        UIScreens_ResetValues();
    }
    // The base fixture is taken down while the statistics block still exists; the block goes after
    // it, and the screens' values are reset last.
    void TearDown() override {
        UiWithManagerTest::TearDown();
        GameStatistics_Destroy();
        UIScreens_ResetValues();
    }
    // Hit counters of a round for both players.
    static void Hits(int32_t round, int32_t hits1, int32_t hits2) {
        // Hits are recorded under the current round, so the round is switched for the recording
        // and put back afterwards. A caller that needs another current round must set it after
        // this call.
        const int32_t current = GameStatistics_GetCurrentCBRound();
        GameStatistics_SetCurrentCBRound(round);
        // Code 3 counts one hit for the player in the second argument, 0 or 1; a count of n
        // therefore takes n calls.
        for (int32_t i = 0; i < hits1; ++i) GameStatistics_Record(3, 0, 0, 0);
        for (int32_t i = 0; i < hits2; ++i) GameStatistics_Record(3, 1, 0, 0);
        GameStatistics_SetCurrentCBRound(current);
    }
    // Adds up the points given to one player, read from log lines of the form "command <player> 0
    // <points> ... type 6". A player without such a line gets 0, so a sum of 0 covers both no
    // command and a command of 0 points.
    int32_t PointsOf(int32_t player) const {
        int32_t sum = 0;
        const std::string prefix = "command " + std::to_string(player) + " 0 ";
        for (const std::string& line : m_Players.log) {
            // With a start position of 0, rfind can only match at the front of the line, which
            // makes this a starts-with test.
            if (line.rfind(prefix, 0) != 0) continue;
            EXPECT_NE(line.find(" type 6"), std::string::npos) << line;
            // stoi stops at the first character that is not part of the number, so the rest of the
            // line after the points does no harm.
            sum += std::stoi(line.substr(prefix.size()));
        }
        return sum;
    }
    bool CuePlayed(int32_t cue, float volume) const {
        return std::find(m_Cues.cues.begin(), m_Cues.cues.end(), std::make_pair(cue, volume)) !=
               m_Cues.cues.end();
    }
};

// The value picks a base rank from a threshold row, and a low share of hit targets then worsens it
// by one or two steps. Lower is better: 0 is the best rank, 4 the worst earned one, and 5 means no
// rank, which is also what an absent player gets.
TEST_F(CoBattleTest, RoundRanksComeFromTheCurrentRoundsThresholdsAndTheHitRatio) {
    struct Case {
        const char* what;
        int32_t side, round, current;
        float value;
        int32_t hits1, hits2, rank1, rank2;
    };
    // Side 0 is player 1 alone, 1 is player 2 alone and 2 is both. Round 0 has two targets, so in
    // the first case 1 hit is a ratio of 0.5 and the base rank 1 stays, while 0 hits in the second
    // move it to 3. The same 200 is rank 0 in the two-player row, and there no hits give 2.
    const Case cases[] = {
        {"alone, 200 in round 0: rank 1, half the targets keep it", 0, 0, 0, 200.0f, 1, 0, 1, 5},
        {"alone, no hit: two steps down", 0, 0, 0, 200.0f, 0, 0, 3, 5},
        {"both, 200 in round 0's two-player row", 2, 0, 0, 200.0f, 2, 1, 0, 0},
        {"both, no hits", 2, 0, 0, 200.0f, 0, 0, 2, 2},
        {"the row is the current round's, the hits the argument's", 0, 0, 7, 200.0f, 2, 0, 0, 5},
        {"player 2 alone", 1, 3, 3, 219.0f, 0, 4, 5, 3},
        {"worst value, no hits: capped at 4", 2, 5, 5, 500.0f, 0, 0, 4, 4},
        {"ratio below 0.3 but not 0.1: one step", 0, 5, 5, 100.0f, 1, 0, 1, 5},
    };
    for (const Case& c : cases) {
        // Hit counters add up within a block, so each case needs a new one; otherwise the hits of
        // earlier cases would raise its ratio.
        GameStatistics_Destroy();
        GameStatistics_Create();
        m_Players.side = c.side;
        m_Players.log.clear();
        Hits(c.round, c.hits1, c.hits2);
        GameStatistics_SetCurrentCBRound(c.current);
        // The rank is stored under the round passed here even when the current round differs: the
        // fifth case reads thresholds for round 7 but stores under round 0.
        UICoBattleSubResult result(c.round, c.value, true, 0);
        EXPECT_EQ(result.GetRank(0), c.rank1) << c.what;
        EXPECT_EQ(result.GetRank(1), c.rank2) << c.what;
        EXPECT_EQ(GameStatistics_GetCBSemiRank(0, c.round), c.rank1) << c.what;
        EXPECT_EQ(GameStatistics_GetCBSemiRank(1, c.round), c.rank2) << c.what;
        for (int32_t player = 0; player < 2; ++player) {
            const int32_t rank = player == 0 ? c.rank1 : c.rank2;
            // Rank 1 is worth 10000 - 1000 = 9000 points and rank 4 still 6000, while rank 5 gives
            // nothing instead of the 5000 the formula would yield.
            EXPECT_EQ(PointsOf(player), rank < 5 ? 10000 - 1000 * rank : 0) << c.what << " player " << player;
        }
    }
}

// A value of 100 would earn a rank in a successful round, so the rank 5 for both players comes
// from the failure flag alone.
TEST_F(CoBattleTest, AFailedRoundRanksNobodyAndGivesNoPoints) {
    m_Players.side = 2;
    Hits(2, 4, 1);
    GameStatistics_SetCurrentCBRound(2);
    {
        UICoBattleSubResult result(2, 100.0f, false, 1);
        EXPECT_EQ(result.GetRank(0), 5);
        EXPECT_EQ(result.GetRank(1), 5);
        EXPECT_EQ(PointsOf(0) + PointsOf(1), 0);
        // Look 1 selects slot 529 for a successful round; failure overrides the look and uses 531.
        EXPECT_TRUE(m_Slots.Slot(531).used);
        EXPECT_FALSE(m_Slots.Slot(529).used);
        EXPECT_TRUE(CuePlayed(0xA0038, 1.2f));
        // The player with more hits takes less damage: 4 / 1 is above 3.
        EXPECT_FLOAT_EQ(m_Players.damageReduction[0], 0.5f);
        EXPECT_FLOAT_EQ(m_Players.damageReduction[1], 0.0f);
        // Flags 4 and 5 stay on under the round panel, unlike under the battle result, which
        // switches them off while it exists.
        EXPECT_NE(UIMgr_IsDispEnabled(4), 0);
        EXPECT_NE(UIMgr_IsDispEnabled(5), 0);
    }
    // Nothing was recorded: the initial no-result rank stays.
    EXPECT_EQ(GameStatistics_GetCBSemiRank(0, 2), 5);
    // The inner scope has ended, so this checks that the destructor gave back the slots the panel
    // took.
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
}

// Observes the event through an achievement that it downgrades, so a grade of 1 means raised and 3
// means not raised. Ranks of absent players must not count: player 1 alone at rank 0 leaves the
// grade at 3 although player 2 holds rank 5.
TEST_F(CoBattleTest, EventThirtyFiveMarksAFailedRoundOrARankBelowTheBest) {
    ASSERT_TRUE(ScriptMgr_Init());
    // The star factors and the target table are script globals, so they are set after the script
    // manager is up and before the first achievement system is created.
    for (const char* factor :
         {"ACHIEVEMENT_ONE_STAR_FACTOR", "ACHIEVEMENT_TWO_STAR_FACTOR", "ACHIEVEMENT_THREE_STAR_FACTOR"}) {
        SetScriptGlobalNumber(factor, 1.0);
    }
    ASSERT_TRUE(RunScriptStdString("AchievementTargetNumber = {}"));
    struct Case {
        const char* what;
        int32_t side;
        bool success;
        float value;
        int32_t hits1, hits2;
        bool raised;
    };
    // Round 0, two targets.
    const Case cases[] = {
        {"failed", 0, false, 100.0f, 2, 0, true},
        {"alone at rank 0", 0, true, 100.0f, 2, 0, false},
        {"alone at rank 1", 0, true, 200.0f, 2, 0, true},
        {"player 2 alone at rank 0", 1, true, 100.0f, 0, 2, false},
        {"player 2 alone at rank 1", 1, true, 200.0f, 0, 2, true},
        {"both at rank 0", 2, true, 100.0f, 2, 2, false},
        {"player 2 below rank 0", 2, true, 100.0f, 2, 0, true},
    };
    // With 2 hits on two targets the ratio costs no step, so 100 stays at rank 0 and 200 alone at
    // rank 1. In the last case player 2 has no hits and drops from 0 to 2, which is enough to
    // raise the event although player 1 is at rank 0.
    for (const Case& c : cases) {
        GameStatistics_Destroy();
        GameStatistics_Create();
        CreateAchievementSystem(m_Root);
        ASSERT_NE(g_AchievementSystem, nullptr);
        // A zone clear whose grade the event lowers from 3 to 1.
        OpenAchievement(game::STAGE1_ZONE6_CLEAR);
        m_Players.side = c.side;
        Hits(0, c.hits1, c.hits2);
        GameStatistics_SetCurrentCBRound(0);
        { UICoBattleSubResult result(0, c.value, c.success, 0); }
        EXPECT_EQ(g_AchievementSystem->FindAchievement(game::STAGE1_ZONE6_CLEAR)->GetGrade(),
                  c.raised ? 1 : 3)
            << c.what;
        delete g_AchievementSystem;
    }
    ScriptMgr_Release();
}

// Only the player with more hits gets a reduction, and its size grows with the ratio of the larger
// count to the smaller. A successful round or a single player gives 0 to both.
TEST_F(CoBattleTest, DamageReductionsFollowTheHitRatioOnlyWhenBothPlayAndBothHaveNoRank) {
    struct Case {
        int32_t side;
        bool success;
        int32_t hits1, hits2;
        float reduction1, reduction2;
    };
    // Worked ratios: 4/3 = 1.33 gives 0.3, 8/5 = 1.6 gives 0.35, 9/5 = 1.8 gives 0.4, 6/2 = 3
    // gives 0.45 and 7/2 = 3.5 gives 0.5. Exactly 3 is still below the top step. A zero count on
    // one side gives the top step without a division, and equal counts, including 0 and 0, give
    // none.
    const Case cases[] = {
        {2, false, 9, 5, 0.4f, 0.0f}, {2, false, 8, 5, 0.35f, 0.0f}, {2, false, 5, 9, 0.0f, 0.4f},
        {2, false, 5, 5, 0.0f, 0.0f}, {2, false, 0, 3, 0.0f, 0.5f},  {2, false, 3, 0, 0.5f, 0.0f},
        {2, false, 4, 3, 0.3f, 0.0f}, {2, false, 6, 2, 0.45f, 0.0f}, {2, false, 7, 2, 0.5f, 0.0f},
        {2, false, 0, 0, 0.0f, 0.0f}, {2, true, 9, 1, 0.0f, 0.0f},   {0, false, 9, 1, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        GameStatistics_Destroy();
        GameStatistics_Create();
        m_Players.side = c.side;
        // Starting at -1 tells a reduction that was written as 0 from one that was left untouched.
        m_Players.damageReduction[0] = m_Players.damageReduction[1] = -1.0f;
        Hits(4, c.hits1, c.hits2);
        GameStatistics_SetCurrentCBRound(4);
        UICoBattleSubResult result(4, 100.0f, c.success, 0);
        EXPECT_FLOAT_EQ(m_Players.damageReduction[0], c.reduction1)
            << c.hits1 << "/" << c.hits2 << " " << c.success;
        EXPECT_FLOAT_EQ(m_Players.damageReduction[1], c.reduction2)
            << c.hits1 << "/" << c.hits2 << " " << c.success;
    }
}

// Rounds 0 to 11 have table rows. The round argument and the current round are tested apart, since
// the first selects the hits and the second the thresholds; either one out of range leaves both
// players at 5.
TEST_F(CoBattleTest, ARoundOutsideTheTablesIsNotRankedWithAMessage) {
    struct Case {
        int32_t round, current;
        bool statistics;
    };
    for (const Case& c : {Case{12, 0, true}, Case{-1, 0, true}, Case{0, 12, true}, Case{3, -1, false}}) {
        // The block is not created again, so the case without statistics has to stay last in the
        // list. Without a block the stored rank reads as 0, not 5.
        if (!c.statistics) GameStatistics_Destroy();
        GameStatistics_SetCurrentCBRound(c.current);
        m_Players.log.clear();
        m_Players.damageReduction[0] = m_Players.damageReduction[1] = -1.0f;
        UICoBattleSubResult result(c.round, 0.0f, true, 0);
        EXPECT_EQ(result.GetRank(0), 5) << c.round << " " << c.current;
        EXPECT_EQ(result.GetRank(1), 5) << c.round << " " << c.current;
        EXPECT_EQ(PointsOf(0) + PointsOf(1), 0);
        EXPECT_EQ(m_Players.damageReduction[0], 0.0f);
        EXPECT_EQ(m_Players.damageReduction[1], 0.0f);
        for (int32_t round = 0; round < 12; ++round)
            EXPECT_EQ(GameStatistics_GetCBSemiRank(0, round), c.statistics ? 5 : 0);
    }
}

// Looks 0, 1 and 2 have a slot of their own, and 7 shows that an unknown look falls back to the
// slot of look 0.
TEST_F(CoBattleTest, TheRoundPanelShowsByLookPlaysItsMidCueOnceAndEndsAfter150Frames) {
    struct Case {
        int32_t look, slot;
    };
    for (const Case& c : {Case{0, 528}, Case{1, 529}, Case{2, 530}, Case{7, 528}}) {
        GameStatistics_SetCurrentCBRound(0);
        // The cue count further down must be exactly 1, so cues of the previous look have to go
        // first.
        m_Cues.cues.clear();
        UIMgr_CreateCoBattle(1, true, 0, c.look, 200.0f);
        EXPECT_TRUE(m_Slots.Slot(c.slot).used) << c.look;
        EXPECT_TRUE(CuePlayed(0xA0039, 1.2f));
        // Both play: both players' rows and grade sprites (rank 2 with no hits: T1 1576179).
        for (int32_t slot : {532, 533, 534, 535}) EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
        EXPECT_EQ(m_Slots.SpriteImage(788423), 1576179u);
        // The predicate is tested against the manager's list, so the frame count covers removal of
        // the panel too; 400 only bounds the wait if it never ends.
        const int32_t frames = FramesUntil([&] { return m_Mgr->GetCoBattleCount() == 0; }, 400);
        EXPECT_EQ(frames, 150) << c.look;
        EXPECT_EQ(std::count(m_Cues.cues.begin(), m_Cues.cues.end(), std::make_pair(0xA0037, 1.2f)), 1);
        EXPECT_TRUE(m_Slots.UsedSlots().empty());
    }
}

// Covers the three pure rules behind the battle result, which need no screen: points to rank, two
// ranks to one, and which player did better.
TEST_F(CoBattleTest, ResultRanksPairRanksAndTheComparisonFollowTheirRules) {
    struct Points {
        int32_t points, rank;
    };
    // Both sides of each step are listed: 15 is needed for rank 0, 11 for 1, 8 for 2, 5 for 3 and
    // 1 for 4. Zero and negative sums give 5.
    for (const Points& p :
         {Points{0, 5}, Points{-3, 5}, Points{1, 4}, Points{4, 4}, Points{5, 3}, Points{7, 3}, Points{8, 2},
          Points{10, 2}, Points{11, 1}, Points{12, 1}, Points{14, 1}, Points{15, 0}}) {
        EXPECT_EQ(UICoBattleResult::ResultRankOfPoints(p.points), p.rank) << p.points;
    }
    struct Pair {
        bool both;
        int32_t rank1, rank2, pair;
    };
    // Uneven pairs do not round one way: 1 and 2 give the worse rank 2, but 3 and 2 give the
    // better 2, and 5 and 4 the better 4. With one player, the absent one's 5 is ignored.
    for (const Pair& p : {Pair{true, 0, 0, 0}, Pair{true, 1, 1, 1}, Pair{true, 1, 2, 2}, Pair{true, 3, 2, 2},
                          Pair{true, 3, 3, 3}, Pair{true, 4, 4, 4}, Pair{true, 5, 5, 5}, Pair{true, 5, 4, 4},
                          Pair{false, 3, 5, 3}, Pair{false, 5, 1, 1}, Pair{false, 5, 5, 5}}) {
        EXPECT_EQ(UICoBattleResult::PairRank(p.both, p.rank1, p.rank2), p.pair) << p.rank1 << "+" << p.rank2;
    }
    struct Compare {
        int32_t rank1, hits1, rank2, hits2, result;
    };
    // The better rank wins whatever the hits, and hits only break a tie. The result is 0 for
    // player 1, 1 for player 2 and 2 for a draw.
    for (const Compare& c : {Compare{1, 0, 2, 50, 0}, Compare{3, 50, 2, 0, 1}, Compare{2, 10, 2, 9, 0},
                             Compare{2, 9, 2, 10, 1}, Compare{2, 9, 2, 9, 2}}) {
        EXPECT_EQ(UICoBattleResult::Compare(c.rank1, c.hits1, c.rank2, c.hits2), c.result);
    }
}

// Each round is worth 5 minus its rank, so three rounds give at most 15 points.
TEST_F(CoBattleTest, TheBattleResultSumsTheStagesRoundsAndStoresThePairRank) {
    m_Game.stage = 1;
    m_Players.side = 2;
    // Stage 1 is rounds 3 to 5. Player 1: ranks 0, 0, 0 (15 points); player 2: 1, 1, 1 (12).
    for (int32_t round = 3; round <= 5; ++round) {
        // Code 6 stores a round's rank for a player, in the order round, player, rank; for code 3
        // the second argument is the player instead.
        GameStatistics_Record(6, round, 0, 0);
        GameStatistics_Record(6, round, 1, 1);
    }
    Hits(3, 7, 4);
    Hits(4, 6, 4);
    Hits(5, 0, 4);  // player 1: 13, player 2: 12
    // For kind 2 the fourth argument is the duration in frames and the fifth the speed of the
    // scenes, as the slot speeds and the frame count below confirm.
    UIMgr_CreateCoBattle(2, false, 0, 200, 1.5f);
    EXPECT_EQ(GameStatistics_GetCBFinalEval(1), 1);  // result ranks 0 + 1
    EXPECT_EQ(m_Slots.SpriteImage(788323), 1838187u);
    EXPECT_EQ(m_Slots.SpriteImage(788311), 1444655u);  // rank image A of rank 0
    EXPECT_EQ(m_Slots.SpriteImage(788320), 1444661u);  // rank image B of rank 0
    EXPECT_EQ(m_Slots.SpriteImage(788315), 1444650u);
    EXPECT_EQ(m_Slots.SpriteImage(788312), 1444650u);
    EXPECT_EQ(m_Slots.SpriteImage(788316), 1444663u);  // 13: tens 1
    EXPECT_EQ(m_Slots.SpriteImage(788317), 1444665u);  // units 3
    EXPECT_EQ(m_Slots.SpriteImage(788318), 1444663u);
    EXPECT_EQ(m_Slots.SpriteImage(788319), 1444664u);
    EXPECT_TRUE(m_Slots.Slot(545).used);  // player 1 better
    EXPECT_FALSE(m_Slots.Slot(546).used);
    EXPECT_EQ(m_Slots.Slot(547).speed, 1.5f);
    EXPECT_EQ(m_Slots.Slot(562).speed, 1.5f);
    EXPECT_EQ(m_Slots.Slot(540).flags, 0x10000u);
    const int32_t frames = FramesUntil([&] { return m_Mgr->GetCoBattleCount() == 0; }, 400);
    EXPECT_EQ(frames, 200);
    EXPECT_TRUE(CuePlayed(0xA0035, 1.2f));
    EXPECT_TRUE(CuePlayed(0xA0036, 1.2f));
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
}

// Rank 2 in three rounds makes 3 x 3 = 9 points, result rank 2, and that is stored unchanged
// because nobody else plays. The comparison slots 543 to 546 need two players and stay empty.
TEST_F(CoBattleTest, OnePlayersResultShowsOnlyTheirRowAndPairsWithTheirOwnRank) {
    m_Players.side = 1;
    for (int32_t round = 0; round < 3; ++round) GameStatistics_Record(6, round, 1, 2);  // 9 points
    UIMgr_CreateCoBattle(2, false, 0, 10, 1.0f);
    EXPECT_EQ(GameStatistics_GetCBFinalEval(0), 2);
    EXPECT_FALSE(m_Slots.Slot(547).used);
    EXPECT_TRUE(m_Slots.Slot(555).used);
    for (int32_t slot = 543; slot <= 546; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
}

// Flags 4, 5 and 9 go off together when the result is built. They come back together when it is
// destroyed, but only if flag 4 was on and hold mode is 0.
TEST_F(CoBattleTest, GaugeFlagsReturnOnlyWhenTheyWereOnAndHoldModeIsOff) {
    struct Case {
        bool gaugeOn;
        int32_t hold;
        bool restored;
    };
    for (const Case& c : {Case{true, 0, true}, Case{true, 1, false}, Case{false, 0, false}}) {
        // A case that does not restore leaves all three off, so they are switched on again before
        // each one.
        for (int32_t flag : {4, 5, 9}) UIMgr_EnableDisp(flag);
        // Only flag 4 is switched off, yet 5 and 9 are expected to stay off afterwards as well:
        // flag 4 decides for the group.
        if (!c.gaugeOn) UIMgr_DisableDisp(4);
        m_Players.holdMode = c.hold;
        {
            UICoBattleResult result(10.0f, 1.0f);
            for (int32_t flag : {4, 5, 9}) EXPECT_EQ(UIMgr_IsDispEnabled(flag), 0) << flag;
        }
        for (int32_t flag : {4, 5, 9}) {
            EXPECT_EQ(UIMgr_IsDispEnabled(flag) != 0, c.restored)
                << flag << " " << c.gaugeOn << " " << c.hold;
        }
    }
}

// For kind 3 the duration is the last argument, not the fourth as for kind 2.
TEST_F(CoBattleTest, TheVictoryBannerSitsAt0_56AndEndsAfterItsDuration) {
    UIMgr_CreateCoBattle(3, false, 0, 0, 30.0f);
    EXPECT_TRUE(CuePlayed(0xA0003, 1.0f));
    EXPECT_EQ(m_Slots.Slot(541).position[1], 56.0f);
    EXPECT_EQ(m_Slots.Slot(541).priority, 25);
    // Finished once more than 30 frames have passed.
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetCoBattleCount() == 0; }, 100), 32);
    EXPECT_FALSE(m_Slots.Slot(541).used);
}

// The intro slows the game to 0.01, holds the players and hides the HUD, then undoes all three at
// its end. Stages 0, 1 and 3 use separate sets of four slots.
TEST_F(CoBattleTest, TheIntroPlaysOncePerGameAndGivesBackSpeedHoldModeAndHud) {
    struct Case {
        int32_t stage, firstSlot;
    };
    for (const Case& c : {Case{0, 113}, Case{1, 117}, Case{3, 121}}) {
        // Clears the mark that the intro has been shown; without this the second and third stage
        // would finish at once.
        UIScreens_ResetValues();
        m_Game.stage = c.stage;
        // A speed other than 1 shows that the intro restores the speed it found and not a fixed
        // one.
        GmMgr_SetGameSpeed(0.75f);
        m_Players.log.clear();
        UIMgr_CreateCoBattle(0, false, 0, 0, 0.0f);
        EXPECT_EQ(GmMgr_GetGameSpeed(), 0.01f);
        EXPECT_EQ(m_Players.log, (std::vector<std::string>{"hold 1"}));
        for (int32_t slot = c.firstSlot; slot < c.firstSlot + 4; ++slot)
            EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
        EXPECT_EQ(m_Slots.Slot(c.firstSlot + 1).colour[0], 0.0f);
        EXPECT_EQ(m_Slots.Slot(c.firstSlot + 1).colour[1], 255.0f);
        EXPECT_TRUE(m_Slots.Slot(626).used);
        EXPECT_EQ(UIMgr_IsDispEnabled(4), 0);  // the player HUD group is off
        // The scene may run to 299, and the intro still has to end after 180 frames.
        m_Slots.SetSceneRange(c.firstSlot, 0.0f, 299.0f);
        const int32_t frames = FramesUntil([&] { return m_Mgr->GetCoBattleCount() == 0; }, 400);
        EXPECT_EQ(frames, 180) << c.stage;
        EXPECT_EQ(GmMgr_GetGameSpeed(), 0.75f);
        EXPECT_EQ(m_Players.log, (std::vector<std::string>{"hold 1", "release -1"}));
        EXPECT_NE(UIMgr_IsDispEnabled(4), 0);
        EXPECT_TRUE(m_Slots.UsedSlots().empty());

        // Again in the same game: finished at once, nothing changed.
        GmMgr_SetGameSpeed(0.5f);
        UIMgr_CreateCoBattle(0, false, 0, 0, 0.0f);
        // Checked before and after the frame, because creation could slow the game and removal
        // could bring back the 0.75 of the first showing.
        EXPECT_EQ(GmMgr_GetGameSpeed(), 0.5f);
        Frame();
        EXPECT_EQ(m_Mgr->GetCoBattleCount(), 0u);
        EXPECT_EQ(GmMgr_GetGameSpeed(), 0.5f);
        EXPECT_EQ(m_Players.log.size(), 2u);
    }
    // The game speed is global and still 0.5 from the last case.
    GmMgr_SetGameSpeed(1.0f);
}

// Kind 4 is still listed after 600 frames, so whoever creates it relies on UIMgr_ClearAll to
// remove it.
TEST_F(CoBattleTest, TheMarkerNeverFinishesAndGoesWithTheList) {
    UIMgr_CreateCoBattle(4, false, 0, 0, 0.0f);
    Frames(600);
    EXPECT_EQ(m_Mgr->GetCoBattleCount(), 1u);
    UIMgr_ClearAll();
    EXPECT_EQ(m_Mgr->GetCoBattleCount(), 0u);
}

// Feeds arguments in and out of range and checks only the invariants: a rank from 0 to 5, and a
// reduction that is exactly one of the six table values.
TEST_F(CoBattleTest, ScriptValuesOfAnyKindGiveRanksAndReductionsFromTheirTables) {
    std::mt19937 random(108);
    std::uniform_int_distribution<int32_t> roundOf(-3, 14);
    std::uniform_int_distribution<int32_t> hitsOf(0, 12);
    std::uniform_real_distribution<float> valueOf(-100.0f, 1000.0f);
    const float reductions[] = {0.0f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f};
    for (int32_t i = 0; i < 300; ++i) {
        // Gives sides -1 to 2, so a value that names no player or pair is included.
        m_Players.side = static_cast<int32_t>(random() % 4) - 1;
        const int32_t round = roundOf(random);
        // Recording is clamped to the valid rounds, while the result gets the raw round from -3 to
        // 14. The block is kept for all 300 passes, so hits pile up well beyond 12 per round.
        Hits(std::clamp(round, 0, 11), hitsOf(random), hitsOf(random));
        GameStatistics_SetCurrentCBRound(roundOf(random));
        UICoBattleSubResult result(round, valueOf(random), random() % 2 == 0,
                                   static_cast<int32_t>(random() % 5));
        for (int32_t player = 0; player < 2; ++player) {
            EXPECT_GE(result.GetRank(player), 0);
            EXPECT_LE(result.GetRank(player), 5);
            EXPECT_NE(
                std::find(std::begin(reductions), std::end(reductions), m_Players.damageReduction[player]),
                std::end(reductions))
                << m_Players.damageReduction[player];
        }
    }
}

}  // namespace
