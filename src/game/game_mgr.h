// CGameMgr: the task that runs one game from the start press to the return to attract. It owns
// the stage-level flow (managers, stage select, loading, scenes, continues, final result, name
// entry and ranking) as a numbered state machine that other areas read and move on through
// GmMgr_Request and the stage script's signals.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"
#include "game/game_mgr_continue_calls.h"
#include "game/game_mgr_services.h"

// Play states (the numbers are public: other areas read them).
enum GameMgrState : int32_t {
    GM_STATE_GAME_START = 0,
    GM_STATE_DEVELOPMENT_SELECT = 1,
    GM_STATE_SELECT_SETUP = 2,
    GM_STATE_SELECT = 3,
    GM_STATE_LOADING_START = 4,
    GM_STATE_LOADING = 5,
    GM_STATE_STAGE_START = 6,
    GM_STATE_IN_STAGE = 7,
    GM_STATE_CONTINUE_OFFER = 8,
    GM_STATE_CONTINUE_COUNTDOWN = 9,
    GM_STATE_COMING_SOON = 10,
    GM_STATE_COMING_SOON_WAIT = 11,
    GM_STATE_GAME_OVER = 12,
    GM_STATE_GAME_OVER_FINISH = 13,
    GM_STATE_RETURN_TO_ATTRACT = 14,
    GM_STATE_ENDING_START = 15,
    GM_STATE_ENDING_WAIT = 16,
    GM_STATE_ENDING = 17,
    GM_STATE_ENDING_SCREEN = 18,
    GM_STATE_FINAL_RESULT_START = 21,
    GM_STATE_FINAL_RESULT = 22,
    GM_STATE_NAME_ENTRY_START = 23,
    GM_STATE_NAME_ENTRY = 24,
    GM_STATE_RANKING = 25,
    GM_STATE_RANKING_WAIT = 26,
};

enum GameMgrSignal : int32_t {
    SIGNAL_SCENE_STARTED = 5,
    SIGNAL_SCENE_ENDED = 6,
    SIGNAL_AUTO_TEST_ENDED = 7,
};

// One gameplay manager created in state 0: its name and its creator (null: nothing to create).
struct GameMgrCreator {
    const char* name;
    void (*create)(MlTask* parent);
};

class CGameMgr : public MlTask, public GmMgrQueries, public GmMgrContinueCalls {
public:
    explicit CGameMgr(MlTask* parent);
    ~CGameMgr() override;

    void Pre() override {}
    void Main() override;
    void Draw() override;
    void Post() override {}

    // GmMgrQueries
    int32_t GetChapterNo() override { return m_Chapter; }
    int32_t GetSceneNo() override { return m_Scene; }
    int32_t GetStageNo() override { return GetChapterStage(-1); }
    int32_t GetState() override { return m_State; }
    uint64_t GetFrameCount() override { return m_FrameCount; }
    int32_t GetAutoPlayType(int32_t player) override;
    void Request(int32_t request) override { HandleRequest(request); }

    // GmMgrContinueCalls: the flags are kept for the game's flow; nothing in the play states cuts
    // a countdown short or keeps an item record.
    void SetContinueFlagA(int32_t value) override { m_ContinueFlagA = value; }
    void SetContinueFlagB(int32_t value) override { m_ContinueFlagB = value; }
    int32_t GetContinueFlagA() const { return m_ContinueFlagA; }
    int32_t GetContinueFlagB() const { return m_ContinueFlagB; }

    // Jumps to a state; the states no transition enters are reached this way.
    void SetState(int32_t state) { m_State = state; }
    int32_t HandleRequest(int32_t request);
    void OnSignal(int32_t signal);

    int32_t GetChapterStage(int32_t chapter) const;
    int32_t GetStartSceneNo() const { return m_StartScene; }
    void SetSceneNo(int32_t scene) { m_Scene = scene; }
    bool IsStageCleared(int32_t stage) const { return stage >= 0 && stage < 4 && m_StageCleared[stage] != 0; }
    bool IsFinalBossDefeated() const { return m_FinalBossDefeated != 0; }
    float GetCountdown() const { return m_Countdown; }
    int32_t GetSubState() const { return m_SubState; }
    int32_t GetSelectCursor() const { return m_SelectCursor; }
    double GetGameTimeGS() const { return static_cast<double>(m_TimeGSFrames) + m_TimeGSFraction; }
    double GetGameTimeNOGS() const { return static_cast<double>(m_TimeNOGSFrames) + m_TimeNOGSFraction; }
    void SetFinalFlag(int32_t flag) { m_FinalFlag = flag; }
    int32_t GetPlayerDelayEnter() const { return m_PlayerDelayEnter; }
    void SetPlayerDelayEnter(int32_t flag) { m_PlayerDelayEnter = flag != 0 ? 1 : 0; }
    int32_t GetDefaultPickedItem() const { return m_DefaultPickedItem; }
    void SetDefaultPickedItem(int32_t flag) { m_DefaultPickedItem = flag != 0 ? 1 : 0; }
    int32_t GetCanKill() override { return m_CanKill; }
    void SetCanKill(int32_t flag) { m_CanKill = flag != 0 ? 1 : 0; }
    // The player joined during the scene and enters at the next scene start.
    void MarkPlayerEntered(int32_t player) {
        if (player == 0 || player == 1) m_PlayerEntered[player] = 1;
    }

private:
    int32_t RunState();
    int32_t StateGameStart();
    int32_t StateSelectSetup();
    int32_t StateSelect();
    int32_t StateLoadingStart();
    int32_t StateLoading();
    int32_t StateStageStart();
    int32_t StateContinueOffer();
    int32_t StateContinueCountdown();
    int32_t StateGameOver();
    int32_t StateGameOverFinish();
    int32_t StateFinalResult();
    int32_t StateNameEntry();
    int32_t StateDevelopmentSelect();
    int32_t StateComingSoon();
    int32_t StateComingSoonWait();
    int32_t StateEndingStart();
    int32_t StateEnding();
    void EnterGameOver();
    void OnSceneStarted();
    void OnSceneEnded();
    // In the stage: ends a stage whose script failed, and in the automated-test mode the run
    // when the stage outlives its script (game_mgr_stage_script.cpp).
    void WatchStageScript();
    void ChooseStage(int32_t stage);
    void InsertRankingEntry();
    bool EarnsRankingPlace() const;
    void SendStageLoading(int32_t done);

    int32_t m_State = 0;
    int32_t m_FinalFlag = 0;
    uint8_t m_PlayerDelayEnter = 0;
    uint8_t m_DefaultPickedItem = 0;
    int32_t m_PlayerEntered[2] = {};
    int32_t m_CanKill = 1;
    int32_t m_ContinueFlagA = 0;
    int32_t m_ContinueFlagB = 0;
    int32_t m_SelectCursor = 0;
    int32_t m_StageCleared[4] = {};
    int32_t m_ChapterStage[4] = {-1, -1, -1, -1};
    int32_t m_Chapter = 0;
    int32_t m_StartScene = 0;
    int32_t m_Scene = 0;
    int32_t m_FinalBossDefeated = 0;
    float m_Countdown = 0.0f;
    float m_CountdownMark = 0.0f;
    float m_SelectTime = 0.0f;
    int32_t m_LightElevation = 0;
    int32_t m_LightAzimuth = 0;
    float m_LightColour[4] = {};
    uint64_t m_FrameCount = 0;
    int32_t m_LoggedState = -1;  // the state the log last named
    uint64_t m_TimeGSFrames = 0;
    double m_TimeGSFraction = 0.0;
    uint64_t m_TimeNOGSFrames = 0;
    double m_TimeNOGSFraction = 0.0;
    int32_t m_SubState = -1;
    int32_t m_Hover[2] = {-1, -1};
    int32_t m_PrevPointed[4] = {};
    int32_t m_LastShownSecond = -1;
    float m_SelectAnimTime = 0.0f;
    // The frame the stage script was first seen ended (returned or failed); -1 while it runs.
    int64_t m_StageScriptEndedFrame = -1;
    // Frames left of a failed stage's result screen before the stage ends without it; -1: none.
    int32_t m_FailedStageResultFrames = -1;
};

// Frames a failed stage's result screen may take; the stage then ends without it.
inline constexpr int32_t kFailedStageResultFrames = 1800;
// Frames an automated-test run lets a stage go on after its script ended.
inline constexpr int64_t kStageAfterScriptFrames = 600;

// The game manager; null without one.
CGameMgr* GmMgr_Get();
// Replaces the list of gameplay managers that state 0 creates (null: the built-in list), so a
// test can watch the order without building every manager.
void GmMgr_SetManagerCreators(const GameMgrCreator* creators, int32_t count);
// Game score of the playing side (both players summed when both play); 0 without a manager.
int32_t GmMgr_GetGameScore();
int32_t GmMgr_GetPlayerGameScore(int32_t player);
// The quit type of the last game (0-4) and the ranking place of the last entry (-1: none).
int32_t GmMgr_GetQuitType();
// Kept for the aging report printed when the game manager ends.
void GmMgr_SetQuitType(int32_t type);
// Set when the stage-select screen has closed; read by the UI screens.
bool GmMgr_IsStageSelectFinished();
float GmMgr_GetInitialSelectCountdown();
// The stage a gun aim point hovers on the select screen (open rectangles), -1 for none; with
// stages 0-2 cleared only the central target of stage 3 counts.
int32_t GmMgr_HoverStage(float x, float y, const bool cleared[4]);
int32_t GmMgr_GetLastRankingPlace();
