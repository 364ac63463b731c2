/*
 * Lets stage scripts and other callers reach the game manager without holding a pointer to it. The
 * getters and setters look it up through GmMgr_Get() at the time of the call and give a fixed
 * value or do nothing when it is null. While the stage-script checker is enabled it comes first:
 * start scene, both game times and the scene line are left to it even if a manager exists, and its
 * configuration can override the game speed. The only state kept here is the base game speed and
 * one skip-loop counter.
 */
#include "game/game_mgr_entries.h"

#include <string>

#include "app/exec_options.h"
#include "app/frame_timer.h"
#include "enemy/enemy_type.h"
#include "framework/base/vo_debug.h"
#include "game/game_mgr.h"
#include "game/game_mgr_rules.h"
#include "game/mode_ctrl.h"
#include "game/mode_task_services.h"
#include "game/script_globals.h"
#include "player/player_game_calls.h"
#include "player/player_mgr_services.h"
#include "render/render_channel_services.h"
#include "scene/camera/camera_index.h"
#include "script/api/checked_number.h"
#include "script/check/check_stage_script_mgr.h"

namespace {
// Holds one loop id at a time, so callers that alternate between two ids restart the countdown on
// each change.
GmMgrSkipLoopCounter g_GameEntriesSkipLoop;
}  // namespace

// The new task is installed only when its creation succeeded; after a failure the mode controller
// keeps the task it had, and the caller gets null.
MlTask* GmMgr_Create() {
    if (g_ModeCtrl == nullptr) return nullptr;
    MlTask* task = CGameMgr_Create(g_ModeCtrl);
    if (task != nullptr) g_ModeCtrl->SetModeTask(task);
    return task;
}

MlTask* GamePreLoad_Create() {
    if (g_ModeCtrl == nullptr) return nullptr;
    MlTask* task = CGamePreLoad_Create(g_ModeCtrl);
    if (task != nullptr) g_ModeCtrl->SetModeTask(task);
    return task;
}

// States 4 and 5 count as play although GmMgr_IsLoading is true for them too; 0, 6 and anything
// above 9 do not. A defeated final boss overrides the state.
bool GmMgr_IsInPlayState() {
    CGameMgr* game = GmMgr_Get();
    if (game == nullptr || game->IsFinalBossDefeated()) return false;
    const int32_t state = game->GetState();
    return (state >= 1 && state <= 5) || (state >= 7 && state <= 9);
}

bool GmMgr_IsInStage() { return GmMgr_Get() != nullptr && GmMgr_Get()->GetState() == GM_STATE_IN_STAGE; }

bool GmMgr_IsLoading() {
    const int32_t state = GmMgr_Get() != nullptr ? GmMgr_Get()->GetState() : 0;
    return state == GM_STATE_LOADING_START || state == GM_STATE_LOADING;
}

int32_t GmMgr_GetChapterStage(int32_t chapter) {
    return GmMgr_Get() != nullptr ? GmMgr_Get()->GetChapterStage(chapter) : -1;
}

void GmMgr_SetSceneNo(int32_t scene) {
    if (GmMgr_Get() != nullptr) GmMgr_Get()->SetSceneNo(scene);
}

int32_t GmMgr_GetStartSceneNo() {
    if (CheckStageScriptMgr_IsEnabled()) return CheckStageScriptMgr_GetPartIndex();
    return GmMgr_Get() != nullptr ? GmMgr_Get()->GetStartSceneNo() : 0;
}
int32_t GmMgr_GetLastChapterNo() { return 3; }
bool GmMgr_IsFinalBossDefeated() { return GmMgr_Get() != nullptr && GmMgr_Get()->IsFinalBossDefeated(); }
int32_t GmMgr_GetCanKill() { return GmMgr_QueryCanKill(); }

void GmMgr_SetCanKill(int32_t flag) {
    if (GmMgr_Get() != nullptr) GmMgr_Get()->SetCanKill(flag);
}

int32_t GmMgr_GetPlayerDelayEnter() { return GmMgr_Get() != nullptr ? GmMgr_Get()->GetPlayerDelayEnter() : 0; }

void GmMgr_SetPlayerDelayEnter(int32_t flag) {
    if (GmMgr_Get() != nullptr) GmMgr_Get()->SetPlayerDelayEnter(flag);
}

int32_t GmMgr_GetDefaultPickedItem() { return GmMgr_Get() != nullptr ? GmMgr_Get()->GetDefaultPickedItem() : 0; }

void GmMgr_SetDefaultPickedItem(int32_t flag) {
    if (GmMgr_Get() != nullptr) GmMgr_Get()->SetDefaultPickedItem(flag);
}

// Unlike the void setters, this one reports whether a manager was there to take the flag: 1 if so,
// 0 if not.
int32_t GmMgr_SetFinalFlag(int32_t flag) {
    if (GmMgr_Get() == nullptr) return 0;
    GmMgr_Get()->SetFinalFlag(flag);
    return 1;
}

// The manager is checked before the player calls, so a 0 means that the player's entry and gauge
// were left untouched as well.
int32_t GmMgr_OnPlayerEntered(int32_t player) {
    CGameMgr* game = GmMgr_Get();
    if (game == nullptr) return 0;
    PlayerMgr_PrepareEntry(player);
    PlayerMgr_RefreshHPGauge(player);
    game->MarkPlayerEntered(player);
    return 1;
}

// Without checker and manager the time is the plain frame count, not 0; GmMgr_GetGameTimeNOGS
// falls back to the same count, so the two agree then.
double GmMgr_GetGameTimeGS() {
    if (CheckStageScriptMgr_IsEnabled()) return CheckStageScriptMgr_GetGameTime();
    return GmMgr_Get() != nullptr ? GmMgr_Get()->GetGameTimeGS() : static_cast<double>(GmMgr_GetFrameCount());
}

double GmMgr_GetGameTimeNOGS() {
    if (CheckStageScriptMgr_IsEnabled()) return CheckStageScriptMgr_GetRealTime();
    return GmMgr_Get() != nullptr ? GmMgr_Get()->GetGameTimeNOGS() : static_cast<double>(GmMgr_GetFrameCount());
}

namespace {
// The speed the last GmMgr_SetGameSpeed set; the shock wave's recovery stops there.
float g_BaseGameSpeed = 1.0f;
constexpr double kGameSpeedMax = 100.0;
}  // namespace

void GmMgr_SetGameSpeed(float speed) {
    // A factor, from 0 (stopped) to far beyond any slow-down or speed-up a stage makes.
    speed = CheckedFloat(speed, 0.0, kGameSpeedMax, GameSpeed, {"GameSetSpeed", "speed"});
    // The stage-script checker runs at the speed its configuration asks for.
    if (CheckStageScriptMgr_IsEnabled()) {
        // Only a value of 0 or more replaces the requested speed: -1 leaves it as it is, while 0
        // is taken and stops the game.
        const float checkSpeed = GetTuningNumber("CHECK_STAGE_SCRIPT_GAME_SPEED");
        if (checkSpeed >= 0.0f) speed = checkSpeed;
    }
    // Both copies are written together, so GameSpeed can later be changed alone and the base still
    // tells which speed to return to.
    GameSpeed = speed;
    g_BaseGameSpeed = speed;
}

float GmMgr_GetBaseGameSpeed() { return g_BaseGameSpeed; }

void GmMgr_ResetBaseGameSpeedForTest() { g_BaseGameSpeed = 1.0f; }

bool GmMgr_IsAutomatedTestMode() { return IsExecOptionSet(EXEC_OPT_JENKINS_TEST_MODE); }

int32_t GmMgr_GetCurrentCameraGlobalIndex() { return CameraIndex_GetCurrentGlobalIdx(); }

void GmMgr_AddBossDefeatBonus(int32_t enemyType) {
    // The enemy type's name is part of three keys: prefix + "_BASE", "_CONTINUE_MINUS_UNIT" and
    // "_ADJUST". They are read once, before the loop, because only the number of continues differs
    // between the players.
    const std::string prefix = std::string("BOSS_DEFEAT_BONUS_") + EnemyTypeName(enemyType);
    const int32_t base = GetScriptGlobalInt((prefix + "_BASE").c_str());
    const int32_t unit = GetScriptGlobalInt((prefix + "_CONTINUE_MINUS_UNIT").c_str());
    const int32_t adjust = GetScriptGlobalInt((prefix + "_ADJUST").c_str());
    for (int32_t player = 0; player < 2; ++player) {
        if (PlayerMgr_IsPlaying(player, 0) == 0) continue;
        const int32_t continues = PlayerMgr_GetStat(player, 5, 0, 0);
        PlayerMgr_Command(player, 0, GmMgr_BossDefeatBonus(base, unit, adjust, continues), 0, enemyType);
    }
}

bool GmMgr_CheckAutoPlaySkipLoop(int32_t id) {
    if (!GmMgr_IsAutoPlay()) return false;
    // AUTOPLAY_LOOP_COUNT_DOWN of the development keys, read without a settings file: 0.
    constexpr int32_t kLoopCountDown = 0;
    // With a start of 0 the counter never gets above 0, so this answers false for every id.
    return g_GameEntriesSkipLoop.Check(id, kLoopCountDown);
}

void GmMgr_SceneInit(int32_t scene) {
    // The number is stored before the checker test, so the manager has it in checking mode too.
    GmMgr_SetSceneNo(scene);
    // In checking mode the checker prints its own scene line.
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_SetSceneNo(scene);
        return;
    }
    // With start scene 2, scene 1 prints as SKIPPED and scene 2 as START.
    VoPrintf("%s", GmMgr_SceneInitLine(GmMgr_GetStageNo(), scene, GmMgr_GetStartSceneNo()).c_str());
}

void GmMgr_SetGIShadowColor(float r1, float g1, float b1, float r2, float g2, float b2) {
    KaEnv* env = RenderChannel_GetEnv(11);
    if (env == nullptr) return;
    const int32_t params = RenderEnv_GetParamCount(env);
    // Parameter 3 needs a count of at least 4, parameter 4 a count of at least 5; a channel with
    // exactly 4 gets only the first colour.
    if (params > 3) RenderEnv_SetParam(env, 3, r1, g1, b1, 0.0f);
    if (params > 4) RenderEnv_SetParam(env, 4, r2, g2, b2, 0.0f);
}

// Compares with exactly 1, so any other non-zero flag reads false, as does the 0 given without a
// manager.
bool GmMgr_IsSetupDefaultPickedItem() { return GmMgr_GetDefaultPickedItem() == 1; }

void GmMgr_NotifyBossDefeated() { GmMgr_Request(11); }
