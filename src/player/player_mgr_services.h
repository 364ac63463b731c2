// The player manager's queries used by other areas. The manager registers itself as the query
// target; without it the answers are those of no manager.
#pragma once

#include <cstdint>

class PlayerMgrQueries {
public:
    virtual ~PlayerMgrQueries() = default;
    virtual int32_t IsPlaying(int32_t player, int32_t flag) = 0;
    virtual int32_t GetPlayingSide(int32_t flag, int32_t option) = 0;
    virtual void SetDamageReduction(int32_t /*player*/, float /*rate*/) {}
    virtual int32_t IsAutoTriggerOn(int32_t /*player*/) { return 0; }
    virtual int32_t IsStageSelectMode() { return 0; }
    virtual void Command(int32_t /*player*/, int32_t /*command*/, int32_t /*value*/, int32_t /*type*/,
                         int32_t /*index*/) {}
    virtual void UpdateShotRays() {}
    virtual int32_t GetStat(int32_t /*player*/, int32_t /*kind*/, int32_t /*index*/) { return 0; }
    // The player's gun direction in world space: 1 with out filled, 0 leaving it alone.
    virtual int32_t GetDirection(int32_t /*player*/, float /*out*/[4]) { return 0; }
    virtual void CloseHPGauge(int32_t /*player*/) {}
    virtual void SetFinalScore(int32_t /*total*/, int32_t /*player*/) {}
    virtual void SetEntryName(const int32_t /*chars*/[3], int32_t /*player*/) {}
    virtual int32_t GetPlayerState(int32_t /*player*/) { return -1; }
    virtual int32_t IsHoldMode() { return 0; }
    virtual int32_t IsQTEMode() { return 0; }
    virtual int32_t GetGatlingValue() { return 0; }
    virtual void SetWeaponIcon(int32_t /*player*/, int32_t /*type*/) {}
    virtual int32_t GetPowerUpWeapon(int32_t /*player*/) { return -1; }
    virtual int32_t GetAllyCannonPlayer() { return 2; }
    virtual int32_t DamagePlayer(int32_t /*player*/, int32_t /*attacker*/, int32_t /*source*/,
                                 int32_t /*damage*/, int32_t /*randomPosition*/, const float /*position*/[4],
                                 int32_t /*effectValue*/, float /*effectScale*/) {
        return 0;
    }
};

void PlayerMgr_SetQueries(PlayerMgrQueries* queries);

// The player (0, 1, or 2 for both) is in a playing state; 0 without the manager.
int32_t PlayerMgr_IsPlaying(int32_t player, int32_t flag);
// 0 only the first player plays, 1 only the second, 2 both, -1 none (and without the manager).
int32_t PlayerMgr_GetPlayingSide(int32_t flag, int32_t option);
// A player statistic by the kinds of player::StatKind (kind 6 reads the statistics entry `index`:
// 0-3 the chapter scores); other kinds, player 2 and a player not in the game read 0, as does no
// manager.
int32_t PlayerMgr_GetStat(int32_t player, int32_t kind, int32_t index, int32_t unused);
// The player's automatic trigger holds the trigger; 0 without the manager.
int32_t PlayerMgr_IsAutoPulling(int32_t player);
inline int32_t PlayerMgr_IsAutoTriggerOn(int32_t player) { return PlayerMgr_IsAutoPulling(player); }
// Event mode A (the stage select holds the players in state 6); 0 without the manager.
int32_t PlayerMgr_IsEventModeA();
inline int32_t PlayerMgr_IsStageSelectMode() { return PlayerMgr_IsEventModeA(); }
// A player command (kind, amount, score type, index; player 0, 1 or 2 for both); nothing without
// the manager.
void PlayerMgr_Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t index);
// Puts the player's HP gauge into its hidden state (5; 2: each); nothing without the manager.
void PlayerMgr_HideHPGauge(int32_t player);
inline void PlayerMgr_CloseHPGauge(int32_t player) { PlayerMgr_HideHPGauge(player); }
// Sets the damage reduction rate of a player (2 for both): damage x (1 - rate); nothing without
// the manager.
void PlayerMgr_SetDamageReduction(int32_t player, float rate);
// One further partner value of the player (the final total of the game); 1, 0 without the manager.
int32_t PlayerMgr_SetPartnerValue(int32_t value, int32_t player);
inline void PlayerMgr_SetFinalScore(int32_t total, int32_t player) { PlayerMgr_SetPartnerValue(total, player); }
// Three partner values of the player (the ranking name's character indices, -1 a space); 1, 0
// without the manager.
int32_t PlayerMgr_SetPartnerIds(int32_t a, int32_t b, int32_t c, int32_t player);
inline void PlayerMgr_SetEntryName(const int32_t chars[3], int32_t player) {
    PlayerMgr_SetPartnerIds(chars[0], chars[1], chars[2], player);
}
// The players are held (no shooting) while a screen is up; 0 without the manager.
int32_t PlayerMgr_IsHoldMode();
// A quick-time event runs; 0 without the manager.
int32_t PlayerMgr_IsQTEMode();
// The allied cannons' gatling value; 0 without the manager.
int32_t PlayerMgr_GetGatlingValue();
// The player's HP gauge shows the icon of weapon type `type`; nothing without the manager.
void PlayerMgr_SetWeaponIcon(int32_t player, int32_t type);
// The gun direction (x, y, z, w) of player 0 or 1: 1, or 0 with out untouched without the manager.
int32_t PlayerMgr_GetDirection(int32_t player, float out[4]);
// Both players recompute their shot rays from render channel 11 and camera slot 9; nothing
// without the manager.
void PlayerMgr_UpdateAimAll();
inline void PlayerMgr_UpdateShotRays() { PlayerMgr_UpdateAimAll(); }
// The player's state (3 while playing); -1 without the manager and for a player outside 0-1.
int32_t PlayerMgr_GetState(int32_t player);
inline int32_t PlayerMgr_GetPlayerState(int32_t player) { return PlayerMgr_GetState(player); }
// The kind of the player's power-up weapon (4 one-shot kills, 5 power hits); -1 none and without
// the manager.
int32_t PlayerMgr_GetPowerUpWeapon(int32_t player);
// The player's power-up weapon is of `kind`; false without the manager.
bool PlayerMgr_HasPowerUpWeapon(int32_t player, int32_t kind);
// The player controlling the partner cannon, 2 for both; 2 without the manager.
int32_t PlayerMgr_GetAllyCannonPlayer();
// Damages player 0, 1 (the other one when that one does not play) or 2 (both) with a PDS_ source
// kind, shown at `position` unless randomPosition; 1 when taken, 0 not and without the manager.
int32_t PlayerMgr_DamagePlayer(int32_t player, int32_t attacker, int32_t source, int32_t damage,
                               int32_t randomPosition, const float position[4], int32_t effectValue,
                               float effectScale);

struct KaVector;
struct KaMatrix;
// Hands the game camera to the player's energy shield; nothing while no shield exists.
void EnergyShield_SetCamera(const KaVector* position, const KaVector* target, const KaVector* up,
                            const KaMatrix* view);
