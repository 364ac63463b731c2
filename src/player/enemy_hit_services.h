// Player-side services that enemies call when a kill is credited or a shot bounces off them, with
// the explosion and shock waves they meet. An installed handler (tests) takes both calls; without
// one the combo goes straight to the player manager and a jump bullet is made.
#pragma once

#include <cstdint>

#include "player/special/explosion_wave.h"
#include "player/special/shock_wave.h"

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
    virtual void SpawnJumpBullet(const JumpBulletSpawn& /*record*/) {}
};

void PlayerMgr_SetEnemyHitHandler(EnemyHitHandler* handler);
// Adds one hit to the player's combo; nothing without the manager.
void PlayerMgr_AddComboHit(int32_t player);
// Starts a jump bullet at the record's point; nothing without a scene.
void JumpBullet_Spawn(const JumpBulletSpawn& record);
