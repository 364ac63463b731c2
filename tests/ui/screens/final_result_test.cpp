// The final result: layout by side and totals, digits and grades, the achievement rate and its
// count-up with the sound sequence, the ranking test against the system data, and the flags.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cabinet/sysdata/rank_data.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/achievement/achievement_system.h"
#include "game/achievement_enums.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "ui/screens/ui_final_result.h"
#include "ui/ui_fixture.h"
#include "ui/ui_mgr_entries.h"

namespace {

// Checks the final result screen through the sprite images, slots, cues and display flags it sets.
// Chapter scores, and where needed statistics, ranking tables or achievements, are put in place
// before the screen is created, because totals, grades, rate and ranking are settled at creation.
// The sounds and the count-up then follow the frame of the main slot's scene, so those tests step
// frame by frame. The digit and blank images are shared by the score rows, and the tick cue is
// kept apart from the other sounds because it depends on the rate.
constexpr uint32_t kScoreDigit = 1575810;
constexpr uint32_t kBlank = 1313556;
constexpr int32_t kTick = 0xA003E;

class FinalResultTest : public uitest::UiWithManagerTest {
protected:
    // A scene range up to 400 lets the main slot's frame reach the cue at 320, on which the sound
    // tests depend. The rate starts at -7, a value the screen cannot produce, so a rate of 0 shows
    // that it was really written.
    void SetUp() override {
        UiWithManagerTest::SetUp();
        // The main panel's scene runs past the last cue at 320.
        m_Slots.SetSceneRange(606, 0.0f, 400.0f);
        m_Slots.SetSceneRange(607, 0.0f, 400.0f);
        g_finalAchievementRate = -7;
    }
    // Tests create system data and statistics only when they need them, so the clean-up has to
    // cope with either being absent.
    void TearDown() override {
        if (SysData_Exists()) SysData_Destroy();
        GameStatistics_Destroy();
        UiWithManagerTest::TearDown();
    }
    // Fills chapters from the first on and leaves those beyond the list as they were; the tests
    // pass all four so that no score of an earlier case remains.
    void Scores(int32_t player, std::initializer_list<int32_t> chapters) {
        int32_t i = 0;
        for (int32_t score : chapters) m_Players.chapterScores[player][i++] = score;
    }
    UIFinalResult* Create(int32_t side) {
        UIMgr_CreateFinalResult(side);
        return m_Mgr->GetFinalResult();
    }
    // The digits of a least-significant-first sprite row, as text; '.' for blank, '?' unset.
    std::string Row(uint32_t first, int32_t count) const {
        // Sprites run from units upwards, so reading from the highest index down gives the number
        // in its written order. Blanks become dots, which lets a test see the width of the row and
        // how many leading zeros were suppressed.
        std::string text;
        for (int32_t i = count - 1; i >= 0; --i) {
            const uint32_t image = m_Slots.SpriteImage(first + static_cast<uint32_t>(i));
            if (image == kBlank)
                text += '.';
            else if (image >= kScoreDigit && image < kScoreDigit + 10)
                text += static_cast<char>('0' + image - kScoreDigit);
            else
                text += '?';
        }
        return text;
    }
    // The number of ticks grows with the achievement rate, so they are left out when the fixed
    // order of the other cues is compared.
    std::vector<int32_t> CuesOtherThanTicks() const {
        std::vector<int32_t> out;
        for (const auto& [cue, volume] : m_Cues.cues) {
            if (cue != kTick) out.push_back(cue);
        }
        return out;
    }
    int32_t Ticks() const {
        return static_cast<int32_t>(std::count_if(m_Cues.cues.begin(), m_Cues.cues.end(),
                                                  [](const auto& c) { return c.first == kTick; }));
    }
};

// With two players the higher total decides the main slot, and the head slot also tells a lead
// from a tie: 611 for player 1 ahead, 610 for equal, 612 for player 2 ahead. A tie uses player 1's
// layout.
TEST_F(FinalResultTest, LayoutAndHeadSlotFollowTheSideAndTheTotals) {
    struct Case {
        int32_t side, total1, total2, main, head, band, number;
    };
    const Case cases[] = {
        {0, 500, 0, 606, 608, 615, 618},   {1, 0, 500, 607, 609, 620, 623},
        {2, 700, 500, 606, 611, 615, 618}, {2, 500, 500, 606, 610, 615, 618},
        {2, 500, 700, 607, 612, 620, 623},
    };
    for (const Case& c : cases) {
        Scores(0, {c.total1, 0, 0, 0});
        Scores(1, {c.total2, 0, 0, 0});
        UIFinalResult* result = Create(c.side);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetMainSlot(), c.main) << c.side << " " << c.total1 << "/" << c.total2;
        EXPECT_EQ(result->GetHeadSlot(), c.head) << c.side << " " << c.total1 << "/" << c.total2;
        // No ranking table: no ranking mark.
        EXPECT_EQ(m_Slots.UsedSlots(), (std::vector<int32_t>{std::min(c.main, c.head),
                                                             std::max(c.main, c.head), c.band, c.number}));
        EXPECT_EQ(m_Slots.Slot(c.main).flags, 0x20000u);
        EXPECT_EQ(m_Slots.Slot(c.main).priority, 7);
        // Destroyed within the loop so that the next case's list of used slots holds only its own.
        UIMgr_DestroyFinalResult();
        EXPECT_TRUE(m_Slots.UsedSlots().empty());
    }
}

// Player 1's chapters add up to 1,234,567 + 42 + 0 + 8,000,000 = 9,234,609. The total is summed
// from the full scores, not from the six digits that a chapter row shows.
TEST_F(FinalResultTest, ScoresShowSixDigitsPerChapterSevenForTotalsAndTheCombinedTotalStopsAtSevenNines) {
    Scores(0, {1234567, 42, 0, 8000000});
    Scores(1, {3000000, 0, 0, 5});
    UIFinalResult* result = Create(2);
    EXPECT_EQ(Row(788377, 6), "234567");  // the millions are not shown
    EXPECT_EQ(Row(788383, 6), "....42");
    EXPECT_EQ(Row(788389, 6), ".....0");
    // 8,000,000 keeps only its last six digits, all zero; leading zeros are blanked down to the
    // units, so a single 0 remains.
    EXPECT_EQ(Row(788395, 6), ".....0");
    EXPECT_EQ(Row(788401, 7), "9234609");
    EXPECT_EQ(Row(788346, 6), ".....0");
    EXPECT_EQ(Row(788364, 6), ".....5");
    EXPECT_EQ(Row(788370, 7), "3000005");
    // 9,234,609 + 3,000,005 does not fit seven digits.
    EXPECT_EQ(Row(788339, 7), "9999999");
    EXPECT_EQ(result->GetTotal(0), 9234609);
    EXPECT_EQ(m_Players.finalScore[0], 9234609);
    EXPECT_EQ(m_Players.finalScore[1], 3000005);
}

// Player 2 has scores here too, 36 in total, but neither their row nor the combined total may take
// them in.
TEST_F(FinalResultTest, OnePlayerShowsOnlyTheirRowsAndTheCombinedTotal) {
    Scores(0, {100, 200, 300, 400});
    Scores(1, {9, 9, 9, 9});
    Create(0);
    EXPECT_EQ(Row(788401, 7), "...1000");
    EXPECT_EQ(Row(788339, 7), "...1000");
    // Question marks mean that these sprites were given neither a digit nor a blank, so the row
    // was not touched at all, as opposed to being blanked.
    EXPECT_EQ(Row(788370, 7), "???????");
    EXPECT_EQ(m_Players.finalScore[1], -1);
}

// The same 600,000 points give grade 2 alone and grade 4 with two players, which shows that the
// side chooses the threshold row. The image numbers do not follow the order of the grades, so they
// are listed one by one.
TEST_F(FinalResultTest, GradesComeFromTheStatisticsAndAreGradeZeroWithoutThem) {
    const uint32_t grade0 = 1576201;
    const uint32_t grade2 = 1576197;
    const uint32_t grade4 = 1576199;
    Scores(0, {600000, 0, 0, 0});
    Create(0);
    // No statistics block: every letter shows grade 0.
    EXPECT_EQ(m_Slots.SpriteImage(788430), grade0);
    for (uint32_t sprite = 788431; sprite <= 788434; ++sprite) EXPECT_EQ(m_Slots.SpriteImage(sprite), grade0);
    UIMgr_DestroyFinalResult();

    GameStatistics_Create();
    Create(0);
    EXPECT_EQ(m_Slots.SpriteImage(788430), grade2);  // one player: 600,000 reaches 472,500
    UIMgr_DestroyFinalResult();
    Scores(1, {600000, 0, 0, 0});
    Create(2);
    // Two players: each total against the two-player row, 600,000 reaches 550,000.
    EXPECT_EQ(m_Slots.SpriteImage(788430), grade4);
    EXPECT_EQ(m_Slots.SpriteImage(788418), grade4);
}

// No achievement system is created, so there are no points to divide by and the rate must come out
// as 0. The count-up still shows its first value, which accounts for the single tick.
TEST_F(FinalResultTest, WithoutPossiblePointsTheRateIsZeroAndTicksOnceForZero) {
    Create(0);
    EXPECT_EQ(g_finalAchievementRate, 0);
    EXPECT_EQ(UIMgr_GetFinalResultPercentage(), 0);
    FramesUntil([&] { return UIMgr_IsFinalResultEnd() != 0; }, 500);
    EXPECT_EQ(Ticks(), 1);
    EXPECT_EQ(m_Slots.SpriteImage(788301), 1313534u);
}

// Runs the sequence once without and once with a place in the ranking; the only difference allowed
// is one more cue at frame 320.
TEST_F(FinalResultTest, TheSoundSequencePlaysItsRankingCueOnlyWhenRanking) {
    for (bool ranking : {false, true}) {
        m_Cues.cues.clear();
        // The table has to exist before the screen is created, because the ranking is already
        // decided when Create returns.
        SysData_Create(1920, 1080);
        RankEntry* table = SysData_GetRankData();
        ASSERT_NE(table, nullptr);
        // The total is 1000, so a last entry of 100 is beaten and one of 5000 is not.
        table[kRankEntryCount - 1].score = ranking ? 100 : 5000;
        Scores(0, {1000, 0, 0, 0});
        UIFinalResult* result = Create(0);
        EXPECT_EQ(result->GetRanks(), ranking ? 1 : 0);
        EXPECT_EQ(m_Slots.Slot(613).used, ranking);
        std::vector<float> stepFrames;
        // The frame limit ends the loop if the sequence never reports its end, so the test fails
        // on its checks instead of hanging.
        while (UIMgr_IsFinalResultEnd() == 0 && m_Slots.Slot(606).frame < 400.0f) {
            const int32_t step = result->GetSoundStep();
            // Read before the update, so the recorded number is the frame on which the step was
            // taken and not the one after it.
            const float frame = m_Slots.Slot(606).frame;
            Frame();
            if (result->GetSoundStep() != step) stepFrames.push_back(frame);
        }
        std::vector<int32_t> expected = {0xA0040, 0xA0041, 0xA0041, 0xA0041,
                                         0xA0041, 0xA0042, 0xA0044, 0xA003F};
        std::vector<float> expectedFrames = {0, 50, 80, 110, 140, 170, 230, 300};
        if (ranking) {
            expected.push_back(0xA0043);
            expectedFrames.push_back(320);
        }
        EXPECT_EQ(CuesOtherThanTicks(), expected) << ranking;
        EXPECT_EQ(stepFrames, expectedFrames) << ranking;
        UIMgr_DestroyFinalResult();
        SysData_Destroy();
    }
}

// Only the last table entry matters: a higher score ranks whatever the rate, an equal score ranks
// if the rate is at least as high, and a lower one does not. With a rate of 0, a tie at 1600 ranks
// against rate 0 but not against rate 1.
TEST_F(FinalResultTest, TheRankingTestComparesTheLastEntryAndBreaksATieByTheRate) {
    SysData_Create(1920, 1080);
    struct Case {
        int32_t side, lastScore, lastRate, ranks;
    };
    // Totals: player 1 1000, player 2 600; both 1600. The rate here is 0.
    const Case cases[] = {
        {0, 999, 50, 1}, {0, 1000, 0, 1}, {0, 1000, 1, 0}, {0, 1001, 0, 0}, {1, 599, 0, 1},
        {1, 600, 1, 0},  {2, 1599, 9, 1}, {2, 1600, 0, 1}, {2, 1600, 1, 0}, {2, 1000, 0, 1},
    };
    Scores(0, {1000, 0, 0, 0});
    Scores(1, {600, 0, 0, 0});
    for (const Case& c : cases) {
        // References into the tables, so the assignments below change the data that the screen
        // reads.
        RankEntry& single = SysData_GetRankData()[kRankEntryCount - 1];
        RankEntryBoth& both = SysData_GetRankDataBoth()[kRankEntryCount - 1];
        // The table the side does not use holds the opposite answer.
        single = RankEntry{};
        both = RankEntryBoth{};
        if (c.side == 2) {
            both.score = c.lastScore;
            both.achievements = c.lastRate;
            single.score = 100000;
        } else {
            single.score = c.lastScore;
            single.achievements = c.lastRate;
            both.score = 100000;
        }
        EXPECT_EQ(Create(c.side)->GetRanks(), c.ranks) << c.side << " " << c.lastScore << " " << c.lastRate;
        UIMgr_DestroyFinalResult();
    }
}

// Flag 0 goes with player 1 and flag 1 with player 2; only the flags of those who play are
// switched off, and destroying the screen switches them on again.
TEST_F(FinalResultTest, ReticleFlagsAreOffWhileShownAndBackAfterwards) {
    struct Case {
        int32_t side;
        bool flag0, flag1;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, true, false}, Case{2, false, false}}) {
        UIMgr_EnableDisp(0);
        UIMgr_EnableDisp(1);
        Create(c.side);
        EXPECT_EQ(UIMgr_IsDispEnabled(0) != 0, c.flag0) << c.side;
        EXPECT_EQ(UIMgr_IsDispEnabled(1) != 0, c.flag1) << c.side;
        UIMgr_DestroyFinalResult();
        EXPECT_NE(UIMgr_IsDispEnabled(0), 0);
        EXPECT_NE(UIMgr_IsDispEnabled(1), 0);
    }
}

// The achievement system with the star factors at 1: one stage and the common block played.
class FinalResultRateTest : public FinalResultTest {
protected:
    // An assertion that fails here ends the set-up and keeps the test body from running, while
    // TearDown is still called.
    void SetUp() override {
        FinalResultTest::SetUp();
        // The script manager must be up before the globals can be set, and the factors and target
        // table are in place before the achievement system is created.
        ASSERT_TRUE(ScriptMgr_Init());
        SetScriptGlobalNumber("ACHIEVEMENT_ONE_STAR_FACTOR", 1.0);
        SetScriptGlobalNumber("ACHIEVEMENT_TWO_STAR_FACTOR", 1.0);
        SetScriptGlobalNumber("ACHIEVEMENT_THREE_STAR_FACTOR", 1.0);
        ASSERT_TRUE(RunScriptStdString("AchievementTargetNumber = {}"));
        CreateAchievementSystem(m_Root);
        ASSERT_NE(g_AchievementSystem, nullptr);
        for (int32_t id : {3, 4, 7, 9, 14, 20}) OpenAchievement(id);
        SendAchievementMsg(game::ACHIEVEMENT_MSG_ZONE_PASS);
        SendAchievementMsg(game::ACHIEVEMENT_MSG_TIME_OUT);
        SendAchievementMsg(game::ACHIEVEMENT_MSG_BASIC_COMBO);
        SendAchievementMsg(game::ACHIEVEMENT_MSG_MORE_COMBO);
        SendAchievementMsg(game::ACHIEVEMENT_MSG_MOST_COMBO);
        // Takes the task list once through its phases, so the opened achievements and sent
        // messages have had a full pass before the test reads any score.
        m_Tasks->RunPre();
        m_Tasks->RunMain();
        m_Tasks->RunDraw();
        m_Tasks->RunPost();
        m_Tasks->RunCleanUp();
    }
    // Takes the screen fixture down first and releases the scripts last, the reverse of the
    // set-up.
    void TearDown() override {
        FinalResultTest::TearDown();
        ScriptMgr_Release();
    }
};

// Checks the rate and then the frame of each new value as it counts up. The units digit is read
// right after each tick, which ties every sound to the number shown with it.
TEST_F(FinalResultRateTest, TheRateCountsUpFromFrame259WithOneTickPerNewValue) {
    int32_t earned = 0;
    int32_t possible = 0;
    // Stage -1 stands for the common block, so the sums cover the four stages and the achievements
    // that belong to none.
    for (int32_t stage : {3, 2, 1, -1, 0}) {
        earned += GetAchievementStageScore(stage);
        possible += GetAchievementStageMaxScore(stage);
    }
    ASSERT_EQ(earned, 9);     // stage 0: 4 one-star, a two- and a three-star; common: three
    ASSERT_EQ(possible, 77);  // 12 + 15 + 17 + 18 + 15
    UIFinalResult* result = Create(0);
    // 9 x 100 / 77 is 11.69, and the fraction is dropped; rounding would give 12.
    EXPECT_EQ(result->GetRate(), 11);
    EXPECT_EQ(g_finalAchievementRate, 11);
    std::vector<std::pair<float, int32_t>> ticks;  // frame before the update, units digit shown
    while (UIMgr_IsFinalResultEnd() == 0) {
        const float frame = m_Slots.Slot(606).frame;
        // Only cues added by this one frame are looked at, so each tick is paired with the frame
        // that played it.
        const size_t before = m_Cues.cues.size();
        Frame();
        for (size_t i = before; i < m_Cues.cues.size(); ++i) {
            if (m_Cues.cues[i].first == kTick)
                ticks.emplace_back(frame, static_cast<int32_t>(m_Slots.SpriteImage(788301) - 1313534));
        }
    }
    // Every value from 0 to 11 ticks once, 0 included, so there is one tick more than the rate.
    ASSERT_EQ(ticks.size(), 12u);  // 0 to 11
    EXPECT_EQ(ticks.front().first, 0.0f);
    EXPECT_EQ(ticks.front().second, 0);
    for (size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_GE(ticks[i].first, 259.0f);
        // For i = 1, 60 / 11 = 5.45 rounds up to 6, so the tick falls on frame 265: 6 x 11 / 60 =
        // 1.1 there, but 5 x 11 / 60 = 0.92 one frame earlier. For i = 11 the quotient is exactly
        // 60 and the count ends at frame 319.
        EXPECT_EQ(ticks[i].second, static_cast<int32_t>(i % 10));
        // v = trunc((f - 259) x 11 / 60) first reaches i at f = 259 + ceil(60 i / 11).
        EXPECT_EQ(ticks[i].first, 259.0f + std::ceil(60.0f * static_cast<float>(i) / 11.0f)) << i;
    }
    // The ticks only check the units, so values 1 and 11 look alike there; the tens digit confirms
    // that the count stopped at 11.
    EXPECT_EQ(m_Slots.SpriteImage(788302), 1313535u);  // tens digit 1
}

}  // namespace
