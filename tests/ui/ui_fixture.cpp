/*
 * Implements the fake player manager and the frame loop that the UI tests share. FakePlayers
 * registers itself for the player calls, answers from fields a test can set and records what the
 * UI sends. UiTest prepares the global timer, pause and flag state, then steps the manager by
 * hand, with the slot recorder advancing after it.
 */
#include "ui_fixture.h"

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_small_panels.h"

namespace uitest {

FakePlayers::FakePlayers() {
    PlayerMgr_SetQueries(this);
    PlayerMgr_SetGameCalls(this);
}

FakePlayers::~FakePlayers() {
    PlayerMgr_SetQueries(nullptr);
    PlayerMgr_SetGameCalls(nullptr);
}

// A negative side means nobody plays, 2 means both, and 0 or 1 only that player: side 0 gives 0
// for player 1.
int32_t FakePlayers::IsPlaying(int32_t player, int32_t) {
    if (side < 0) return 0;
    return side == 2 || side == player ? 1 : 0;
}

void FakePlayers::Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t) {
    // The last argument is left out of the text, so tests cannot check it here.
    log.push_back("command " + std::to_string(player) + " " + std::to_string(command) + " " + std::to_string(value) +
                  " type " + std::to_string(type));
}

int32_t FakePlayers::GetStat(int32_t player, int32_t kind, int32_t index) {
    if (kind != 6 || (player != 0 && player != 1) || index < 0 || index > 3) return 0;
    return chapterScores[player][index];
}

void FakePlayers::SetDamageReduction(int32_t player, float rate) {
    if (player == 0 || player == 1) damageReduction[player] = rate;
}

void FakePlayers::SetFinalScore(int32_t total, int32_t player) {
    if (player == 0 || player == 1) finalScore[player] = total;
}

void FakePlayers::SetEntryName(const int32_t chars[3], int32_t player) {
    if (player != 0 && player != 1) return;
    for (int32_t i = 0; i < 3; ++i) entryName[player][i] = chars[i];
}

void UiTest::SetUp() {
    FrameTimer_Init({0, 1, 5, 20, 5});
    FrameTimer_SetInvariableRate(60);
    g_CPauseMgr.Init();
    UI_SetContinueTypeFlag(1);
    UI_ResetCharacterInfoShown();
    m_Tasks = std::make_unique<MlTaskSystem>();
    m_Root = new MlTask(m_Tasks.get());
}

// The manager goes before the task system, since it was created under m_Root. Pause level and look
// flag are globals, so they are put back.
void UiTest::TearDown() {
    DestroyManager();
    m_Tasks.reset();
    g_CPauseMgr.Init();
    UI_SetContinueTypeFlag(1);
    FrameTimer_Term();
}

void UiTest::Frame() {
    CUIMgr* mgr = g_CUIMgr;
    ASSERT_NE(mgr, nullptr);
    mgr->Pre();
    mgr->Main();
    mgr->Draw();
    // Advancing last means the manager sees in each frame the animation as the previous one left
    // it.
    m_Slots.Advance();
}

void UiTest::Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
}

void UiTest::SetPauseLevel(uint16_t level) { g_CPauseMgr.SetLevel(level); }

CUIMgr* UiTest::Manager() {
    // The new object is not kept here: the return relies on the constructor storing it in
    // g_CUIMgr.
    if (g_CUIMgr == nullptr) new CUIMgr(m_Root);
    return g_CUIMgr;
}

void UiTest::DestroyManager() { delete g_CUIMgr; }

}  // namespace uitest
