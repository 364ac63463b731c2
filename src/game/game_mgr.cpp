/*
 * Runs one game from its start to the return to the attract mode as a state machine. Main calls
 * RunState until a handler returns 0, so several states can pass within one frame, and a handler
 * that returns 1 has to move the state on or the loop would not end. HandleRequest and the script
 * signals also change the state: the end of a scene leads to the next stage's selection or to the
 * final result. The aging record, the last ranking place and the creator list are kept outside the
 * class and outlive a manager.
 */
#include "game/game_mgr.h"
#include "game/game_mgr_select_scene.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

#include "app/app_exit.h"
#include "app/display_mode.h"
#include "app/exec_options.h"
#include "app/frame_capture.h"
#include "framework/base/vo_debug.h"
#include "game/game_state_digest.h"
#include "game/game_state_numbers.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/credit/credit_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "enemy/ally_shield_mark.h"
#include "entry/app_pump.h"
#include "game/config_scripts.h"
#include "game/development_select.h"
#include "cabinet/sysdata/rank_data.h"
#include "game/achievement/achievement_system.h"
#include "game/diff_mgr.h"
#include "game/game_log.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_banks.h"
#include "game/game_mgr_camera.h"
#include "game/job_mgr.h"
#include "game/game_mgr_rules.h"
#include "game/game_setting.h"
#include "game/game_statistics.h"
#include "game/mode_ctrl.h"
#include "game/mode_task_services.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "game/stage_result.h"
#include "game/subtitle_mgr.h"
#include "game/subtitle_mgr_services.h"
#include "objects/article_game_calls.h"
#include "physics/physics_world.h"
#include "render/background/dp_tex.h"
#include "player/player_game_calls.h"
#include "player/weapon_mgr_services.h"
#include "player/player_mgr_services.h"
#include "player/special/shock_wave.h"
#include "render/render_channel_services.h"
#include "render/light_mgr.h"
#include "render/render_game_calls.h"
#include "render/background/sofdec_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_math_types.h"
#include "sound/sound_mgr.h"
#include "ui/event/combo_event.h"
#include "ui/event/lever_event.h"
#include "ui/ui_game_calls.h"
#include "ui2d/anim/a2d_slots.h"
#include "vfx/objects/stage_effect_removers.h"

namespace {

// Set by the constructor and cleared by the destructor; while it is set, CGameMgr_Create refuses a
// second manager.
CGameMgr* g_GameMgr = nullptr;
// Quit type, game count and start times of the run's games (printed at each game's end).
GameAgingRecord g_GameMgrAging;
// Counted from 0, so the log adds 1; it stays -1 until a game enters the ranking and is kept for
// later games.
int32_t g_GameMgrLastRankingPlace = -1;
// Null selects the built-in list below. The array is not copied, so it must still exist when
// StateGameStart reads it.
const GameMgrCreator* g_GameMgrCreators = nullptr;
int32_t g_GameMgrCreatorCount = 0;

constexpr int32_t kGameMgrLastChapter = 3;
// 2D slots 1 to this one hold the game's screens; all are released with the game manager.
constexpr int32_t kGameMgrLastGameSlot = 626;
constexpr int32_t kGameMgrGameTargetChannel = 7;

// The package goes into the upper 16 bits and the cue into the lower: package 10 with cue 6 is
// 655366.
void GameMgrPlaySE(int32_t package, int32_t cue, float volume = 1.0f) {
    SoundMgr_PlaySE(package << 16 | cue, volume);
}

void GameMgrCreatePlayerMgr(MlTask* parent) { PlayerMgr_Create(parent); }
void GameMgrCreateCamCtrl(MlTask* parent) { CamCtrlMgr_Create(parent); }
void GameMgrCreateSceneMgr(MlTask* parent) { SceneMgr_Create(parent); }
void GameMgrCreateStageResult(MlTask* parent) { StageResult_Create(parent); }
void GameMgrCreateSubTitle(MlTask* parent) { SubTitleMgr_Create(parent); }
void GameMgrCreateDynamicsWorld(MlTask* parent) { DynamicsWorldProxy_Create(parent); }
void GameMgrCreateLightMgr(MlTask* parent) { LightMgr_Create(parent); }
void GameMgrCreateWeaponMgr(MlTask* parent) { WeaponMgr_Create(parent); }
void GameMgrCreateFogMgr(MlTask* parent) { FogMgr_Create(parent); }
void GameMgrCreateShadowMgr(MlTask* parent) { ShadowMgr_Create(parent); }
void GameMgrCreateLeverEvent(MlTask* parent) { CreateLeverEvent(parent); }
void GameMgrCreateComboEvent(MlTask* parent) { ComboEvent_Create(parent); }

// In creation order; managers not built yet have no creator.
const GameMgrCreator kGameMgrBuiltInCreators[] = {
    {"PlayerMgr", GameMgrCreatePlayerMgr},   {"CamCtrlMgr", GameMgrCreateCamCtrl},
    {"SceneMgr", GameMgrCreateSceneMgr},     {"DynamicsWorld", GameMgrCreateDynamicsWorld},
    {"LightMgr", GameMgrCreateLightMgr},                   {"FogMgr", GameMgrCreateFogMgr},
    {"ShadowMgr", GameMgrCreateShadowMgr},                {"StageResult", GameMgrCreateStageResult},
    {"SubTitleMgr", GameMgrCreateSubTitle},  {"PlayerWeaponMgr", GameMgrCreateWeaponMgr},
    {"LeverEvent", GameMgrCreateLeverEvent}, {"AchievementSystem", CreateAchievementSystem},
    {"ComboEvent", GameMgrCreateComboEvent},
};

bool GameMgrAutomatedTest() { return IsExecOptionSet(EXEC_OPT_JENKINS_TEST_MODE); }

// Three name codes as text, a space for a code without a character.
std::string GameMgrRankName(const int32_t* codes) {
    std::string name;
    for (int32_t i = 0; i < 3; ++i) {
        const char c = RankName_CodeToChar(codes[i]);
        name += c != '\0' ? c : ' ';
    }
    return name;
}

}  // namespace

// Registers this object as the running game and resets what an earlier game may have left: pause
// state, sounds, video layer, credit state and difficulty. The managers of the play itself are
// created later, in StateGameStart.
CGameMgr::CGameMgr(MlTask* parent) : MlTask(parent) {
    g_GameMgr = this;
    GmMgr_SetQueries(this);
    GmMgr_SetContinueCalls(this);
    g_GameMgrAging.gameStartTime = static_cast<int64_t>(std::time(nullptr));
    // Zero means no game has started yet in this run. Later games keep the first value, because
    // the report's total time is measured from it.
    if (g_GameMgrAging.firstGameStartTime == 0) g_GameMgrAging.firstGameStartTime = g_GameMgrAging.gameStartTime;
    g_GameMgrAging.quitType = 0;
    // The destructor builds a listener from the same object and method to remove this one, so the
    // two must stay alike.
    ScriptMgr_AddSignalListener(ScriptMgr::SignalListener(this, &CGameMgr::OnSignal));
    RunConfigScripts();
    // The cleared marks start from tuning values, so stages can count as cleared from the outset;
    // OnSceneEnded sets further ones.
    m_StageCleared[0] = GetTuningInt("STAGE1_CLEAR_STATE");
    m_StageCleared[1] = GetTuningInt("STAGE2_CLEAR_STATE");
    m_StageCleared[2] = GetTuningInt("STAGE3_CLEAR_STATE");
    UIMgr_SetPipCounterValue(1);
    CreditMgr_SetDisplayVisible(1);
    GameStatistics_Create();
    SofdecMgr_StopLayer(0);
    g_CPauseMgr.Init();
    for (int32_t player = 0; player < 2; ++player) CreditMgr_SetPlayerActive(player, 0);
    SoundMgr_StopAll(1);
    DiffMgr_Update(0);
    App_SetExtraPumpCount(0);
    GmMgr_SetGIShadowColor(1.0f, 1.0f, 1.0f, 0.01f, 0.01f, 0.01f);
    EnemyTexVariant_Create();
}

// Takes down the screens, effects and scene, then unregisters the manager. g_GameMgr stays set
// until near the end, so the calls before that can still reach this object through GmMgr_Get.
CGameMgr::~CGameMgr() {
    ArticleGlobals_ClearBoostFlag();
    UIScreens_ResetValues();
    RenderLayer_ClearStageEnv();
    CreditMgr_ClearEventQueue();
    StageEffects_RemoveAll();
    InfiniteOcean_SetEnabled(0);
    RenderGame_DestroyOceanMesh();
    EnemyTexVariant_Destroy();
    AllyShieldMark::ResetWarning();
    for (int32_t player = 0; player < 2; ++player) {
        CreditMgr_SetPlayerActive(player, 0);
        // The start that began this game is spent: the attract loop must not start another.
        CreditMgr_SetStartRequest(player, 0);
    }
    UIMgr_RemoveContinueCount();
    UIMgr_Clear();
    GameStatistics_Destroy();
    m_CanKill = 1;
    // Slot 0 is left out because it does not belong to the game's screens.
    for (int32_t slot = 1; slot <= kGameMgrLastGameSlot; ++slot) A2dMgr_ReleaseSlot(slot);
    for (int32_t player = 0; player < 2; ++player) {
        PlayerGun_Reset(player, 0);
        PlayerGun_ResetCobot(player);
    }
    GmMgr_SelectRemoveScene();
    SceneMgr_ResetScene();
    // Removed before the script manager is reset, so that no signal from here on calls into an
    // object that is being destroyed.
    ScriptMgr_RemoveSignalListener(ScriptMgr::SignalListener(this, &CGameMgr::OnSignal));
    ScriptMgr_Reset();
    for (int32_t display : {7, 2, 3, 4, 5, 8}) UIMgr_EnableDisp(display, 1);
    UIMgr_ResetForAttract();
    if (GameMgrAutomatedTest()) GmMgr_AdvanceAutoTestStage(GetStageNo());
    GmMgr_OnGameEnded();
    A2dMgr_ResetAllSlots();
    LightMgr_ResetAll();
    ShockWave_SetAffectTimeSpeed(1);
    GmMgr_SetQueries(nullptr);
    // Another object may have registered itself for the continue calls meanwhile, and its
    // registration must stay.
    if (GmMgr_GetContinueCalls() == this) GmMgr_SetContinueCalls(nullptr);
    g_GameMgr = nullptr;
    // Comes last so that the quit type set during the game is final; the call also raises the game
    // count for the next game.
    GameLog_PrintAgingReport(&g_GameMgrAging, static_cast<int64_t>(std::time(nullptr)));
}

int32_t CGameMgr::GetAutoPlayType(int32_t player) {
    return GmMgr_AutoPlayTypeFromOptions(player);
}

// -1 asks for the current chapter, so with m_Chapter at 2 it reads entry 2. An index outside 0-3
// gives -1, which callers have to treat as no stage.
int32_t CGameMgr::GetChapterStage(int32_t chapter) const {
    const int32_t index = chapter == -1 ? m_Chapter : chapter;
    return index >= 0 && index < 4 ? m_ChapterStage[index] : -1;
}

// One frame of the game: counts time, then runs states until one waits. The counters and the
// states have separate pause checks, so the states can go on while the counted time stands still.
void CGameMgr::Main() {
    if (!g_CPauseMgr.IsRunning(3)) return;
    // Repeated each frame in the stage. This is what ends pause level 2, set by
    // StateContinueOffer, after request 3 has put the state back to the stage.
    if (m_State == GM_STATE_IN_STAGE) g_CPauseMgr.SetLevel(0);
    if (g_CPauseMgr.IsRunning(1)) {
        ++m_FrameCount;
        if (GmMgr_IsAutomatedTestMode()) {
            GameStateNumbers_Frame();
            if (m_FrameCount % kGameStateDigestPeriod == 0)
                VoPrintf("%s\n", GameDigest_FormatLine(GameDigest_Collect(m_FrameCount, m_State)).c_str());
        }
        // Adds a frame delta to a whole count and a remainder, so that a long game does not lose
        // small steps to rounding. A remainder of 0.75 plus 0.5 gives 1.25: one frame is counted
        // and 0.25 is kept.
        const auto advance = [](uint64_t* frames, double* fraction, float delta) {
            *fraction += delta;
            const double whole = std::floor(*fraction);
            if (whole > 0.0) *frames += static_cast<uint64_t>(whole);
            *fraction -= whole;
        };
        advance(&m_TimeGSFrames, &m_TimeGSFraction, FrameTimer_GetDeltaGS());
        advance(&m_TimeNOGSFrames, &m_TimeNOGSFraction, FrameTimer_GetDeltaNOGS());
    }
    // Each state the game enters is logged once, as it runs and where it waits, for the log's
    // account of the game (requests and signals move the state between frames too).
    const auto logState = [this] {
        if (m_State != m_LoggedState) VoPrintf("game: state %d\n", m_State);
        m_LoggedState = m_State;
    };
    // A state that passes straight on is logged here before it runs.
    do {
        logState();
    } while (RunState() != 0);
    // Catches handlers that change the state and still return 0, such as StateNameEntry; the new
    // state first runs in the next frame.
    logState();
}

// Draws the development selection, or sets the stage's directional light from the angles and
// colour chosen in StateStageStart. The light is set again each time because its direction is
// given in view space and follows the camera.
void CGameMgr::Draw() {
    if (m_State == GM_STATE_DEVELOPMENT_SELECT && !GmMgr_IsAutomatedTestMode()) DevelopmentSelect_Draw();
    if (m_State != GM_STATE_IN_STAGE) return;
    // Light direction from elevation e and azimuth a in 16-bit angle units.
    const float unit = 3.14159265358979f * 2.0f / 65536.0f;
    // Degrees become 16-bit angle units and then radians: an azimuth of 55 is about 10012 units,
    // or 0.96 radians.
    const float e = static_cast<float>(m_LightElevation * 65536 / 360) * unit;
    const float a = static_cast<float>(m_LightAzimuth * 65536 / 360) * unit;
    // Turned into view space as a normal (w = 0) through the inverse of the camera's view.
    const float world[4] = {std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a), 0.0f};
    KaMatrix inverseView;
    GmMgr_GetViewMatrix(&inverseView, true);
    float direction[3];
    GmMgr_TransformPoint(inverseView, world, direction);
    // LightMgr gets the colour as fractions of 255; a stored component of 45 becomes about 0.18.
    const float colour[4] = {m_LightColour[0] / 255.0f, m_LightColour[1] / 255.0f, m_LightColour[2] / 255.0f,
                             m_LightColour[3] / 255.0f};
    LightMgr_SetDirectionalLight(0, 2, colour, direction, 60.0f, -1, -1);
}

// Runs the handler of the current state once. A result of 1 asks Main to run the next state in the
// same frame, and 0 leaves the rest for the next frame.
int32_t CGameMgr::RunState() {
    switch (m_State) {
        case GM_STATE_GAME_START: return StateGameStart();
        case GM_STATE_SELECT_SETUP: return StateSelectSetup();
        case GM_STATE_SELECT: return StateSelect();
        case GM_STATE_LOADING_START: return StateLoadingStart();
        case GM_STATE_LOADING: return StateLoading();
        case GM_STATE_STAGE_START: return StateStageStart();
        case GM_STATE_IN_STAGE:
            CamCtrlMgr_AdvanceMotion();
            // Event 1 is sent once per frame spent in the stage, as this state always returns 0;
            // the constructor sends event 0 once per game.
            DiffMgr_Update(1);
            WatchStageScript();
            return 0;
        case GM_STATE_CONTINUE_OFFER: return StateContinueOffer();
        case GM_STATE_CONTINUE_COUNTDOWN: return StateContinueCountdown();
        case GM_STATE_GAME_OVER: return StateGameOver();
        case GM_STATE_GAME_OVER_FINISH: return StateGameOverFinish();
        case GM_STATE_RETURN_TO_ATTRACT: {
            ModeCtrl_AdvanceToNext();
            const uint8_t none = 0;
            ShellMgr_Send(GAME_MSG_PLAYERS_IN_GAME, &none, 1);
            return 0;
        }
        case GM_STATE_DEVELOPMENT_SELECT: return StateDevelopmentSelect();
        case GM_STATE_COMING_SOON: return StateComingSoon();
        case GM_STATE_COMING_SOON_WAIT: return StateComingSoonWait();
        case GM_STATE_ENDING_START: return StateEndingStart();
        case GM_STATE_ENDING: return StateEnding();
        case 19:
            CreditMgr_SetDisplayVisible(0);
            // Both ways lead to the final result; state 20 passes on within the same frame.
            m_State = m_FinalFlag != 0 ? GM_STATE_FINAL_RESULT_START : 20;
            return 1;
        case 20: m_State = GM_STATE_FINAL_RESULT_START; return 1;
        // Opens the result screen and holds the players. StateFinalResult waits for the screen and
        // releases the hold.
        case GM_STATE_FINAL_RESULT_START:
            CreditMgr_SetDisplayVisible(0);
            m_State = GM_STATE_FINAL_RESULT;
            FrameCapture_Request("final_result", 150);
            UIMgr_CreateFinalResult(PlayerMgr_GetPlayingSide(1, 0), GameSetting_IsSelectStageOn() ? 4 : 5);
            PlayerMgr_SetHoldMode(1);
            // Set here, before the ranking, so the report shows 3 whether or not the score earns a
            // place.
            g_GameMgrAging.quitType = 3;
            return 1;
        case GM_STATE_FINAL_RESULT: return StateFinalResult();
        case GM_STATE_NAME_ENTRY_START:
            ShellMgr_Send(GAME_MSG_HIGHSCORE_ENTRY, nullptr, 0);
            UIMgr_CreateGameNameEntry(PlayerMgr_GetPlayingSide(1, 0));
            FrameCapture_Request("name_entry", 120);
            m_State = GM_STATE_NAME_ENTRY;
            PlayerMgr_SetHoldMode(1);
            return 1;
        case GM_STATE_NAME_ENTRY: return StateNameEntry();
        case GM_STATE_RANKING:
            CRanking_Create(this, PlayerMgr_GetPlayingSide(1, 0) == 2 ? 1 : 0, 0);
            // Cleared before waiting, because a flag left from an earlier ranking would end this
            // screen at once.
            GmMgr_SetRankingDone(false);
            m_State = GM_STATE_RANKING_WAIT;
            return 1;
        case GM_STATE_RANKING_WAIT:
            if (!GmMgr_IsRankingDone()) return 0;
            GmMgr_SetRankingDone(false);
            EnterGameOver();
            return 1;
        // State 30 has no case, so the game then waits in the default branch until something else
        // moves the state.
        case 29: m_State = 30; return 1;
        default: return 0;  // states without a handler of their own wait
    }
}

// Prepares the render target, creates the game's managers and resets chapter, scene and player
// records. The target channel has to be created before its clear colour can be set.
int32_t CGameMgr::StateGameStart() {
    SysData_StampGameStart();
    ShellMgr_Send(GAME_MSG_GAME_START, nullptr, 0);
    ModeCtrl_ApplyLights();
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    RenderChannel_CreateTarget(kGameMgrGameTargetChannel, static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t channel : {kGameMgrGameTargetChannel, 67}) {
        // A channel without an environment is skipped.
        if (KaEnv* env = RenderChannel_GetEnv(channel)) env->SetClearColorOverride(1, clear);
    }
    if (CompositorMgr_Exists()) CompositorManager_Reset();
    // A list given through GmMgr_SetManagerCreators replaces the built-in one as a whole; the two
    // are not merged.
    const GameMgrCreator* creators = g_GameMgrCreators != nullptr ? g_GameMgrCreators : kGameMgrBuiltInCreators;
    const int32_t count = g_GameMgrCreators != nullptr ? g_GameMgrCreatorCount
                                                       : static_cast<int32_t>(std::size(kGameMgrBuiltInCreators));
    for (int32_t i = 0; i < count; ++i) {
        // Created in list order with this task as the parent. An entry without a function is
        // passed over.
        if (creators[i].create != nullptr) creators[i].create(this);
    }
    UIMgr_CreatePipCounter();
    ArticleGlobals_Reset();
    // Chapters start out mapped to the stage of the same number, so chapter 2 plays stage 2.
    for (int32_t chapter = 0; chapter < 4; ++chapter) m_ChapterStage[chapter] = chapter;
    m_Chapter = 0;
    m_Scene = 0;
    m_StartScene = 0;
    PlayerMgr_ResetPlayerRecords();
    UIMgr_EnableDisp(0, 1);
    UIMgr_EnableDisp(1, 1);
    // The credit display leaves its attract look: no panels and no start prompts over the play.
    CreditMgr_SetAttractStyle(0);
    m_State = GM_STATE_SELECT_SETUP;
    return 1;
}

// Tells the shell which stage is loading and whether it is done. The stage is sent counted from 1,
// with 0 for none: stage 2 finished goes out as 3, 1.
void CGameMgr::SendStageLoading(int32_t done) {
    const int32_t stage = GetStageNo();
    const uint8_t payload[2] = {static_cast<uint8_t>(stage >= 0 && stage < 4 ? stage + 1 : 0),
                                static_cast<uint8_t>(done)};
    ShellMgr_Send(GAME_MSG_STAGE_LOADING, payload, 2);
}

// Opens the loading phase. The extra pump count, the non-play time and the delayed player entry
// set here are undone in step 9 of StateLoading, so the two must be changed together.
int32_t CGameMgr::StateLoadingStart() {
    // A game that starts at a later scene keeps the players' hold mode.
    if (m_StartScene == 0) PlayerMgr_ResetHoldMode(-1);
    PanelMgr_PlayLedPattern(LED_PATTERN_LOADING);
    m_State = GM_STATE_LOADING;
    m_Countdown = 0.0f;
    App_SetExtraPumpCount(10);
    SysData_StartNonPlayTime(2, -1, 0);
    m_PlayerDelayEnter = 1;
    SendStageLoading(0);
    return 1;
}

// Steps through 7, 8 and 9, one per frame. From a sub-state of -1 and with no jobs pending, the
// stage starts on the fourth frame.
int32_t CGameMgr::StateLoading() {
    switch (m_SubState) {
        case 7: m_SubState = 8; return 0;
        case 8:
            // Waits until no load job is pending. Stage 3 entered at its first scene goes on
            // without waiting.
            if (JobMgr_GetPendingCount() < 1 || (GetStageNo() == 3 && m_StartScene == 0)) m_SubState = 9;
            return 0;
        case 9:
            // Any value other than 7, 8 or 9 restarts the steps, so the next loading begins at 7
            // again.
            m_SubState = -1;
            UIMgr_RemoveLoading();
            UIMgr_QueueScreenFx(1.0f, 0);
            m_State = GM_STATE_STAGE_START;
            SendStageLoading(1);
            App_SetExtraPumpCount(0);
            SysData_StopNonPlayTime(2, -1, 0);
            m_PlayerDelayEnter = 0;
            return 1;
        default: m_SubState = 7; return 0;
    }
}

// Sets up picture, light and shadows for the chosen stage and starts its script. It returns 1, so
// the stage's first update runs in the same frame.
int32_t CGameMgr::StateStageStart() {
    m_State = GM_STATE_IN_STAGE;
    CreditMgr_SetAttractStyle(0);
    RenderLayer_ClearStageEnv();
    LightMgr_ResetLight(0, 0);
    LightMgr_ResetLight(0, 1);
    PlayerMgr_StartWaitingPlayers();
    UIMgr_EnableDisp(0, 1);
    UIMgr_EnableDisp(1, 1);
    SofdecMgr_StopLayer(0);
    CompositorMgr_EnableTechnique(10, 0);
    for (int32_t technique : {9, 0, 1, 2, 3, 4, 11, 8, 5}) CompositorMgr_EnableTechnique(technique, 1);
    const int32_t stage = GetStageNo();
    char script[16];
    // The script's name is the word Stage followed by the stage's number text; the buffer holds at
    // most 15 characters and a longer name would be cut.
    std::snprintf(script, sizeof(script), "Stage%s", GetStageNumberString(stage));
    SceneMgr_StartStageScript(script);
    // Both marks go back to -1 so that nothing noted during the previous stage carries over.
    m_StageScriptEndedFrame = -1;
    m_FailedStageResultFrames = -1;

    // Shadow and light colours are on a 0-255 scale, and the angles are in degrees. The rows
    // follow the stage number, with a fifth row for a stage outside 0-3.
    struct StageLight {
        float shadow[3];
        int32_t elevation, azimuth;
        float colour[3];
        bool ortho;
    };
    static const StageLight kLights[] = {
        {{140, 150, 160}, 0, 0, {0, 0, 0}, false},
        {{80, 100, 130}, -60, 55, {150, 120, 80}, true},
        {{40, 70, 80}, -50, 150, {150, 220, 250}, true},
        {{140, 150, 160}, 0, 0, {0, 0, 0}, false},
        {{160, 180, 200}, 0, 0, {0, 0, 0}, false},
    };
    const StageLight& light = kLights[stage >= 0 && stage < 4 ? stage : 4];
    ShadowMgr_SetShadowColor(light.shadow[0] / 255.0f, light.shadow[1] / 255.0f, light.shadow[2] / 255.0f);
    m_LightElevation = light.elevation;
    m_LightAzimuth = light.azimuth;
    // Dimmed to 0.3 of the table value: 150 is stored as 45, and Draw divides it by 255. The
    // fourth component is not touched here.
    for (int32_t i = 0; i < 3; ++i) m_LightColour[i] = light.colour[i] * 0.3f;
    // Stages 1 and 2 use the orthographic projection; the other rows set two map projections, 0
    // and 1.
    if (light.ortho) {
        ShadowMgr_SetOrthoProjection(64.0f, 30.0f, 0);
    } else {
        ShadowMgr_SetMapProjection(0, 64.0f, 30.0f);
        ShadowMgr_SetMapProjection(1, 128.0f, 30.0f);
    }
    ShellMgr_Send(GAME_MSG_STAGE_START, nullptr, 0);
    PanelMgr_PlayLedPattern(LED_PATTERN_STAGE);
    return 1;
}

// Starts the continue countdown after request 0 and stops the sounds. Pause level 2 stays until
// the game is back in the stage, where Main sets level 0.
int32_t CGameMgr::StateContinueOffer() {
    m_Countdown = GmMgr_FullContinueCountdown(GameSetting_GetContinueCountdown());
    // A tick sets the mark to the countdown's current value, so a mark 120 higher stands for a
    // last tick that lies 120 back.
    m_CountdownMark = m_Countdown + 120.0f;
    SubTitleMgr_Clear();
    m_State = GM_STATE_CONTINUE_COUNTDOWN;
    g_CPauseMgr.SetLevel(2);
    PlayerMgr_ClearContinueMarks();
    UIMgr_CreateContinueCount(2);
    SoundMgr_StopAll(0);
    PanelMgr_PlayLedPattern(19);
    return 0;
}

// The common way into game over: after an expired countdown, a final result without a ranking
// place, and the ranking screen. It reuses m_Countdown as the waiting time, so the continue value
// is lost.
void CGameMgr::EnterGameOver() {
    UIMgr_CreateContinueCount(2);
    FrameCapture_Request("game_over", 90);
    m_Countdown = 300.0f;
    m_State = GM_STATE_GAME_OVER;
}

// Counts down with the NOGS frame delta. At zero it reports the outcome for both players and ends
// the game; until then it updates the number shown and plays its sounds.
int32_t CGameMgr::StateContinueCountdown() {
    m_Countdown -= FrameTimer_GetDeltaNOGS();
    if (m_Countdown <= 0.0f) {
        for (uint8_t player = 1; player <= 2; ++player) {
            // The shell counts players from 1, and the second byte is 0 for both of them when the
            // time has run out.
            const uint8_t payload[4] = {player, 0, 0, 0};
            ShellMgr_Send(GAME_MSG_CONTINUE_CHOSEN, payload, 4);
        }
        SysData_StopNonPlayTime(6, -1, 1);
        PanelMgr_PlayLedPattern(20);
        g_GameMgrAging.quitType = 2;
        EnterGameOver();
        return 1;
    }
    const float shown = GmMgr_ContinueShownValue(m_Countdown);
    UIMgr_SetContinueCount(shown);
    if (GmMgr_IsContinueTickDue(m_CountdownMark, m_Countdown)) {
        // The next tick is measured from here; without this the tick sound could come again in the
        // following frame.
        m_CountdownMark = m_Countdown;
        GameMgrPlaySE(10, 6);
        const int32_t voice = GmMgr_ContinueVoiceCue(shown);
        // A negative cue means that this number has no voice, and just the tick is heard.
        if (voice >= 0) GameMgrPlaySE(14, voice, 0.9f);
    }
    return 0;
}

int32_t CGameMgr::StateGameOver() {
    // EnterGameOver sets exactly 300, so the pattern is played before any time is taken off and
    // not again once the wait is running.
    if (m_Countdown >= 300.0f) PanelMgr_PlayLedPattern(36);
    if (m_Countdown > 0.0f) {
        m_Countdown -= FrameTimer_GetDeltaNOGS();
        // The count is set to -1 during the wait, in place of a remaining number.
        UIMgr_SetContinueCount(-1.0f);
        return 0;
    }
    m_State = GM_STATE_GAME_OVER_FINISH;
    return 1;
}

int32_t CGameMgr::StateGameOverFinish() {
    FogMgr_SetEnabled(0);
    CompositorManager_Reset();
    SysData_StartNonPlayTime(4, -1, 1);
    SysData_SetPlayingSide(PlayerMgr_GetPlayingSide(1, 0));
    PanelMgr_PlayLedPattern(36);
    m_State = GM_STATE_RETURN_TO_ATTRACT;
    return 1;
}

// Waits for the result screen, then goes to the name entry if the score earns a place, else to
// game over. Both ways return 0, so the new state starts in the next frame.
int32_t CGameMgr::StateFinalResult() {
    if (UIMgr_IsFinalResultDone() == 0) return 0;
    UIMgr_RemoveFinalResult();
    PlayerMgr_ResetHoldMode(-1);
    if (!EarnsRankingPlace()) {
        EnterGameOver();
        return 0;
    }
    const int32_t side = PlayerMgr_GetPlayingSide(1, 0);
    const uint32_t score = static_cast<uint32_t>(GmMgr_GetGameScore());
    // The first byte is the player counted from 1, or 0 when both play. The score follows with its
    // highest byte first, so 100000 goes out as 0, 1, 134, 160.
    const uint8_t payload[5] = {static_cast<uint8_t>(side == 0 ? 1 : side == 1 ? 2 : 0),
                                static_cast<uint8_t>(score >> 24), static_cast<uint8_t>(score >> 16),
                                static_cast<uint8_t>(score >> 8), static_cast<uint8_t>(score)};
    ShellMgr_Send(GAME_MSG_HIGHSCORE_ACHIEVED, payload, 5);
    m_State = GM_STATE_NAME_ENTRY_START;
    return 0;
}

int32_t CGameMgr::StateNameEntry() {
    if (UIMgr_IsNameEntryDone() == 0) return 0;
    // The entry reads the letters from the name entry screen, so it has to be made before the
    // screen is removed.
    InsertRankingEntry();
    UIMgr_RemoveNameEntry();
    PlayerMgr_ResetHoldMode(-1);
    m_State = GM_STATE_RANKING;
    return 0;
}

// Carries out numbered requests from outside the state handlers. Those that move the state check
// the current one first, so a late or repeated request does nothing; the result is 1 in any case,
// even for an unknown number.
int32_t CGameMgr::HandleRequest(int32_t request) {
    switch (request) {
        case 0:
            if (m_State == GM_STATE_IN_STAGE) m_State = GM_STATE_CONTINUE_OFFER;
            break;
        case 1:
            if (m_State == GM_STATE_CONTINUE_COUNTDOWN) {
                // Changes the running countdown with the full value as reference; CountdownMark is
                // left alone, unlike in request 2.
                m_Countdown = GmMgr_SnapContinueCountdown(
                    m_Countdown, GmMgr_FullContinueCountdown(GameSetting_GetContinueCountdown()));
            }
            break;
        case 2:
            if (m_State == GM_STATE_CONTINUE_COUNTDOWN) {
                const int32_t index = GameSetting_GetContinueCountdown();
                m_Countdown = GmMgr_FullContinueCountdown(index);
                m_CountdownMark = m_Countdown + 120.0f;
                // Index 0, 1 or 2 gives 14, 24 or 34; any other index is treated as 0.
                UIMgr_RestartContinueCount((index >= 0 && index <= 2 ? index : 0) * 10 + 14);
            }
            break;
        case 3:
            // Accepted before the countdown has begun as well, since the offer state lasts until
            // the next frame's update.
            if (m_State == GM_STATE_CONTINUE_OFFER || m_State == GM_STATE_CONTINUE_COUNTDOWN) {
                m_State = GM_STATE_IN_STAGE;
                UIMgr_RemoveContinueCount();
                PlayerMgr_Command(2, 5, 0, 0, 0);
                PanelMgr_PlayLedPattern(LED_PATTERN_STAGE);
            }
            break;
        case 4:
            // OnSceneEnded also uses this request to clear the scene's player state.
            SofdecMgr_StopLayer(0);
            PlayerMgr_ResetInStagePlayers();
            PlayerMgr_ClearSceneRecords();
            break;
        case 8:
            // Leaves the ending screen for state 19, which leads on to the final result.
            if (m_State == GM_STATE_ENDING_SCREEN) m_State = 19;
            break;
        case 11:
            // Just the last chapter marks the final boss as defeated and hides the credits; the
            // players are told of the defeat in any chapter.
            if (m_Chapter == kGameMgrLastChapter) {
                m_FinalBossDefeated = 1;
                CreditMgr_SetDisplayVisible(0);
            }
            PlayerMgr_OnBossDefeated(2);
            break;
        default: break;
    }
    return 1;
}

// Receives the script manager's signals. The end of an automatic test closes the program only when
// the test option is set, so the same script can run in a normal game.
void CGameMgr::OnSignal(int32_t signal) {
    switch (signal) {
        case SIGNAL_SCENE_STARTED: OnSceneStarted(); break;
        case SIGNAL_SCENE_ENDED: OnSceneEnded(); break;
        case SIGNAL_AUTO_TEST_ENDED:
            if (GameMgrAutomatedTest()) App_RequestExit();
            break;
        default: break;
    }
}

void CGameMgr::OnSceneStarted() {
    ArticleGlobals_ClearBoostFlag();
    for (int32_t player = 0; player < 2; ++player) {
        // A player who has not entered keeps their gun and entering state untouched.
        if (m_PlayerEntered[player] == 0) continue;
        PlayerMgr_SetEntering(player, 1);
        PlayerGun_Reset(player, -1);
    }
    PlayerMgr_BeginScene(2);
    CamCtrlMgr_SetParam(0.1f);
    AddFlags(VO_FLAG_READY);
    // Captures of the first scene for end-to-end checks (frames at 60 Hz): its opening, and the
    // sample stage's first wave under way (after its 30-frame lead).
    FrameCapture_Request("stage_start", 20);
    FrameCapture_Request("stage_camera", 135);
}

// Clears the finished scene, then decides what follows: the final result after the last chapter or
// stage 3, otherwise the selection for the next chapter.
void CGameMgr::OnSceneEnded() {
    HandleRequest(4);
    StageResult_RemoveScreen();
    SceneMgr_ResetScene();
    DynamicsWorld_ClearBodies();
    CamCtrlMgr_SetControlMode(0, 0, 10.0f);
    CompositorManager_Reset();
    PlayerMgr_EndScene(2);
    PlayerMgr_ResetForNextStage(2);
    // Read before the chapter is raised, because the cleared mark belongs to the stage just
    // finished.
    const int32_t stage = GetStageNo();
    if (m_Chapter == kGameMgrLastChapter || stage == 3) {
        m_State = GM_STATE_FINAL_RESULT_START;
        return;
    }
    // Automatic play records no cleared stage, except in the automated test, which goes through
    // the stages as a player would.
    if (!GmMgr_IsAutoPlay() || GameMgrAutomatedTest()) {
        if (stage >= 0 && stage < 4) {
            m_StageCleared[stage] = 1;
            if (!GameSetting_IsSelectStageOn()) {
                // Without stage selection, clearing a stage implies the ones below it: after stage
                // 2, marks 0, 1 and 2 are all set.
                for (int32_t lower = 0; lower < stage; ++lower) m_StageCleared[lower] = 1;
            }
        }
        ++m_Chapter;
    } else {
        ++m_Chapter;
        if (GetStageNo() == 3) {
            SceneMgr_RequestBankLoad(84, 1);
            SceneMgr_RequestBankLoad(88, 1);
        }
    }
    m_Scene = 0;
    m_StartScene = 0;
    m_State = GM_STATE_SELECT_SETUP;
}

// Compares the game's score and achievement percentage with the last entry of the table, one table
// for single players and one for pairs. Without a ranking block no place can be earned.
bool CGameMgr::EarnsRankingPlace() const {
    const bool both = PlayerMgr_GetPlayingSide(1, 0) == 2;
    const RankData* block = SysData_GetRankBlock();
    if (block == nullptr) return false;
    const int32_t percentage = UIMgr_GetFinalResultPercentage();
    const int32_t score = GmMgr_GetGameScore();
    if (both) {
        const RankEntryBoth& last = block->m_RankDataBoth[kRankEntryCount - 1];
        return GmMgr_EarnsRankingPlace(score, percentage, last.score, last.achievements);
    }
    const RankEntry& last = block->m_RankData[kRankEntryCount - 1];
    return GmMgr_EarnsRankingPlace(score, percentage, last.score, last.achievements);
}

// Builds an entry from the score, the entered letters, the grade and the achievement percentage,
// and inserts it into the table for one or two players. Without a ranking block nothing is entered
// and the last place keeps its value.
void CGameMgr::InsertRankingEntry() {
    RankData* block = SysData_GetRankBlock();
    if (block == nullptr) return;
    int32_t scoreSum = 0;
    int32_t maxSum = 0;
    // The percentage covers stages 0-3 and the achievements kept under stage -1.
    for (int32_t stage : {3, 2, 1, -1, 0}) {
        scoreSum += GetAchievementStageScore(stage);
        maxSum += GetAchievementStageMaxScore(stage);
    }
    const int32_t percentage = GmMgr_AchievementPercentage(scoreSum, maxSum);
    // Letters 0-2 belong to the first player and 3-5 to the second.
    int32_t letters[6];
    UIMgr_GetNameEntryNames(letters);
    const int32_t side = PlayerMgr_GetPlayingSide(1, 0);
    if (side == 2) {
        RankEntryBoth entry{};
        entry.score = GmMgr_GetGameScore();
        for (int32_t i = 0; i < 3; ++i) {
            entry.name_1P[i] = letters[i];
            entry.name_2P[i] = letters[3 + i];
        }
        // Each player is graded on their own score, while the entry itself carries the sum of
        // both.
        entry.grade_1P = GameStatistics_GetGrade(true, GmMgr_GetPlayerGameScore(0));
        entry.grade_2P = GameStatistics_GetGrade(true, GmMgr_GetPlayerGameScore(1));
        entry.achievements = percentage;
        g_GameMgrLastRankingPlace = GmMgr_InsertRankingBoth(block->m_RankDataBoth, entry);
        VoPrintf("ranking: %s and %s enter with %d points at place %d\n", GameMgrRankName(entry.name_1P).c_str(),
                 GameMgrRankName(entry.name_2P).c_str(), entry.score, g_GameMgrLastRankingPlace + 1);
    } else {
        RankEntry entry{};
        entry.score = GmMgr_GetGameScore();
        const int32_t player = side == 1 ? 1 : 0;
        // A second player alone has player = 1 and so takes letters 3, 4 and 5.
        for (int32_t i = 0; i < 3; ++i) entry.name[i] = letters[player * 3 + i];
        entry.grade = GameStatistics_GetGrade(false, entry.score);
        entry.achievements = percentage;
        g_GameMgrLastRankingPlace = GmMgr_InsertRankingOne(block->m_RankData, entry);
        VoPrintf("ranking: %s enters with %d points at place %d\n", GameMgrRankName(entry.name).c_str(), entry.score,
                 g_GameMgrLastRankingPlace + 1);
    }
    GmMgr_SetRankingHighlight(g_GameMgrLastRankingPlace);
    // The table was changed in place inside the shared block, so the block has to be marked as
    // changed afterwards.
    SysData_MarkRankDirty();
}

CGameMgr* GmMgr_Get() { return g_GameMgr; }

// Read when a game starts, so a change does not affect a game already past StateGameStart. Null
// brings back the built-in list and sets the count to 0 whatever was passed.
void GmMgr_SetManagerCreators(const GameMgrCreator* creators, int32_t count) {
    g_GameMgrCreators = creators;
    g_GameMgrCreatorCount = creators != nullptr ? count : 0;
}

// Adds up statistic 6 of the chapters played so far: in chapter 2 these are chapters 0, 1 and 2.
// The limit of 4 keeps the loop inside the chapter range, and without a running game the score is
// 0.
int32_t GmMgr_GetPlayerGameScore(int32_t player) {
    if (g_GameMgr == nullptr) return 0;
    int64_t sum = 0;
    for (int32_t chapter = 0; chapter <= g_GameMgr->GetChapterNo() && chapter < 4; ++chapter) {
        sum += PlayerMgr_GetStat(player, 6, chapter, 0);
    }
    return static_cast<int32_t>(sum);
}

// Side 2 means both players and gives their sum. Side 1 gives the second player's score, and any
// other value the first player's.
int32_t GmMgr_GetGameScore() {
    if (g_GameMgr == nullptr) return 0;
    const int32_t side = PlayerMgr_GetPlayingSide(1, 0);
    if (side == 2) return GmMgr_GetPlayerGameScore(0) + GmMgr_GetPlayerGameScore(1);
    return GmMgr_GetPlayerGameScore(side == 1 ? 1 : 0);
}

int32_t GmMgr_GetQuitType() { return g_GameMgrAging.quitType; }
void GmMgr_SetQuitType(int32_t type) { g_GameMgrAging.quitType = type; }
int32_t GmMgr_GetLastRankingPlace() { return g_GameMgrLastRankingPlace; }

// Returns null when a game is already running, not the existing manager; use GmMgr_Get for that
// one.
MlTask* CGameMgr_Create(MlTask* parent) {
    if (g_GameMgr != nullptr) return nullptr;
    return new CGameMgr(parent);
}
