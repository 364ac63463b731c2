/*
 * Checks how achievement ids map to stage blocks and star classes, and how those classes become
 * scores. The pure lookups run without a system; the score tests use the fixture, which sets the
 * script's star factors. Earned scores come from messages that close open achievements, so a test
 * opens ids first, sends messages, then reads scores. Asking for a stage's highest score also
 * lists that stage as played, and both totals run over that list, which makes the order of the
 * queries matter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "achievement_fixture.h"
#include "game/achievement/achievement_score.h"

namespace {

using namespace achievementtest;

using AchievementScoreTest = AchievementTest;

TEST(AchievementStageMaps, StageIndicesFirstIdsAndTheNextStage) {
    struct Case {
        int32_t stage, firstId, next;
    };
    // Index -1 stands for the common block at 102, and out-of-range indices fall back to it too.
    // Stage 3 has no successor, while -1 and 4 both lead to 4.
    const Case cases[] = {
        {0, 1, 1}, {1, 27, 2}, {2, 55, 3}, {3, 81, -1}, {4, 127, 4}, {-1, 102, 4}, {5, 102, -1}, {-7, 102, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetAchievementStageFirstId(c.stage), c.firstId) << c.stage;
        EXPECT_EQ(GetNextAchievementStage(c.stage), c.next) << c.stage;
    }
    // Only an exact first id maps back: 2 lies inside the first block yet gives -1, as does the
    // common block's 102.
    const std::pair<int32_t, int32_t> reverse[] = {{1, 0}, {27, 1}, {55, 2}, {81, 3}, {127, 4}, {102, -1}, {0, -1}, {2, -1}};
    for (const auto& [firstId, stage] : reverse) EXPECT_EQ(GetAchievementStageIndex(firstId), stage) << firstId;
}

TEST(AchievementStarClasses, RangesOfEachBlock) {
    struct Case {
        int32_t firstId, id, star;
    };
    // The class depends on the block as well as the id: 3 is one star under 1 but 0 under 102.
    // Upgrade id 23 also classes as one star.
    const Case cases[] = {
        {1, 3, 1},    {1, 10, 1},   {1, 11, 0},   {1, 23, 1},   {1, 26, 1},   {1, 13, 2},  {1, 16, 0},
        {1, 18, 3},   {1, 21, 3},   {1, 22, 0},   {1, 29, 0},   {27, 37, 1},  {27, 51, 1}, {27, 40, 2},
        {27, 45, 2},  {27, 48, 3},  {27, 50, 0},  {55, 64, 1},  {55, 80, 1},  {55, 70, 2}, {55, 75, 3},
        {81, 87, 1},  {81, 100, 1}, {81, 101, 1}, {81, 90, 2},  {81, 98, 3},  {81, 99, 0}, {102, 104, 1},
        {102, 112, 1}, {102, 113, 0}, {102, 118, 2}, {102, 121, 3}, {102, 125, 3}, {102, 3, 0}, {127, 3, 0},
        {2, 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GetAchievementStarClass(c.firstId, c.id), c.star) << c.firstId << "/" << c.id;
}

TEST_F(AchievementScoreTest, HighestScoresTruncateAtEveryAddition) {
    struct Case {
        double one, two, three;
        int32_t firstId, score;
    };
    // With factors of 1 the score is the block's star count, 8 + 3 + 4 = 15 for block 1. A
    // negative factor is not clamped.
    const Case cases[] = {
        {1, 1, 1, 1, 15},        {1, 1, 1, 27, 17},    {1, 1, 1, 55, 15},        {1, 1, 1, 81, 12},
        {1, 1, 1, 102, 18},      {1, 1, 1, 127, 0},    {1, 1, 1, 0, 0},          {0.5, 0, 0, 1, 4},
        // trunc(8 x 0.5) = 4, trunc(4 + 3 x 1.5) = 8, trunc(8 + 4 x 2.7) = 18; with 0.3: 2, 2, 3.
        {0.5, 1.5, 2.7, 1, 18},  {0.3, 0.3, 0.3, 1, 3}, {-1, 0, 0, 1, -8},       {10, 20, 30, 102, 320},
    };
    for (const Case& c : cases) {
        SetFactors(c.one, c.two, c.three);
        EXPECT_EQ(GetAchievementMaxScore(c.firstId), c.score) << c.firstId << " " << c.one << "/" << c.two;
    }
    // Undefined factors read 0.
    SetScriptGlobalNil("ACHIEVEMENT_ONE_STAR_FACTOR");
    SetScriptGlobalNil("ACHIEVEMENT_TWO_STAR_FACTOR");
    SetScriptGlobalNil("ACHIEVEMENT_THREE_STAR_FACTOR");
    EXPECT_EQ(GetAchievementMaxScore(1), 0);
}

TEST_F(AchievementScoreTest, EarnedScoresCountTheBlocksRangesOnly) {
    // The common achievements are open from creation, so the combo messages below need no opening
    // call.
    Create();
    // Stage 1: four plain zone clears at one pass, 14 (two stars) and 20 (three) at the time-out.
    for (int32_t id : {3, 4, 7, 9, 14, 20}) OpenAchievement(id);
    SendAchievementMsg(ACHIEVEMENT_MSG_ZONE_PASS);
    SendAchievementMsg(ACHIEVEMENT_MSG_TIME_OUT);
    // Common: one, two and three stars.
    SendAchievementMsg(ACHIEVEMENT_MSG_BASIC_COMBO);
    SendAchievementMsg(ACHIEVEMENT_MSG_MORE_COMBO);
    SendAchievementMsg(ACHIEVEMENT_MSG_MOST_COMBO);
    Frame();
    // Powers of ten keep the classes apart in the sum: 114 reads as one three-star, one two-star
    // and four one-star.
    SetFactors(1, 10, 100);
    EXPECT_EQ(GetAchievementStageScore(0), 4 + 10 + 100);
    EXPECT_EQ(GetAchievementStageScore(-1), 1 + 10 + 100);
    EXPECT_EQ(GetAchievementStageScore(1), 0);
    EXPECT_EQ(GetAchievementStageScore(4), 0);
    // Fractions are lost at each addition: one-star 0.5 never rises from 0, 1.5 + 1.5 gives 2.
    SetFactors(0.5, 1.5, 0);
    EXPECT_EQ(GetAchievementStageScore(0), 1);
    // The maximum multiplies count by factor before truncating, so 8 x 0.5 keeps 4, then trunc(4 +
    // 3 x 1.5) = 8.
    EXPECT_EQ(GetAchievementStageMaxScore(0), 8);
    SetFactors(0.5, 0.5, 0.5);
    EXPECT_EQ(GetAchievementStageScore(-1), 0);
    EXPECT_EQ(GetAchievementStageMaxScore(-1), 8);
}

TEST_F(AchievementScoreTest, PlayedStagesAreListedByTheirHighestScores) {
    AchievementSystem* system = Create();
    SendAchievementMsg(ACHIEVEMENT_MSG_BASIC_COMBO);  // common
    OpenAchievement(STAGE2_ZONE1_CLEAR);
    SendAchievementMsg(ACHIEVEMENT_MSG_ZONE_PASS);
    Frame();
    EXPECT_EQ(GetAchievementTotalMaxScore(), 0) << "no stage asked yet";
    EXPECT_EQ(GetAchievementTotalScore(), 0);
    EXPECT_EQ(GetAchievementStageScore(1), 1) << "asking the earned score lists nothing";
    EXPECT_EQ(GetAchievementTotalScore(), 0);

    EXPECT_EQ(GetAchievementStageMaxScore(-1), 18);
    EXPECT_TRUE(system->GetPlayedStages().empty()) << "the common block is never listed";
    EXPECT_EQ(GetAchievementStageMaxScore(1), 17);
    EXPECT_EQ(GetAchievementStageMaxScore(0), 15);
    // A repeated query must not list the stage twice, or the totals would count it double.
    EXPECT_EQ(GetAchievementStageMaxScore(1), 17);
    // Stage 4 scores 0 but is still listed.
    EXPECT_EQ(GetAchievementStageMaxScore(4), 0);
    EXPECT_EQ(GetAchievementStageMaxScore(9), 18) << "any other index is the common block";
    // The list keeps the order of first asking, not index order.
    EXPECT_EQ(system->GetPlayedStages(), (std::vector<int32_t>{1, 0, 4}));
    EXPECT_EQ(GetAchievementTotalMaxScore(), 17 + 15);
    // The earned common combo stays out of the total because its block is not listed.
    EXPECT_EQ(GetAchievementTotalScore(), 1);
    // Totals follow the factors of the moment.
    SetFactors(2, 2, 2);
    EXPECT_EQ(GetAchievementTotalMaxScore(), 64);
    EXPECT_EQ(GetAchievementTotalScore(), 2);
}

}  // namespace
