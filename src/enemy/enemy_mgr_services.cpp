/*
 * Forwards calls from the rest of the game to the single manager in g_EnemyMgr, testing that
 * pointer first so that callers need not know whether a manager exists. Spawning does more than
 * forward: it picks the parent node, turns the quaternion into node angles, creates the enemy,
 * gives it its path and only then registers it. The type-name lookup uses no manager, and the
 * special attack notice has no effect.
 */
#include "enemy/enemy_mgr_services.h"

#include "enemy/enemy.h"
#include "enemy/enemy_mgr.h"
#include "enemy/enemy_type.h"
#include "game/script_globals.h"
#include "script/constants/script_ex_param.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_quat.h"

void EnemyMgr_SpawnEnemy(int32_t id, int32_t type, KaMotion* path, float qx, float qy, float qz, float qw, float x,
                         float y, float z, float w, int32_t specialId) {
    if (g_EnemyMgr == nullptr) return;
    SceneNode* parent = GetScriptExParamNum() > 0 && GetScriptExParam(1) == 1 ? SceneMgr_GetCameraNode()
                                                                              : SceneMgr_GetRootNode();
    KaQuaternion q;
    q.x = qx, q.y = qy, q.z = qz, q.w = qw;
    KaRotation angles{};
    // Scene nodes store angles, so the script's quaternion is converted here, before the enemy is
    // created with them.
    KaQuatToRotationZXY(&angles, &q);
    SceneNodeRotation rotation;
    rotation.x = angles.x, rotation.y = angles.y, rotation.z = angles.z;
    Enemy* enemy = Enemy::Create(id, type, parent, KaVector{x, y, z, w}, rotation, specialId);
    if (enemy == nullptr) return;
    if (path != nullptr) enemy->SetPathMotion(path);
    g_EnemyMgr->Register(enemy);
    // Gives back the creation reference after registering, so the pointer must not be used past
    // this line.
    enemy->Grabable::Release();
}

Enemy* EnemyMgr_FindEnemy(int32_t id) {
    return g_EnemyMgr != nullptr ? g_EnemyMgr->Find(id) : nullptr;
}

const char* EnemyMgr_GetTypeName(int32_t type) {
    return EnemyTypeName(type);
}

void EnemyMgr_RemoveAllEnemies() {
    if (g_EnemyMgr != nullptr) g_EnemyMgr->RemoveAll();
}

void EnemyMgr_ResetStage() {
    if (g_EnemyMgr != nullptr) g_EnemyMgr->ResetStage();
}

// The budget is counted through the pointer, so one count can span several calls. While it is not
// negative, each enemy hit lowers it by one and is passed on as flagged; a null pointer flags
// none.
void EnemyMgr_ExplosionWaveHit(int32_t player, float x, float y, float z, float radius, int32_t kind, float damage,
                               float energy, int32_t waveId, int32_t* hitBudget) {
    if (g_EnemyMgr != nullptr) g_EnemyMgr->ExplosionWaveHit(player, x, y, z, radius, kind, damage, energy, waveId, hitBudget);
}

// The notice would reach each enemy near the point and each of its marks, but neither has a
// reaction to it: gathering them would change nothing, so nothing is gathered.
void EnemyMgr_NotifySpecialAttack(float, float, float, float, float) {}

std::vector<Enemy*> EnemyMgr_CollectEnemies() {
    return g_EnemyMgr != nullptr ? g_EnemyMgr->CollectEnemies() : std::vector<Enemy*>{};
}

// Points are appended: what the vector already holds stays, also when there is no manager.
void EnemyMgr_CollectAutoAimPoints(std::vector<D3DXVECTOR4>* points) {
    if (g_EnemyMgr != nullptr) g_EnemyMgr->CollectAutoAimPoints(points);
}

std::vector<Enemy*> EnemyMgr_CollectEnemiesOfType(int32_t type) {
    return g_EnemyMgr != nullptr ? g_EnemyMgr->CollectEnemiesOfType(type) : std::vector<Enemy*>{};
}

// Deals no damage. The enemies inside the radius are counted, and the link marks get a delay of
// that count times the manager's step, so three enemies give three steps.
void EnemyMgr_MarkWaveTargets(float x, float y, float z, float radius, int32_t tag) {
    if (g_EnemyMgr != nullptr) g_EnemyMgr->MarkWaveTargets(x, y, z, radius, tag);
}

bool EnemyMgr_IsFocusFall() {
    return g_EnemyMgr != nullptr && g_EnemyMgr->IsFocusFall();
}
