/*
 * Turns the players' stage statistics into grades and bonuses, then hands them to a screen, the
 * shell and the LED panel. Start runs the sequence: Grade fills the per-player arrays and
 * ShowResult builds the screen and the messages from them, so the order matters. Main then updates
 * the screen until it reports its end, which callers poll through IsFinished. The free functions
 * reach the current task through one global pointer, set by the constructor and cleared by the
 * destructor.
 */
#include "game/stage_result.h"

#include "app/frame_capture.h"
#include "app/pause_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "game/game_mgr_services.h"
#include "game/game_statistics.h"
#include "player/player_mgr_services.h"
#include "script/check/check_stage_script_mgr.h"
#include "ui/screens/ui_stage_result.h"

namespace {

StageResult* g_StageResult = nullptr;

constexpr int32_t kStageResultFinalChapter = 3;
constexpr int32_t kStageResultScoreStat = 6;
constexpr int32_t kStageResultBonusStat = 14;
constexpr int32_t kStageResultGradeRecord = 8;

// Five rising thresholds per stage 0-3.
constexpr int32_t kStageResultTwoPlayerThresholds[4][5] = {
    {80000, 95000, 120000, 150000, 185000},
    {90000, 110000, 140000, 185000, 235000},
    {100000, 120000, 150000, 190000, 215000},
    {100000, 120000, 145000, 180000, 215000},
};
// Each threshold here is above its two-player counterpart (140000 against 80000 for the first), so
// one player alone needs a higher score for the same grade.
constexpr int32_t kStageResultOnePlayerThresholds[4][5] = {
    {140000, 160000, 190000, 240000, 280000},
    {200000, 270000, 310000, 370000, 440000},
    {200000, 240000, 290000, 350000, 410000},
    {150000, 180000, 205000, 250000, 300000},
};

}  // namespace

char StageResult_GradeLetter(int32_t grade) {
    static constexpr char kLetters[kStageResultGradeCount] = {'S', 'A', 'B', 'C', 'D', 'E'};
    return grade >= 0 && grade < kStageResultGradeCount ? kLetters[grade] : '?';
}

int32_t StageResult_GradeOf(int32_t stage, int32_t score, bool bothPlaying) {
    if (stage < 0 || stage > 3) return 5;
    const int32_t* thresholds = bothPlaying ? kStageResultTwoPlayerThresholds[stage] : kStageResultOnePlayerThresholds[stage];
    // The first threshold above the score decides. One player on stage 0 with 200000 passes
    // 140000, 160000 and 190000 but is below 240000 at i = 3, giving grade 2, a 'B'. A score equal
    // to a threshold counts as reaching it, so 280000 gives 0, an 'S'.
    for (int32_t i = 0; i < 5; ++i) {
        if (score < thresholds[i]) return 5 - i;
    }
    return 0;
}

int32_t StageResult_BonusOf(int32_t chapter, int32_t bonusStatistic) {
    if (chapter == kStageResultFinalChapter) return 0;
    // Tested from the top down, so each line only sees values below the one before: 85 fails the
    // first test and earns 25. Anything under 50 earns nothing.
    if (bonusStatistic >= 90) return 30;
    if (bonusStatistic >= 80) return 25;
    if (bonusStatistic >= 70) return 20;
    if (bonusStatistic >= 60) return 15;
    if (bonusStatistic >= 50) return 10;
    return 0;
}

StageResult::StageResult(MlTask* parent) : MlTask(parent) { g_StageResult = this; }

StageResult::~StageResult() {
    RemoveScreen();
    // A newer task may have taken over the pointer by now; the test keeps this one from clearing
    // it.
    if (g_StageResult == this) g_StageResult = nullptr;
}

void StageResult::Start() {
    ShellMgr_Send(GAME_MSG_STAGE_COMPLETED, nullptr, 0);
    Grade();
    ShowResult();
    // A capture for end-to-end checks once the grades are up (frames at 60 Hz).
    FrameCapture_Request("stage_result", 240);
}

void StageResult::Grade() {
    const int32_t chapter = GmMgr_GetChapterNo();
    const int32_t stage = GmMgr_GetStageNo();
    const bool bothPlaying = PlayerMgr_IsPlaying(2, 0) != 0;
    // Both players are graded and recorded, playing or not; ShowResult is where a player who is
    // not playing is left out of the shell messages.
    for (int32_t player = 0; player < 2; ++player) {
        m_Score[player] = PlayerMgr_GetStat(player, kStageResultScoreStat, chapter, 0);
        m_Bonus[player] = StageResult_BonusOf(chapter, PlayerMgr_GetStat(player, kStageResultBonusStat, 0, 0));
        m_Grade[player] = static_cast<uint8_t>(StageResult_GradeOf(stage, m_Score[player], bothPlaying));
        GameStatistics_Record(kStageResultGradeRecord, player, stage, m_Grade[player]);
    }
}

void StageResult::ShowResult() {
    // Removing an earlier screen first lets Start run again without losing the pointer to it.
    RemoveScreen();
    m_Screen = new UIStageResult(m_Grade[0], m_Grade[1], m_Bonus[0], m_Bonus[1]);
    m_Finished = 0;
    for (int32_t player = 0; player < 2; ++player) {
        if (PlayerMgr_IsPlaying(player, 0) == 0) continue;
        const uint32_t score = static_cast<uint32_t>(m_Score[player]);
        // Seven bytes: player number from 1, a zero, the grade letter, then the score with its
        // highest byte first. A score of 200000 ends in 0, 3, 13, 64.
        const uint8_t message[7] = {
            static_cast<uint8_t>(player + 1),  0, static_cast<uint8_t>(StageResult_GradeLetter(m_Grade[player])),
            static_cast<uint8_t>(score >> 24), static_cast<uint8_t>(score >> 16), static_cast<uint8_t>(score >> 8),
            static_cast<uint8_t>(score),
        };
        ShellMgr_Send(GAME_MSG_STAGE_RESULTS, message, sizeof(message));
    }
    PanelMgr_PlayLedPattern(LED_PATTERN_STAGE_RESULT);
}

void StageResult::RemoveScreen() {
    if (m_Screen == nullptr) return;
    m_Screen->DeleteThis();
    // The cleared pointer is what Main and Draw test. m_Finished is left as it was, so a finished
    // result stays finished after its screen is gone, until ShowResult resets it.
    m_Screen = nullptr;
}

void StageResult::Main() {
    // Only the update stops while this pause group is halted; Draw has no such test and goes on
    // showing the screen.
    if (!g_CPauseMgr.IsRunning(3) || m_Screen == nullptr) return;
    m_Screen->Update();
    if (m_Screen->IsFinished()) m_Finished = 1;
}

void StageResult::Draw() {
    if (m_Screen != nullptr) m_Screen->Draw();
}

StageResult* StageResult_Create(MlTask* parent) { return new StageResult(parent); }
StageResult* StageResult_Get() { return g_StageResult; }

void StageResult_Start() {
    if (g_StageResult != nullptr) g_StageResult->Start();
}

bool StageResult_IsUIEnd() {
    if (CheckStageScriptMgr_IsEnabled()) return true;
    return g_StageResult != nullptr && g_StageResult->IsFinished();
}

void StageResult_RemoveScreen() {
    if (g_StageResult != nullptr) g_StageResult->RemoveScreen();
}
