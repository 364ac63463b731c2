/*
 * Checks how a finished stage is graded, reported and shown. Two plain tests pin the grade and
 * bonus tables; the fixture tests then run a whole result. Fakes hold the chapter, the scores and
 * the bonus values, StageResult_Create makes the object under a task root, and StageResult_Start
 * turns those inputs into the screen, the statistics, an LED pattern and shell messages, which are
 * read back from the other end of the link. The screen ends by counting task frames, which the
 * shared pause level can hold, so the fixture resets that level before and after a test.
 */
#include "game/stage_result.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "framework/task/ml_task_system.h"
#include "game/game_statistics.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/cabinet/fake_shell.h"
#include "support/game/fake_managers.h"
#include "ui/screens/ui_stage_result.h"
#include "support/cabinet/steady_shell_link.h"

using testsupport::FakeGameMgr;
using testsupport::FakeShell;
using testsupport::FakeStatPlayers;
using testsupport::LedPatternRecorder;
using testsupport::ShellPacket;

namespace {

// Scores are tried on both sides of a threshold: with both playing in row 0, 79999 is grade 5 and
// 80000 is 4, 184999 is 1 and 185000 is 0. The same score can differ by player count: 185000 in
// row 1 is grade 1 for two players and 5 for one. Rows -1 and 4 lie outside the table and give 5
// whatever the score.
TEST(StageResultGrades, ThresholdTablesByStageAndPlayers) {
    struct Case {
        int32_t stage, score;
        bool both;
        int32_t grade;
    };
    const Case cases[] = {
        {1, 185000, true, 1},  {1, 185000, false, 5}, {0, 79999, true, 5},   {0, 80000, true, 4},
        {0, 184999, true, 1},  {0, 185000, true, 0},  {2, 149999, true, 3},  {3, 215000, true, 0},
        {0, 280000, false, 0}, {1, 439999, false, 1}, {2, 240000, false, 3}, {3, 204999, false, 3},
        {3, 205000, false, 2}, {-1, 999999, true, 5}, {4, 999999, false, 5}, {0, -5, false, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StageResult_GradeOf(c.stage, c.score, c.both), c.grade) << c.stage << " " << c.score << " " << c.both;
    }
    EXPECT_EQ(StageResult_GradeLetter(0), 'S');
    EXPECT_EQ(StageResult_GradeLetter(5), 'E');
    // Grades run from 0 to 5, and a number past the last one gives '?' instead of a read beyond
    // the letters.
    EXPECT_EQ(StageResult_GradeLetter(6), '?');
}

// A tier starts exactly at its lower bound: 49 gives 0 and 50 gives 10, 89 gives 25 and 90 gives
// 30. Values above 90 stay at 30, and first argument 3 gives no bonus for any of them.
TEST(StageResultGrades, BonusTiersAndTheFinalChapter) {
    const int32_t stats[] = {0, 49, 50, 59, 60, 70, 80, 89, 90, 150};
    const int32_t bonuses[] = {0, 0, 10, 10, 15, 20, 25, 25, 30, 30};
    for (size_t i = 0; i < sizeof(stats) / sizeof(stats[0]); ++i) {
        EXPECT_EQ(StageResult_BonusOf(0, stats[i]), bonuses[i]) << stats[i];
        EXPECT_EQ(StageResult_BonusOf(3, stats[i]), 0) << stats[i];
    }
}

// Supplies what a stage result works with: statistics, a connected shell link, and fakes for the
// game, the players and the LED panel.
class StageResultTest : public testing::Test {
protected:
    void SetUp() override {
        GameStatistics_Create();
        testsupport::CreateSteadyShellLink(m_Shell.Port());
        // The link has to be accepted before a test starts a result, or the messages would have no
        // reader.
        ASSERT_TRUE(m_Shell.Accept());
        g_CPauseMgr.SetLevel(0);
        m_Root = new MlTask(&m_Tasks);
    }
    void TearDown() override {
        // The root goes first, while the shell manager and the statistics still exist for the
        // tasks under it.
        delete m_Root;
        ShellMgr_Destroy();
        GameStatistics_Destroy();
        g_CPauseMgr.SetLevel(0);
    }
    // Drains the link until a read brings nothing and keeps only the two stage messages, in order
    // of arrival. Packets read here are gone, so a second call sees only later ones.
    std::vector<ShellPacket> StageMessages() {
        std::vector<ShellPacket> out;
        ShellPacket packet;
        while (m_Shell.Read(&packet, 100)) {
            if (packet.code == GAME_MSG_STAGE_COMPLETED || packet.code == GAME_MSG_STAGE_RESULTS) out.push_back(packet);
        }
        return out;
    }

    FakeShell m_Shell;
    FakeGameMgr m_Game;
    FakeStatPlayers m_Players;
    LedPatternRecorder m_Leds;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
};

TEST_F(StageResultTest, GradesReportsAndRecordsEachPlayingPlayer) {
    m_Game.chapter = 1;
    m_Game.stage = 2;
    // Four different bytes make the byte order visible in the message below. The score's second
    // index equals m_Game.chapter, here 1.
    m_Players.chapterScore[0][1] = 0x01020304;  // 16909060: grade S on stage 2
    m_Players.chapterScore[1][1] = 150000;      // B with both playing
    m_Players.bonusStat[0] = 95;
    m_Players.bonusStat[1] = 55;
    StageResult* result = StageResult_Create(m_Root);
    ASSERT_EQ(StageResult_Get(), result);
    StageResult_Start();

    EXPECT_EQ(result->GetGrade(0), 0);
    EXPECT_EQ(result->GetGrade(1), 2);
    EXPECT_EQ(result->GetBonus(0), 30);
    EXPECT_EQ(result->GetBonus(1), 10);
    ASSERT_NE(result->GetScreen(), nullptr);
    EXPECT_EQ(result->GetScreen()->GetGrade(0), 0);
    EXPECT_EQ(result->GetScreen()->GetGrade(1), 2);
    EXPECT_EQ(result->GetScreen()->GetBonus(0), 30);
    EXPECT_EQ(result->GetScreen()->GetBonus(1), 10);
    // The statistics record the grade number, not the letter: 0 for the first player and 2 for the
    // second.
    EXPECT_EQ(GameStatistics_GetGroupValue(0, 2), 0);
    EXPECT_EQ(GameStatistics_GetGroupValue(1, 2), 2);
    EXPECT_EQ(LedPatternRecorder::Patterns(), std::vector<int32_t>{LED_PATTERN_STAGE_RESULT});

    const std::vector<ShellPacket> messages = StageMessages();
    // One message for the completed stage, then one for each of the two players.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].code, GAME_MSG_STAGE_COMPLETED);
    EXPECT_TRUE(messages[0].payload.empty());
    EXPECT_EQ(messages[1].payload, (std::vector<uint8_t>{1, 0, 'S', 1, 2, 3, 4}));
    EXPECT_EQ(messages[2].payload, (std::vector<uint8_t>{2, 0, 'B', 0x00, 0x02, 0x49, 0xF0}));

    // The screen runs 640 real frames, here 160 frames of 4; the pause holds it.
    FrameTimer_Init({0, 1, 5, 20, 5});
    // A rate of 15 makes one frame stand for 60 / 15 = 4 real frames.
    FrameTimer_SetInvariableRate(15);
    EXPECT_FALSE(StageResult_IsUIEnd());
    g_CPauseMgr.SetLevel(3);
    // 200 frames are more than the 160 the screen needs, so it would have ended here if the pause
    // didn't hold its count.
    for (int32_t i = 0; i < 200; ++i) m_Tasks.RunMain();
    EXPECT_FALSE(StageResult_IsUIEnd());
    g_CPauseMgr.SetLevel(0);
    // 159 frames make 636 real frames, just short of 640; the single frame after the check reaches
    // it.
    for (int32_t i = 0; i < 159; ++i) m_Tasks.RunMain();
    EXPECT_FALSE(StageResult_IsUIEnd());
    m_Tasks.RunMain();
    EXPECT_TRUE(StageResult_IsUIEnd());
    FrameTimer_Term();
    StageResult_RemoveScreen();
    EXPECT_EQ(result->GetScreen(), nullptr);
}

// 205000 is the lowest score for grade 2 in row 3 with one player, so this also shows that the
// one-player table is chosen. The value 99 would earn 30 in chapter 0 but earns nothing here.
TEST_F(StageResultTest, ASinglePlayerInTheFinalChapterGetsNoBonus) {
    m_Game.chapter = 3;
    m_Game.stage = 3;
    m_Players.playing[0] = false;
    m_Players.chapterScore[1][3] = 205000;
    m_Players.bonusStat[1] = 99;
    StageResult* result = StageResult_Create(m_Root);
    StageResult_Start();
    EXPECT_EQ(result->GetBonus(0), 0);
    EXPECT_EQ(result->GetBonus(1), 0);
    EXPECT_EQ(result->GetGrade(1), 2);
    const std::vector<ShellPacket> messages = StageMessages();
    ASSERT_EQ(messages.size(), 2u);
    // The remaining player is still reported as number 2: the number comes from the player's slot,
    // not from the order of the messages.
    EXPECT_EQ(messages[1].payload[0], 2);
    EXPECT_EQ(messages[1].payload[2], 'B');
}

// No result is created here, so Start must send nothing and the screen doesn't count as ended.
// Enabling the script checker makes the end report true, so a checked script that waits for it can
// go on. The switch is shared and is turned off again for later tests.
TEST_F(StageResultTest, WithoutAResultOnlyTheCheckerEndsTheScreen) {
    EXPECT_FALSE(StageResult_IsUIEnd());
    StageResult_Start();  // nothing to start
    EXPECT_TRUE(StageMessages().empty());
    CheckStageScriptMgr_SetEnabled(true);
    EXPECT_TRUE(StageResult_IsUIEnd());
    CheckStageScriptMgr_SetEnabled(false);
}

}  // namespace
