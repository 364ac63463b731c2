/*
 * Exercises the play statistics: events recorded by kind end up in counters per player, counts per
 * round or stored values, and the getters derive group sums and stars from these. Some events
 * depend on the current round, which has to be set before they are recorded. The fixture creates
 * the block before a test and destroys it afterwards, so its tests start from the initial values.
 * The tests without the fixture cover the answers given when there is no block, and the friendship
 * rating, which needs none.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/game_statistics.h"
#include "player/player_mgr_services.h"

namespace {

// Takes the place of the player manager's queries and keeps the number of damage reduction calls
// and the arguments of the last one. The start value -9 matches no expected argument, so a call
// that never came shows up.
class FakePlayers : public PlayerMgrQueries {
public:
    int32_t IsPlaying(int32_t, int32_t) override { return 0; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return -1; }
    void SetDamageReduction(int32_t player, float value) override {
        ++m_Calls;
        m_Player = player;
        // The cast drops the fraction, so 0.5 would be kept as 0.
        m_Value = static_cast<int32_t>(value);
    }
    int32_t m_Calls = 0, m_Player = -9, m_Value = -9;
};

class GameStatisticsTest : public testing::Test {
protected:
    void SetUp() override { GameStatistics_Create(); }
    void TearDown() override { GameStatistics_Destroy(); }
};

}  // namespace

TEST(GameStatisticsAbsent, NeutralAnswersWithoutBlock) {
    EXPECT_EQ(GameStatistics_Record(0, 0, 0, 0), 0);
    EXPECT_EQ(GameStatistics_GetCurrentCBRound(), -1);
    EXPECT_EQ(GameStatistics_GetCBFinalEval(0), -1);
    EXPECT_EQ(GameStatistics_GetRoundCount(0, 0), 0);
    EXPECT_EQ(GameStatistics_GetGroupMax(0), 0);
    EXPECT_EQ(GameStatistics_GetGroupStars(0, 0), 0);
    EXPECT_EQ(GameStatistics_GetGrade(true, 2000000), 0);
    // The setters must not create the block either; the null check below comes after them for that
    // reason.
    GameStatistics_SetCBFinalEval(0, 3);
    GameStatistics_SetCurrentCBRound(2);
    EXPECT_EQ(GameStatistics_GetBlock(), nullptr);
}

TEST_F(GameStatisticsTest, CreatedBlockStartsWithItsInitialValues) {
    const GameStatisticsBlock* block = GameStatistics_GetBlock();
    ASSERT_NE(block, nullptr);
    for (int32_t group = 0; group < 4; ++group) EXPECT_EQ(GameStatistics_GetCBFinalEval(group), -1);
    EXPECT_EQ(GameStatistics_GetCBFinalEval(4), -1);
    EXPECT_EQ(GameStatistics_GetCBSemiRank(1, 11), 5);
    EXPECT_EQ(GameStatistics_GetGroupValue(0, 1), 5);  // shared with the kind-7 value of round 11
    EXPECT_EQ(GameStatistics_GetGroupValue(0, 2), 0);
    EXPECT_EQ(block->roundWeights[7], 1.0f);
    EXPECT_EQ(GameStatistics_GetCurrentCBRound(), -1);
    EXPECT_EQ(GameStatistics_GetCurrentQTERound(), -1);
    // Groups 4 and 5 answer 0, the same as the invalid group -1.
    const int32_t maxima[] = {11, 15, 11, 11, 0, 0};
    for (int32_t group = 0; group < 6; ++group) EXPECT_EQ(GameStatistics_GetGroupMax(group), maxima[group]) << group;
    EXPECT_EQ(GameStatistics_GetGroupMax(-1), 0);
}

TEST_F(GameStatisticsTest, RecordKinds) {
    const GameStatisticsBlock* block = GameStatistics_GetBlock();
    EXPECT_EQ(GameStatistics_Record(0, 1, 0, 0), 1);
    GameStatistics_Record(5, 1, 0, 0);
    GameStatistics_Record(5, 1, 0, 0);
    // Kind 4 adds its third argument, 250 + 50 = 300, where kinds 0 and 5 add one for each event.
    // The second index of the player table is the kind.
    GameStatistics_Record(4, 0, 250, 0);
    GameStatistics_Record(4, 0, 50, 0);
    EXPECT_EQ(block->player[1][0], 1);
    EXPECT_EQ(block->player[1][5], 2);
    EXPECT_EQ(block->player[0][4], 300);

    GameStatistics_Record(3, 0, 0, 0);  // no round current: only the counter
    GameStatistics_SetCurrentCBRound(4);
    GameStatistics_Record(3, 0, 0, 0);
    GameStatistics_Record(3, 0, 0, 0);
    GameStatistics_SetCurrentCBRound(5);
    GameStatistics_Record(3, 0, 0, 0);
    // Four kind-3 events reach the counter, but the one without a current round is in no round
    // count: rounds 4 and 5 hold 2 and 1, and their group 1 sums to 3.
    EXPECT_EQ(block->player[0][3], 4);
    EXPECT_EQ(GameStatistics_GetRoundCount(0, 4), 2);
    EXPECT_EQ(GameStatistics_GetRoundCount(0, 5), 1);
    EXPECT_EQ(GameStatistics_GetGroupSum(0, 1), 3);
    EXPECT_EQ(GameStatistics_GetGroupSum(0, 0), 0);
    EXPECT_EQ(GameStatistics_GetGroupSum(0, 4), 0);

    // From here the arguments change places: kinds 6 and 7 take the round second and the player
    // third, while kinds 0 to 5 take the player second.
    GameStatistics_Record(6, 7, 1, 2);  // semi-rank of round 7, player 1
    EXPECT_EQ(GameStatistics_GetCBSemiRank(1, 7), 2);
    EXPECT_EQ(GameStatistics_GetCBSemiRank(0, 7), 5);
    GameStatistics_Record(7, 10, 0, 9);  // value 40 of player 0
    EXPECT_EQ(GameStatistics_GetGroupValue(0, 0), 9);
    GameStatistics_Record(8, 1, 3, 77);
    EXPECT_EQ(GameStatistics_GetGroupValue(1, 3), 77);
    GameStatistics_Record(10, 0, 0, 0);
    EXPECT_EQ(block->sharedCounter, 1);

    // Out-of-range indexes change nothing (kind 9 never does).
    GameStatisticsBlock before = *block;
    // Record answers 1 even for a refused index and 0 when there is no block, so its result does
    // not tell whether an event was stored.
    EXPECT_EQ(GameStatistics_Record(6, 12, 0, 1), 1);
    GameStatistics_Record(7, -1, 0, 1);
    // Kind 8 refuses player 2, although kinds 0 to 5 take it as both players.
    GameStatistics_Record(8, 2, 0, 1);
    GameStatistics_Record(8, 0, 4, 1);
    GameStatistics_Record(0, 3, 0, 0);
    GameStatistics_Record(2, -1, 0, 0);
    GameStatistics_Record(9, 0, 10, 0);
    GameStatistics_Record(11, 0, 0, 0);
    EXPECT_EQ(memcmp(&before, block, sizeof(before)), 0);
}

// Player 2 is both players, as the player manager reads it: an explosion wave of no single player
// (a flying soldier's blast) credits its kills to both, in the score and here alike.
TEST_F(GameStatisticsTest, PlayerTwoCountsForBothPlayers) {
    const GameStatisticsBlock* block = GameStatistics_GetBlock();
    GameStatistics_SetCurrentCBRound(3);
    for (int32_t kind : {0, 1, 2, 3, 5}) EXPECT_EQ(GameStatistics_Record(kind, 2, 0, 0), 1) << kind;
    GameStatistics_Record(4, 2, 40, 0);
    // One more event for player 1 alone shows that the counters stay separate: player 0 keeps 1
    // and player 1 has 2.
    GameStatistics_Record(2, 1, 0, 0);
    for (int32_t player = 0; player < GS_PLAYER_COUNT; ++player) {
        for (int32_t kind : {0, 1, 3, 5}) EXPECT_EQ(block->player[player][kind], 1) << player << " " << kind;
        EXPECT_EQ(block->player[player][4], 40) << player;
        EXPECT_EQ(GameStatistics_GetRoundCount(player, 3), 1) << player;
    }
    EXPECT_EQ(block->player[0][2], 1);
    EXPECT_EQ(block->player[1][2], 2);
}

TEST_F(GameStatisticsTest, ClearingTheRoundClearsDamageReduction) {
    FakePlayers players;
    PlayerMgr_SetQueries(&players);
    GameStatistics_SetCurrentCBRound(3);
    EXPECT_EQ(players.m_Calls, 0);
    // Only the change to -1 makes the call, with player 2, which stands for both, and value 0;
    // setting round 3 made none.
    GameStatistics_SetCurrentCBRound(-1);
    EXPECT_EQ(players.m_Calls, 1);
    EXPECT_EQ(players.m_Player, 2);
    EXPECT_EQ(players.m_Value, 0);
    GameStatistics_SetCurrentQTERound(1);
    EXPECT_EQ(GameStatistics_GetCurrentQTERound(), 1);
    GameStatistics_SetCurrentQTERound(-1);
    // The count went from 1 to 2 over both QTE calls above, so only one of them reset the
    // reduction.
    EXPECT_EQ(players.m_Calls, 2);
    // The fake lives on this test's stack, so it is unregistered before the function returns.
    PlayerMgr_SetQueries(nullptr);
}

// A rank gives 5 minus itself in stars, with ranks held to 0 to 5: {1, 2, 3} gives 4 + 3 + 2 = 9,
// and {-3, 6, 0} gives 5 + 0 + 5 = 10.
TEST_F(GameStatisticsTest, GroupStarsFromSemiRanks) {
    struct Case {
        int32_t ranks[3];
        int32_t stars;
    };
    const Case cases[] = {
        {{5, 5, 5}, 0}, {{4, 5, 5}, 1}, {{0, 5, 5}, 5}, {{1, 2, 3}, 4 + 3 + 2}, {{-3, 6, 0}, 10},
    };
    for (const Case& c : cases) {
        // Rounds 6 to 8 make up group 2. Each case overwrites all three ranks, so nothing carries
        // over, and player 0 keeps the initial rank 5 and with it no stars.
        for (int32_t i = 0; i < 3; ++i) GameStatistics_Record(6, 6 + i, 1, c.ranks[i]);  // group 2
        EXPECT_EQ(GameStatistics_GetGroupStars(1, 2), c.stars) << c.ranks[0] << c.ranks[1] << c.ranks[2];
        EXPECT_EQ(GameStatistics_GetGroupStars(0, 2), 0);
    }
    EXPECT_EQ(GameStatistics_GetGroupStars(1, 4), 0);
}

// Grade 0 is the best and a threshold belongs to the better grade: 1375000 gives 0 and one point
// less gives 1. One player needs less: 813750 already earns grade 0, while two players get grade 2
// for 886250.
TEST_F(GameStatisticsTest, GradeThresholds) {
    struct Case {
        bool two;
        int32_t score;
        int32_t grade;
    };
    const Case cases[] = {
        {true, 1375000, 0}, {true, 1374999, 1}, {true, 886250, 2}, {true, 730000, 3}, {true, 550000, 4},
        {true, 549999, 5},  {true, 0, 5},       {true, -1, 0},     {false, 813750, 0}, {false, 630000, 1},
        {false, 472499, 3}, {false, 300000, 4}, {false, 299999, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(GameStatistics_GetGrade(c.two, c.score), c.grade) << c.score;
}

TEST(GameStatisticsFriendship, RatingRows) {
    struct Case {
        int32_t stage, type, time;
        float rating;
    };
    const Case cases[] = {
        {0, 0, 360, 1.0f}, {0, 0, 361, 0.8f}, {0, 0, 410, 0.5f}, {0, 0, 411, 0.0f}, {1, 5, 210, 1.0f},
        {1, 0, 260, 0.5f}, {2, 1, 280, 0.8f}, {2, 2, 300, 0.5f}, {2, 3, 350, 1.0f}, {2, 4, 360, 1.0f},
        {2, 4, 361, 0.8f}, {3, 1, 392, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameStatistics_GetBossFriendshipRating(c.stage, c.type, c.time), c.rating)
            << c.stage << " " << c.type << " " << c.time;
    }
}
