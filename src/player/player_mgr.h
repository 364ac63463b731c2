// CPlayerMgr: the task that owns the two player tasks, keeps the game-wide player modes, the
// shared damage cooldown and the partner-cannon player, and applies the damage rules that concern
// both players. Other areas reach it through the PlayerMgr_ functions; each gives its neutral
// answer while no manager exists.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"
#include "player/enemy_hit_services.h"
#include "player/player_game_calls.h"
#include "player/player_life_services.h"
#include "player/player_mgr_services.h"

class CPlayer;

class CPlayerMgr final : public MlTask,
                         public PlayerMgrQueries,
                         public PlayerGameCalls,
                         public PlayerLifeQueries {
public:
    explicit CPlayerMgr(MlTask* parent);
    ~CPlayerMgr() override;

    void Main() override;
    void Draw() override {}

    // Player 0 or 1; null for any other index.
    CPlayer* GetPlayer(int32_t player) const;

    int32_t DamagePlayerDirect(int32_t player, int32_t attacker, int32_t source, int32_t damage,
                               int32_t randomPosition, const float position[4], int32_t effectValue,
                               float effectScale);
    // A player's life; both players' together for player 2 (a hit on both).
    int32_t LifeOf(int32_t player) const;
    // The screen position of the damage effect, as x and y.
    void ComputeDamagePosition(int32_t player, int32_t randomPosition, const float position[4],
                               float out[2]) const;

    int32_t GetHoldMode() const { return m_HoldMode; }
    int32_t GetQTEMode() const { return m_QTEMode; }
    int32_t GetEventModeA() const { return m_EventModeA; }
    int32_t GetEventModeB() const { return m_EventModeB; }
    int32_t GetEnding() const { return m_Ending; }
    float GetDamageCooldown() const { return m_DamageCooldown; }
    int32_t GetPlayingFrames(int32_t player) const;

    int32_t SetHoldModeFlag(int32_t keepHud);
    int32_t ResetHoldModeFlag(int32_t player);
    void SetQTEMode();
    void ResetQTEMode();
    void SetEventModeA();
    void ResetEventModeA();
    void ResetEventModeB();
    void SetEnding();
    int32_t SetStageEnd();
    int32_t CheckGameOver();

    void SetAllyCannonPlayer(int32_t player) { m_AllyCannonPlayer = player; }
    void SetPartnerType(int32_t type) { m_PartnerType = type; }
    int32_t GetPartnerType() const { return m_PartnerType; }
    void SetAutoShotTestPause(int32_t flag) { m_AutoShotTestPause = flag; }
    int32_t GetAutoShotTestPause() const { return m_AutoShotTestPause; }

    // PlayerMgrQueries
    int32_t IsPlaying(int32_t player, int32_t flag) override;
    int32_t GetPlayingSide(int32_t flag, int32_t option) override;
    void SetDamageReduction(int32_t player, float rate) override;
    int32_t IsStageSelectMode() override { return m_EventModeA; }
    void Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t index) override;
    int32_t GetStat(int32_t player, int32_t kind, int32_t index) override;
    void CloseHPGauge(int32_t player) override;
    void SetFinalScore(int32_t total, int32_t player) override;
    void SetEntryName(const int32_t chars[3], int32_t player) override;
    int32_t GetPlayerState(int32_t player) override;
    int32_t IsHoldMode() override { return m_HoldMode; }
    int32_t IsQTEMode() override { return m_QTEMode; }
    int32_t GetPowerUpWeapon(int32_t player) override;
    int32_t GetAllyCannonPlayer() override { return m_AllyCannonPlayer; }
    int32_t DamagePlayer(int32_t player, int32_t attacker, int32_t source, int32_t damage, int32_t randomPosition,
                         const float position[4], int32_t effectValue, float effectScale) override;
    int32_t IsAutoTriggerOn(int32_t player) override;
    void UpdateShotRays() override;
    int32_t GetDirection(int32_t player, float out[4]) override;

    // PlayerGameCalls
    void SetHoldMode(int32_t keepHud) override { SetHoldModeFlag(keepHud); }
    void ResetHoldMode(int32_t player) override { ResetHoldModeFlag(player); }
    void ResetPlayerRecords() override;
    void StartWaitingPlayers() override { ResetEventModeA(); }
    void ClearContinueMarks() override;
    void ResetInStagePlayers() override { ResetEventModeB(); }
    void ClearSceneRecords() override;
    void SetEntering(int32_t player, int32_t flag) override;
    // A scene's start hangs a fresh hit-point gauge for each named player on its scene root: the
    // previous scene's reset took the old ones with it.
    void BeginScene(int32_t player) override;
    void RefreshHPGauge(int32_t player) override;
    void SetWeaponIcon(int32_t player, int32_t type) override;
    void EnterSelectMode() override { SetEventModeA(); }
    void EnterEndingState() override { SetEnding(); }
    // The gun object back at rest; mode -1 also ends the power-up variant unless the weapon
    // manager holds a weapon of the player's.
    void ResetGun(int32_t player, int32_t mode) override;

    // PlayerLifeQueries
    int32_t GetLife(int32_t player) override;
    void SetLife(int32_t player, int32_t life, bool animated) override;

private:
    // Runs fn on player 0 and then player 1 for 2, on the one player for 0 or 1.
    template <class Fn>
    void ForEach(int32_t player, Fn fn) const;

    CPlayer* m_Players[2] = {};
    int32_t m_HoldMode = 0;
    int32_t m_EventModeA = 0;
    int32_t m_EventModeB = 0;
    int32_t m_Ending = 0;
    int32_t m_QTEMode = 0;
    float m_DamageCooldown = 0.0f;
    float m_DamageUISpeed = 0.0f;
    int32_t m_AutoShotTestPause = 0;
    int32_t m_AllyCannonPlayer = 2;
    int32_t m_PartnerType = 0;
    int32_t m_PlayingFrames[2] = {};
};

// The manager, or null.
CPlayerMgr* PlayerMgr_Get();

// Damage without the fallback to the playing player; 1 taken, 0 not and without the manager.
int32_t PlayerMgr_DamagePlayerDirect(int32_t player, int32_t attacker, int32_t source, int32_t damage,
                                     int32_t randomPosition, const float position[4], int32_t effectValue,
                                     float effectScale);
inline int32_t PlayerMgr_Damage(int32_t player, int32_t attacker, int32_t source, int32_t damage,
                                int32_t randomPosition, const float position[4], int32_t effectValue,
                                float effectScale) {
    return PlayerMgr_DamagePlayerDirect(player, attacker, source, damage, randomPosition, position, effectValue,
                                        effectScale);
}
inline int32_t PlayerMgr_DamagePlayerRaw(int32_t player, int32_t attacker, int32_t source, int32_t damage,
                                         int32_t randomPosition, const float position[4], int32_t effectValue,
                                         float effectScale) {
    return PlayerMgr_DamagePlayerDirect(player, attacker, source, damage, randomPosition, position, effectValue,
                                        effectScale);
}

// One combo hit for each named player that plays (2: each); nothing without the manager.
// PlayerMgr_AddComboHit lands here unless a test installed its own handler.
void PlayerMgr_AddComboHitDirect(int32_t player);
// The player's fired flag; 0 without the manager.
bool PlayerMgr_IsFiring(int32_t player);
// The damage-immune flag (2 sets each existing player); nothing without the manager.
void PlayerMgr_SetDamageImmune(int32_t player, int32_t flag);
// The combo ends with its bonus paid and the display cleared (2: each); nothing without the manager.
void PlayerMgr_EndCombo(int32_t player);
// The power-up weapon back to none; nothing without the manager.
void PlayerMgr_ClearPowerUpWeapon(int32_t player);
// The HP gauge's power-up time and display mode; nothing without the manager.
void PlayerMgr_SetWeaponTime(int32_t player, int32_t time);
void PlayerMgr_SetWeaponTimeVisible(int32_t player, int32_t value);
void PlayerMgr_SetGaugeMode(int32_t player, int32_t value);
// The player's HP gauge (2: each); nothing without the manager.
void PlayerMgr_CreateHPGauge(int32_t player);
void PlayerMgr_DeleteHPGauge(int32_t player);
void PlayerMgr_ResetHPGauge(int32_t player);
// QTE and event modes; nothing (or 0) without the manager.
void PlayerMgr_SetQTEMode();
void PlayerMgr_ResetQTEMode();
int32_t PlayerMgr_IsEventModeB();
int32_t PlayerMgr_SetStageEnd();
int32_t PlayerMgr_CheckGameOver();
void PlayerMgr_SetAllyCannonPlayer(int32_t player);
void PlayerMgr_SetPartnerType(int32_t type);
int32_t PlayerMgr_GetPartnerType();  // 0 without the manager
void PlayerMgr_SetAutoShotTestPause(int32_t flag);
// Only in chapter 0: the player's automatic trigger starts its test (2: each player that plays).
void PlayerMgr_StartAutoShotTest(int32_t player);
// The player's automatic trigger ends its test and its pulling (2: each); 0 without the manager.
int32_t PlayerMgr_StopAutoShotTest(int32_t player);
// Not in automatic play, and a player who has played for more than one frame newly presses start.
bool PlayerMgr_IsSkipMovie();
// The aim ray of player 0 or 1 for a channel and camera slot into the outputs given; 1, or 0 with
// nothing filled for a bad player, without the manager or when the camera cannot be read.
int32_t PlayerMgr_ComputeAimRay(int32_t channel, int32_t camera, float cameraPosition[4], float world[4],
                                float mirrored[4], float doubled[4], float view[4], int32_t player);
int32_t PlayerMgr_GetAimRayVectors(float world[4], float mirrored[4], float doubled[4], float view[4],
                                   int32_t player);
// The player's last ray vectors (player 2 reads player 0); 0 for a bad player or no manager.
int32_t PlayerMgr_GetRawAimDirection(float out[4], int32_t player);
// The last camera-space aim direction without / with the fire offset; nothing for a bad player.
void PlayerMgr_GetViewDirection(int32_t player, float out[4]);
void PlayerMgr_GetViewDirectionWithOffset(int32_t player, float out[4]);
// The point 50 units along the player's last request; nothing for a bad player.
void PlayerMgr_GetMuzzlePoint(int32_t player, float out[4]);
float PlayerMgr_GetFireOffsetX(int32_t player);  // 0 without the manager or for another player
float PlayerMgr_GetFireOffsetY(int32_t player);
// The name of a damage source kind into out (at least 16 bytes); "" for an unknown kind. Returns out.
char* PlayerMgr_GetDamageSourceName(char* out, int32_t id);
