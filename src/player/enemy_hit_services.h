// Player-side services that enemies call when a kill is credited or a wave pushes them, and the
// explosion wave a dying enemy sets off. Until the player manager and the weapons install their
// handler (null: none), the calls do nothing and the energy loss follows the wave kind.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"

// What an enemy hands to a bouncing bullet: the player (unused by the bullet), the hit point,
// the shot direction and the contact normal.
struct JumpBulletSpawn {
    int32_t player;
    float point[4];
    float direction[4];
    float normal[4];
};

class EnemyHitHandler {
public:
    virtual ~EnemyHitHandler() = default;
    virtual void AddComboHit(int32_t /*player*/) {}
    virtual void ShockWaveNotifyHit() {}
    virtual void ShockWaveSetAvailable(int32_t /*value*/) {}
    virtual bool ShockWaveExists() { return false; }
    virtual void SpawnJumpBullet(const JumpBulletSpawn& /*record*/) {}
};

void PlayerMgr_SetEnemyHitHandler(EnemyHitHandler* handler);
// Adds one hit to the player's combo; nothing without the manager.
void PlayerMgr_AddComboHit(int32_t player);
// Counts a hit of the current shock wave; nothing without one.
void ShockWave_NotifyHit();
// Sets the shock-wave weapon's mark-broken value; nothing without the weapon.
void ShockWave_SetAvailable(int32_t value);
// The player's shock-wave object exists; false without one.
bool ShockWave_Exists();
// Starts a bouncing bullet from a shield hit; nothing without the weapons.
void JumpBullet_Spawn(const JumpBulletSpawn& record);

// Push energy lost per frame: 5 for kinds 0 and 1, SHOCKWAVE_ENERGE_LOSE for kind 2, else 0.
float ExplosionWave_GetEnergyLoss(int32_t kind);

// The expanding sphere of an explosion. Its growth and its hand-over to the object managers
// belong to the weapons; here it keeps what it was made with.
class ExplosionWave : public SceneObj {
public:
    ExplosionWave(int32_t source, int32_t kind, float damage, float maxRadius, float growth);
    void SetHitBudget(int32_t budget) { m_HitBudget = budget; }

    int32_t GetSource() const { return m_Source; }
    int32_t GetKind() const { return m_Kind; }
    float GetDamage() const { return m_Damage; }
    float GetMaxRadius() const { return m_MaxRadius; }
    float GetGrowth() const { return m_Growth; }
    int32_t GetHitBudget() const { return m_HitBudget; }

private:
    int32_t m_Source;
    int32_t m_Kind;
    float m_Damage;
    float m_MaxRadius;
    float m_Growth;
    int32_t m_HitBudget = 0;
};
