// The player manager's operations the game manager drives between stages and scenes. The player
// manager registers itself as the target; without it every operation does nothing.
#pragma once

#include <cstdint>

class MlTask;

class PlayerGameCalls {
public:
    virtual ~PlayerGameCalls() = default;
    virtual void SetHoldMode(int32_t /*mode*/) {}
    virtual void ResetHoldMode(int32_t /*player*/) {}
    virtual void ResetPlayerRecords() {}
    virtual void StartWaitingPlayers() {}
    virtual void ClearContinueMarks() {}
    virtual void ResetInStagePlayers() {}
    virtual void ClearSceneRecords() {}
    virtual void SetEntering(int32_t /*player*/, int32_t /*flag*/) {}
    virtual void BeginScene(int32_t /*player*/) {}
    virtual void EndScene(int32_t /*player*/) {}
    virtual void ResetForNextStage(int32_t /*player*/) {}
    virtual void OnBossDefeated(int32_t /*player*/) {}
    virtual void PrepareEntry(int32_t /*player*/) {}
    virtual void RefreshHPGauge(int32_t /*player*/) {}
    virtual void EnterSelectMode() {}
    virtual void ResetGun(int32_t /*player*/, int32_t /*mode*/) {}
    virtual void EnterEndingState() {}
    virtual void ResetCobot(int32_t /*player*/) {}
};

void PlayerMgr_SetGameCalls(PlayerGameCalls* calls);

// The player manager task under the parent; null while it is not built.
MlTask* PlayerMgr_Create(MlTask* parent);
// 1 holds the players (no shooting) while a screen is up, 0 releases them.
void PlayerMgr_SetHoldMode(int32_t mode);
void PlayerMgr_ResetHoldMode(int32_t player);
// Per-game records of both players.
void PlayerMgr_ResetPlayerRecords();
// Players waiting in player state 6 move to state 2.
void PlayerMgr_StartWaitingPlayers();
void PlayerMgr_ClearContinueMarks();
// Players in player state 7 move to state 2.
void PlayerMgr_ResetInStagePlayers();
void PlayerMgr_ClearSceneRecords();
void PlayerMgr_SetEntering(int32_t player, int32_t flag);
// Player 2 stands for both players in these.
void PlayerMgr_BeginScene(int32_t player);
void PlayerMgr_EndScene(int32_t player);
void PlayerMgr_ResetForNextStage(int32_t player);
void PlayerMgr_OnBossDefeated(int32_t player);
void PlayerMgr_PrepareEntry(int32_t player);
void PlayerMgr_RefreshHPGauge(int32_t player);
void PlayerMgr_EnterSelectMode();
// Resets the player's gun object; mode -1 also clears its special mode unless the weapon
// manager reports a special weapon.
void PlayerGun_Reset(int32_t player, int32_t mode);
// Both players move to their ending state (the ending sequence).
void PlayerMgr_EnterEndingState();
// The partner-robot weapons of a player back to their start.
void PlayerGun_ResetCobot(int32_t player);
