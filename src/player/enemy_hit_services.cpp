#include "player/enemy_hit_services.h"

#include "game/script_globals.h"
#include "player/player_mgr.h"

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

void ShockWave_NotifyHit() {
    if (g_EnemyHitHandler != nullptr) g_EnemyHitHandler->ShockWaveNotifyHit();
}

void ShockWave_SetAvailable(int32_t value) {
    if (g_EnemyHitHandler != nullptr) g_EnemyHitHandler->ShockWaveSetAvailable(value);
}

bool ShockWave_Exists() {
    return g_EnemyHitHandler != nullptr && g_EnemyHitHandler->ShockWaveExists();
}

void JumpBullet_Spawn(const JumpBulletSpawn& record) {
    if (g_EnemyHitHandler != nullptr) g_EnemyHitHandler->SpawnJumpBullet(record);
}

float ExplosionWave_GetEnergyLoss(int32_t kind) {
    if (kind == 0 || kind == 1) return 5.0f;
    if (kind == 2) return GetScriptGlobalNumber("SHOCKWAVE_ENERGE_LOSE");
    return 0.0f;
}

ExplosionWave::ExplosionWave(int32_t source, int32_t kind, float damage, float maxRadius, float growth)
    : SceneObj("ExplosionWave"),
      m_Source(source),
      m_Kind(kind),
      m_Damage(damage),
      m_MaxRadius(maxRadius),
      m_Growth(growth) {}
