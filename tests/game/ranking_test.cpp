/*
 * Checks the ranking screen at two levels: the functions that turn stored values into image
 * numbers, and the CRanking task that shows whole rows over several frames. Image swaps are caught
 * by an observer and kept as target and source sprite. FillRankingSprites gives each sprite a
 * number that names its own place, so a swap shows which table entry landed on which part of which
 * row. The fixture sets up the services the task needs, and its Frame moves the task's countdown
 * on by one.
 */
#include "game/ranking.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/sysdata/rank_data.h"
#include "cabinet/sysdata/sys_data.h"
#include "framework/task/ml_task_system.h"
#include "framework/timer/vo_timer.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/mode_task_services.h"
#include "game/sprite_image_swap.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/platform/win32/temp_dir.h"
#include "support/ui2d/seeded_mutator.h"
#include "ui2d/anim/a2d_slots.h"

using testsupport::FakeSound;
using testsupport::LedPatternRecorder;

namespace {

// Keeps the last source for each target. Reading a missing target with [] inserts a 0, so tests
// for an absent swap use count instead.
std::map<uint32_t, uint32_t> g_RankingSwaps;
void RecordRankingSwap(uint32_t target, uint32_t source) { g_RankingSwaps[target] = source; }

// Codes 7 and 8 share image 7, and from 8 on the image is the code less one: 9 gives 8 and 41
// gives 40. Image 40 is the blank, which values outside 0 to 41 get as well.
TEST(RankingRows, LetterCodesMapToImagesAndAnythingElseIsBlank) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {7, 7}, {8, 7}, {9, 8}, {41, 40}, {-1, 40},
                                                  {-999, 40}, {42, 40}, {-2, 40}, {0x7FFFFFFF, 40}};
    for (const auto& [code, image] : cases) EXPECT_EQ(Ranking_LetterImage(code), image) << code;
}

// 12345 becomes 5, 4, 3, 2, 1 and then -1 for each unused place. Zero still has one digit, a
// negative score has none, and a ninth digit is cut off: 123456789 keeps 23456789.
TEST(RankingRows, ScoresSplitUnitsFirstWithBlanksAboveTheHighestDigit) {
    struct Case {
        int32_t score;
        std::vector<int32_t> digits;
    };
    const Case cases[] = {
        {0, {0, -1, -1, -1, -1, -1, -1, -1}},
        {12345, {5, 4, 3, 2, 1, -1, -1, -1}},
        {10000, {0, 0, 0, 0, 1, -1, -1, -1}},
        {99999999, {9, 9, 9, 9, 9, 9, 9, 9}},
        {123456789, {9, 8, 7, 6, 5, 4, 3, 2}},
        {-5, {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // Left uninitialised on purpose of the check: the function has to write each entry, blanks
        // included.
        int32_t digits[kRankingScoreDigits];
        Ranking_SplitScore(c.score, digits);
        EXPECT_EQ(std::vector<int32_t>(digits, digits + kRankingScoreDigits), c.digits) << c.score;
    }
}

// Sprite data whose table entries name their own index: A[i] = 0xA000 + i, B[i] = 0xB000 + i;
// row r's sprites are 0x1000 r + a role number.
void FillRankingSprites() {
    RankingSpriteData& data = Ranking_SpriteData();
    // Clears fields that the loops below do not fill, so nothing is left from an earlier test.
    data = {};
    for (int32_t i = 0; i < kRankingTableASize; ++i) data.tableA[i] = 0xA000u + static_cast<uint32_t>(i);
    for (int32_t i = 0; i < kRankingTableBSize; ++i) data.tableB[i] = 0xB000u + static_cast<uint32_t>(i);
    for (int32_t r = 0; r < kRankingRowCount; ++r) {
        for (RankingRowSprites* rows : {data.singleRows, data.bothRows}) {
            RankingRowSprites& s = rows[r];
            // Single rows start at 0x10000 and two-player rows at 0x20000, with 0x1000 per row:
            // row 3 of the single list is 0x13000, row 2 of the other is 0x22000.
            const uint32_t base = 0x10000u * (rows == data.bothRows ? 2u : 1u) + 0x1000u * static_cast<uint32_t>(r);
            s.grade[0] = base + 1;
            s.grade[1] = base + 2;
            // Three letters per name have sprites, although an entry stores four. The offsets
            // leave gaps between the roles, so an index that runs over does not land on another
            // role's number.
            for (uint32_t i = 0; i < 3; ++i) {
                s.letters[0][i] = base + 0x10 + i;
                s.letters[1][i] = base + 0x20 + i;
                s.achievementDigits[i] = base + 0x30 + i;
            }
            s.achievementMark = base + 0x40;
            for (uint32_t i = 0; i < kRankingShownScoreDigits; ++i) s.scoreDigits[i] = base + 0x50 + i;
        }
    }
}

// Rows full of random values (as a damaged ranking file gives them) only ever show table images,
// the blank or the two marks.
TEST(RankingRows, RandomRowValuesOnlyShowKnownImages) {
    g_RankingSwaps.clear();
    SpriteImageSwap_SetObserver(RecordRankingSwap);
    FillRankingSprites();
    const RankingSpriteData& data = Ranking_SpriteData();
    // A fixed seed makes a failing run repeatable.
    testsupport::SeededMutator random(0x72);
    // About one value in four is a wide raw number. The rest lie from -20 to 99, close to the
    // valid ranges, so both sides of their limits are hit often: a raw 130 gives 130 % 120 - 20 =
    // -10.
    auto value = [&random]() {
        const uint32_t pick = random.Next() % 4;
        const uint32_t raw = random.Next() << 8 | (random.Next() & 0xFF);
        return pick == 0 ? static_cast<int32_t>(raw) : static_cast<int32_t>(raw % 120) - 20;
    };
    for (int32_t round = 0; round < 500; ++round) {
        RankEntryBoth both{value(), {value(), value(), value(), value()}, {value(), value(), value(), value()},
                           value(), value(), value()};
        RankEntry single{value(), {value(), value(), value(), value()}, value(), value()};
        RankingRowBoth bothRow;
        RankingRowSingle singleRow;
        Ranking_BuildRow(both, &bothRow);
        Ranking_BuildRow(single, &singleRow);
        // Going round the rows spreads the swaps over the sprites of each row.
        Ranking_ShowRow(bothRow, data.bothRows[round % kRankingRowCount], data);
        Ranking_ShowRow(singleRow, data.singleRows[round % kRankingRowCount], data);
    }
    for (const auto& [target, source] : g_RankingSwaps) {
        // Both table ranges exclude their end, so an index one past a table counts as unknown.
        const bool known = (source >= 0xA000 && source < 0xA000u + kRankingTableASize) ||
                           (source >= 0xB000 && source < 0xB000u + kRankingTableBSize) ||
                           source == kRankingBlankSprite || source == kRankingAchievementMarkHigh ||
                           source == kRankingAchievementMarkLow;
        EXPECT_TRUE(known) << std::hex << target << " <- " << source;
    }
    // The observer and the sprite data are global, and this test has no fixture to reset them.
    SpriteImageSwap_SetObserver(nullptr);
    Ranking_SpriteData() = {};
}

class RankingTest : public testing::Test {
protected:
    // System data, timers and sprite data have to exist before a test builds a CRanking, which
    // works with them.
    void SetUp() override {
        g_RankingSwaps.clear();
        SpriteImageSwap_SetObserver(RecordRankingSwap);
        FillRankingSprites();
        SysData_Create(1280, 768);
        ASSERT_EQ(VoTimerInit(1), 1);
        FrameTimer_Init({0, 1, 5, 20, 5});
        // Makes each Frame worth exactly one frame, which the countdown test relies on for its
        // exact numbers.
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
        g_CPauseMgr.SetLevel(0);
        m_Root = new MlTask(&m_Tasks);
    }
    // The root goes first: it takes the ranking task with it while the timer, system data and
    // slots still exist. The highlight and the done flag are global, so they return to -1 and
    // false for the next test.
    void TearDown() override {
        delete m_Root;
        FrameTimer_Term();
        SysData_Destroy();
        SpriteImageSwap_SetObserver(nullptr);
        Ranking_SpriteData() = {};
        GmMgr_SetRankingHighlight(-1);
        GmMgr_SetRankingDone(false);
    }
    // CleanUp is part of the frame because it deletes killed tasks, which the countdown test
    // checks at its end.
    void Frame() {
        m_Tasks.RunPre();
        m_Tasks.RunMain();
        m_Tasks.RunCleanUp();
    }

    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
    FakeSound m_Sound;
    LedPatternRecorder m_Leds;
    testsupport::SlotView m_Slots;
};

// The three rows cover normal values, values above the range and negative ones. An entry lists
// score, four letter codes, grade and achievements.
TEST_F(RankingTest, SinglePlayerRowsShowTheirImagesAndRefuseOutOfRangeValues) {
    RankEntry* rows = SysData_GetRankData();
    ASSERT_NE(rows, nullptr);
    rows[0] = {12345, {0, 8, -1, 5}, 1, 51};
    rows[3] = {0, {41, 77, -999, 0}, 9, 7};
    rows[4] = {5, {1, 2, 3, 4}, -3, -4};
    auto* ranking = new CRanking(m_Root, 0, 0);
    EXPECT_EQ(LedPatternRecorder::Patterns(), std::vector<int32_t>{LED_PATTERN_RANKING});
    // The constructor swaps no images; that waits for the first frame that is not paused.
    EXPECT_TRUE(g_RankingSwaps.empty());
    // A paused frame must leave the task waiting, and the frame after the pause makes it ready.
    g_CPauseMgr.SetLevel(1);
    Frame();
    EXPECT_FALSE(ranking->IsReady());
    g_CPauseMgr.SetLevel(0);
    Frame();
    ASSERT_TRUE(ranking->IsReady());
    for (int32_t slot : {681, 682, 683}) EXPECT_TRUE(A2dMgr_IsSlotUsed(slot)) << slot;
    EXPECT_FALSE(A2dMgr_IsSlotUsed(684));
    ASSERT_EQ(m_Sound.played.size(), 1u);
    EXPECT_EQ(m_Sound.played[0].id, 0xA006B);

    // Expected sources are built from fixed places in the tables: in A the letters start at 40, so
    // the blank image 40 is entry 80, and the achievement digits start at 91. In B the score
    // digits start at 0 and the grades at 40.
    const uint32_t r0 = 0x10000, r3 = 0x13000, r4 = 0x14000;
    EXPECT_EQ(g_RankingSwaps[r0 + 1], 0xB000u + 41);          // grade A
    EXPECT_EQ(g_RankingSwaps[r0 + 0x10], 0xA000u + 40 + 0);   // letter code 0
    EXPECT_EQ(g_RankingSwaps[r0 + 0x11], 0xA000u + 40 + 7);   // code 8 shows 7
    EXPECT_EQ(g_RankingSwaps[r0 + 0x12], 0xA000u + 80);       // -1: blank letter
    // Achievements are split units first, like scores: 51 gives 1, then 5, then a blank.
    EXPECT_EQ(g_RankingSwaps[r0 + 0x30], 0xA000u + 91 + 1);   // 51: units 1
    EXPECT_EQ(g_RankingSwaps[r0 + 0x31], 0xA000u + 91 + 5);
    EXPECT_EQ(g_RankingSwaps[r0 + 0x32], kRankingBlankSprite);
    EXPECT_EQ(g_RankingSwaps[r0 + 0x40], kRankingAchievementMarkHigh);
    EXPECT_EQ(g_RankingSwaps[r0 + 0x50], 0xB000u + 5);
    EXPECT_EQ(g_RankingSwaps[r0 + 0x54], 0xB000u + 1);
    EXPECT_EQ(g_RankingSwaps[r0 + 0x55], kRankingBlankSprite);
    EXPECT_EQ(g_RankingSwaps.count(r0 + 0x57), 0u);  // only seven digits are shown

    EXPECT_EQ(g_RankingSwaps[r3 + 1], kRankingBlankSprite);  // grade 9 is out of range
    EXPECT_EQ(g_RankingSwaps[r3 + 0x10], 0xA000u + 80);      // code 41
    EXPECT_EQ(g_RankingSwaps[r3 + 0x11], 0xA000u + 80);      // code 77 is out of range
    EXPECT_EQ(g_RankingSwaps[r3 + 0x30], 0xA000u + 91 + 7);  // 7: one digit, two blanks
    EXPECT_EQ(g_RankingSwaps[r3 + 0x31], kRankingBlankSprite);
    EXPECT_EQ(g_RankingSwaps[r3 + 0x40], kRankingAchievementMarkLow);
    // Digit 0 is entry 0 of table B, so the source is the bare table base.
    EXPECT_EQ(g_RankingSwaps[r3 + 0x50], 0xB000u);  // a score of 0 shows one 0
    EXPECT_EQ(g_RankingSwaps[r3 + 0x51], kRankingBlankSprite);

    EXPECT_EQ(g_RankingSwaps[r4 + 1], kRankingBlankSprite);  // negative grade
    EXPECT_EQ(g_RankingSwaps[r4 + 0x30], kRankingBlankSprite);  // negative achievements
    EXPECT_EQ(g_RankingSwaps.count(0xC07B8), 0u);  // headings stay in language 0
    EXPECT_EQ(g_RankingSwaps.count(0x20001), 0u);  // no two-player rows
}

// Uses the second sprite list, where a row has two names and two grades.
TEST_F(RankingTest, TwoPlayerRowsShowBothNamesAndGrades) {
    RankEntryBoth* rows = SysData_GetRankDataBoth();
    ASSERT_NE(rows, nullptr);
    // The third letter of the first name, code 3, is entry 40 + 3. The second name's codes 9 and
    // 11 lie above 8 and drop by one, to 48 and 50. Achievements of 100 fill all three places as
    // 0, 0, 1.
    rows[2] = {1000, {1, 2, 3, 0}, {9, 10, 11, 0}, 0, 5, 100};
    new CRanking(m_Root, 1, 0);
    Frame();
    EXPECT_TRUE(A2dMgr_IsSlotUsed(684));
    EXPECT_FALSE(A2dMgr_IsSlotUsed(683));
    const uint32_t r2 = 0x22000;
    EXPECT_EQ(g_RankingSwaps[r2 + 1], 0xB000u + 40);
    EXPECT_EQ(g_RankingSwaps[r2 + 2], 0xB000u + 45);
    EXPECT_EQ(g_RankingSwaps[r2 + 0x12], 0xA000u + 43);
    EXPECT_EQ(g_RankingSwaps[r2 + 0x20], 0xA000u + 48);
    EXPECT_EQ(g_RankingSwaps[r2 + 0x22], 0xA000u + 50);
    EXPECT_EQ(g_RankingSwaps[r2 + 0x30], 0xA000u + 91);
    EXPECT_EQ(g_RankingSwaps[r2 + 0x31], 0xA000u + 91);
    EXPECT_EQ(g_RankingSwaps[r2 + 0x32], 0xA000u + 92);
    // A score of 1000 has its 1 in the fourth place, offset 0x53.
    EXPECT_EQ(g_RankingSwaps[r2 + 0x53], 0xB000u + 1);
}

TEST_F(RankingTest, AfterAGameTheNewRowIsHighlightedAndTheDoneFlagEndsIt) {
    // Must be set before the task is built, as the row is already known right after construction.
    GmMgr_SetRankingHighlight(4);
    // Starts from a cleared done flag, so that it can only come from this task.
    Ranking_ClearFinished();
    auto* ranking = new CRanking(m_Root, 0, 0);
    EXPECT_EQ(ranking->GetHighlightRow(), 4);
    Frame();  // ready, and the first frame counted
    // With the frame above, 159 frames have passed and 501 remain, which makes 660 in total. The
    // highlight appears on the next frame, at 500.
    for (int i = 0; i < 158; ++i) Frame();
    EXPECT_EQ(ranking->GetRemaining(), 501.0f);
    EXPECT_FALSE(A2dMgr_IsSlotUsed(685));
    Frame();
    ASSERT_TRUE(A2dMgr_IsSlotUsed(685));
    EXPECT_TRUE(A2dMgr_IsLoop(685));
    float position[3];
    A2dMgr_GetPosition(685, position);
    // Rows are 66.5 apart, so row 4 puts the highlight at 266.
    EXPECT_EQ(position[1], 4 * 66.5f);
    ASSERT_EQ(m_Sound.played.size(), 2u);
    EXPECT_EQ(m_Sound.played[1].id, 0xA006C);
    // These frames bring the count from 500 down to 1, so the flag is still clear. One more frame
    // reaches 0 and sets it.
    for (int i = 0; i < 499; ++i) Frame();
    EXPECT_FALSE(GmMgr_IsRankingDone());
    Frame();
    EXPECT_TRUE(GmMgr_IsRankingDone());
    // Killed and deleted: the highlight is reset and the slots released.
    EXPECT_EQ(m_Root->GetFirstChild(), nullptr);
    EXPECT_EQ(GmMgr_GetRankingHighlight(), -1);
    for (int32_t slot : {681, 682, 683, 685}) EXPECT_FALSE(A2dMgr_IsSlotUsed(slot)) << slot;
    Ranking_ClearFinished();
    EXPECT_FALSE(GmMgr_IsRankingDone());
}

TEST_F(RankingTest, LanguageOneHeadingsTakeTheirImages) {
    testsupport::TempDir dir;
    GameSetting_LoadFrom(dir.Write("GameSettings.ini", "[GameSettings]\nLANGUAGE=CHINESE\n").c_str());
    new CRanking(m_Root, 0, 1);
    Frame();
    // The settings stay loaded through the frame that does the swaps and are dropped before the
    // checks, so later tests do not inherit the language.
    GameSetting_Unload();
    // The six headings and their replacements are numbered in step, so one offset serves both.
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(g_RankingSwaps[0xC07B8 + i], 0x1A0CA0 + i) << i;
}

}  // namespace
