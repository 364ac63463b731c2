// Entry functions of the game manager used by the stage scripts and other areas; each answers
// its neutral value without a game manager.
#pragma once

#include <cstdint>

class MlTask;

// The game manager (or the post-game task) as the mode controller's current mode task.
MlTask* GmMgr_Create();
MlTask* GamePreLoad_Create();

bool GmMgr_IsInPlayState();  // final boss not defeated and state 1-5 or 7-9
bool GmMgr_IsInStage();      // state 7
bool GmMgr_IsLoading();      // state 4 or 5
// Stage index of a chapter (-1: the current one); -1 without a manager or out of range.
int32_t GmMgr_GetChapterStage(int32_t chapter);
void GmMgr_SetSceneNo(int32_t scene);
int32_t GmMgr_GetStartSceneNo();
int32_t GmMgr_GetLastChapterNo();
bool GmMgr_IsFinalBossDefeated();
int32_t GmMgr_GetCanKill();
void GmMgr_SetCanKill(int32_t flag);
int32_t GmMgr_GetPlayerDelayEnter();
void GmMgr_SetPlayerDelayEnter(int32_t flag);
int32_t GmMgr_GetDefaultPickedItem();
void GmMgr_SetDefaultPickedItem(int32_t flag);
int32_t GmMgr_SetFinalFlag(int32_t flag);
int32_t GmMgr_OnPlayerEntered(int32_t player);
// Refreshes the player's gauge and combo state and marks him joined.
inline int32_t GmMgr_RefreshPlayer(int32_t player) { return GmMgr_OnPlayerEntered(player); }
double GmMgr_GetGameTimeGS();
double GmMgr_GetGameTimeNOGS();
void GmMgr_SetGameSpeed(float speed);
// The speed the last GmMgr_SetGameSpeed set; 1.0 before any.
float GmMgr_GetBaseGameSpeed();
void GmMgr_ResetBaseGameSpeedForTest();
bool GmMgr_IsAutomatedTestMode();
int32_t GmMgr_GetCurrentCameraGlobalIndex();

// Adds the boss-defeat bonus of the enemy type to every playing player's score.
void GmMgr_AddBossDefeatBonus(int32_t enemyType);
// The auto-play loop countdown for `id`; false without auto play.
bool GmMgr_CheckAutoPlaySkipLoop(int32_t id);
// Stores the scene number and prints the scene's start (or skip) line.
void GmMgr_SceneInit(int32_t scene);
// Render channel 11's user parameter 3 = (r1, g1, b1, 0) and 4 = (r2, g2, b2, 0), each only
// when the channel has that many parameters.
void GmMgr_SetGIShadowColor(float r1, float g1, float b1, float r2, float g2, float b2);

// Script-facing flags of a development build that this system never sets.
inline bool GmMgr_IsDebugMode() { return false; }
inline bool GmMgr_IsRecordAdvMovie() { return false; }
inline bool GmMgr_IsRecordDemo() { return false; }
inline bool GmMgr_IsRecordMovie() { return false; }
inline bool GmMgr_IsSequenceTillJumpSea() { return false; }
// Development timers and the camera teleport check: nothing to do.
inline void GmMgr_StartCameraTeleportCheck() {}
inline void GmMgr_StopCameraTeleportCheck() {}
inline void GmMgr_StartDebugTimer() {}
inline void GmMgr_StopDebugTimer() {}

// The default picked item flag is 1.
bool GmMgr_IsSetupDefaultPickedItem();
// Request 11: the stage script reports its boss defeated.
void GmMgr_NotifyBossDefeated();
