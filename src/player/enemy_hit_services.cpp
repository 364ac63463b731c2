/*
 * Routes both calls through one global pointer, read anew on each call, so a handler can be
 * swapped at run time; it is not deleted here and must be unset before it dies.
 */
#include "player/enemy_hit_services.h"

#include "player/player_mgr.h"
#include "player/weapon/jump_bullet.h"

namespace {
EnemyHitHandler* g_EnemyHitHandler = nullptr;
}  // namespace

void PlayerMgr_SetEnemyHitHandler(EnemyHitHandler* handler) {
    g_EnemyHitHandler = handler;
}

void PlayerMgr_AddComboHit(int32_t player) {
    if (g_EnemyHitHandler != nullptr) {
        g_EnemyHitHandler->AddComboHit(player);
    } else {
        PlayerMgr_AddComboHitDirect(player);
    }
}

void JumpBullet_Spawn(const JumpBulletSpawn& record) {
    if (g_EnemyHitHandler != nullptr) {
        g_EnemyHitHandler->SpawnJumpBullet(record);
    } else {
        JumpBullet_Create(record);
    }
}
