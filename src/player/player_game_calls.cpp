/*
 * Forwards the free PlayerMgr and PlayerGun functions to one shared PlayerGameCalls object, so
 * callers need not know who carries them out. PlayerMgr_SetGameCalls chooses that object, and each
 * forwarder passes its arguments on unchanged and keeps no state.
 */
#include "player/player_game_calls.h"

#include "framework/base/neighbour_calls.h"
#include "player/cannon/cobot_weapon_entries.h"

namespace {
// constinit requires constant initialisation, so the holder is ready before any dynamic
// initialiser can use it.
constinit NeighbourCalls<PlayerGameCalls> g_PlayerGameCalls;
}  // namespace

// The player is ignored: a reset asked for one player removes all cobot weapons.
void PlayerGameCalls::ResetCobot(int32_t /*player*/) { CobotWeapon_RemoveAll(); }

void PlayerMgr_SetGameCalls(PlayerGameCalls* calls) { g_PlayerGameCalls.Set(calls); }
PlayerGameCalls* PlayerMgr_GetGameCalls() { return g_PlayerGameCalls.Get(); }

void PlayerMgr_SetHoldMode(int32_t mode) { g_PlayerGameCalls->SetHoldMode(mode); }
void PlayerMgr_ResetHoldMode(int32_t player) { g_PlayerGameCalls->ResetHoldMode(player); }
void PlayerMgr_ResetStatsAll() { g_PlayerGameCalls->ResetPlayerRecords(); }
// The names on the two sides differ here; the method called tells the effect.
void PlayerMgr_ResetEventModeA() { g_PlayerGameCalls->StartWaitingPlayers(); }
void PlayerMgr_ClearContinueDisplay() { g_PlayerGameCalls->ClearContinueMarks(); }
void PlayerMgr_ResetEventModeB() { g_PlayerGameCalls->ResetInStagePlayers(); }
void PlayerMgr_ResetCombosAndTallies() { g_PlayerGameCalls->ClearSceneRecords(); }
void PlayerMgr_SetEntering(int32_t player, int32_t flag) { g_PlayerGameCalls->SetEntering(player, flag); }
void PlayerMgr_BeginScene(int32_t player) { g_PlayerGameCalls->BeginScene(player); }
void PlayerMgr_EndScene(int32_t player) { g_PlayerGameCalls->EndScene(player); }
void PlayerMgr_ResetForNextStage(int32_t player) { g_PlayerGameCalls->ResetForNextStage(player); }
void PlayerMgr_OnBossDefeated(int32_t player) { g_PlayerGameCalls->OnBossDefeated(player); }
void PlayerMgr_PrepareEntry(int32_t player) { g_PlayerGameCalls->PrepareEntry(player); }
void PlayerMgr_RefreshHPGauge(int32_t player) { g_PlayerGameCalls->RefreshHPGauge(player); }
// Counterpart of PlayerMgr_ResetEventModeA: this one enters the select mode, the other starts the
// waiting players.
void PlayerMgr_SetEventModeA() { g_PlayerGameCalls->EnterSelectMode(); }
void PlayerGun_Reset(int32_t player, int32_t mode) { g_PlayerGameCalls->ResetGun(player, mode); }
void PlayerMgr_SetEnding() { g_PlayerGameCalls->EnterEndingState(); }
void PlayerGun_ResetCobot(int32_t player) { g_PlayerGameCalls->ResetCobot(player); }
