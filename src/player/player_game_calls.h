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
    // Puts away whatever partner cannon is active (the player is not needed).
    virtual void ResetCobot(int32_t player);
};

void PlayerMgr_SetGameCalls(PlayerGameCalls* calls);
PlayerGameCalls* PlayerMgr_GetGameCalls();  // the no-manager answers while none is installed

// The player manager task under the parent (the two players as its children).
MlTask* PlayerMgr_Create(MlTask* parent);
// Holds the playing players (state 4, no shooting) while a screen is up; unless keepHud is set
// the HUD's display flags 4 and 5 are hidden, flag 9 always.
void PlayerMgr_SetHoldMode(int32_t keepHud);
// Releases the held players (-1 every player in state 4) to state 2 and shows the HUD again.
void PlayerMgr_ResetHoldMode(int32_t player);
// Every statistic of both players' game.
void PlayerMgr_ResetStatsAll();
inline void PlayerMgr_ResetPlayerRecords() { PlayerMgr_ResetStatsAll(); }
// Event mode A off: players in state 6 move to state 2.
void PlayerMgr_ResetEventModeA();
inline void PlayerMgr_StartWaitingPlayers() { PlayerMgr_ResetEventModeA(); }
void PlayerMgr_ClearContinueDisplay();
inline void PlayerMgr_ClearContinueMarks() { PlayerMgr_ClearContinueDisplay(); }
// Event mode B off: players in state 7 move to state 2.
void PlayerMgr_ResetEventModeB();
inline void PlayerMgr_ResetInStagePlayers() { PlayerMgr_ResetEventModeB(); }
// Each player's combo ends, with the combo step, the percentages and the per-game tallies cleared.
void PlayerMgr_ResetCombosAndTallies();
inline void PlayerMgr_ClearSceneRecords() { PlayerMgr_ResetCombosAndTallies(); }
// flag 1 puts the player into its entry state.
void PlayerMgr_SetEntering(int32_t player, int32_t flag);
// A scene's start: the named players' hit-point gauges are made anew on the scene root.
void PlayerMgr_BeginScene(int32_t player);
// No effect: the players keep nothing per stage or boss.
void PlayerMgr_EndScene(int32_t player);
void PlayerMgr_ResetForNextStage(int32_t player);
void PlayerMgr_OnBossDefeated(int32_t player);
void PlayerMgr_PrepareEntry(int32_t player);
void PlayerMgr_RefreshHPGauge(int32_t player);
// Event mode A on (hold mode left first): the playing players move to state 6.
void PlayerMgr_SetEventModeA();
inline void PlayerMgr_EnterSelectMode() { PlayerMgr_SetEventModeA(); }
// Resets the player's gun object; mode -1 also clears its special mode unless the weapon
// manager reports a special weapon.
void PlayerGun_Reset(int32_t player, int32_t mode);
// The ending flag; the playing players move to their ending state (11).
void PlayerMgr_SetEnding();
inline void PlayerMgr_EnterEndingState() { PlayerMgr_SetEnding(); }
// The partner-robot weapons of a player back to their start.
void PlayerGun_ResetCobot(int32_t player);
