// The evil Zephyrkin's cannon bullet from its right hand to a target point.
#include <cmath>

#include "enemy/enemy_proc.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "enemy/weapon/bullet.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

using namespace enemy;

namespace {

constexpr int32_t kEvilZephyrkinCannonEffect = 406;
constexpr int32_t kEvilZephyrkinMuzzleNode = 35;
constexpr float kEvilZephyrkinCannonSpeed = 1.66f;
constexpr int32_t kEvilZephyrkinCannonSound = 0x70004;

}  // namespace

void EnemyForm_EVILZEPHYRKIN::CallProc(int32_t proc) {
    if (proc == ENEMY_PROC_EVILZEPHYRKIN_CREATE_A_BULLET_TO) FireCannonBullet();
}

void EnemyForm_EVILZEPHYRKIN::FireCannonBullet() {
    const int32_t count = GetScriptExParamNum();
    KaVector target{0.0f, 0.0f, 0.0f, 1.0f};
    // Script parameters count from 1. With fewer than three of them the target stays at the world
    // origin, and a factor is read only when a fourth is given, so three parameters fire at the
    // plain speed of 1.66 and a fourth of 2 gives 3.32.
    if (count >= 3) target = KaVector{GetExParamNumber(1), GetExParamNumber(2), GetExParamNumber(3), 1.0f};
    const float factor = count >= 4 ? GetExParamNumber(4) : 1.0f;
    // Tested before anything is allocated, so a NaN or an infinity never reaches the orientation
    // matrix or the bullet.
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z) || !std::isfinite(factor)) {
        VoPrintf("[EvilZephyrkin]Cannon procedure: a parameter is not a finite number; no bullet\n");
        return;
    }
    // Both lookups come before the first allocation, so this early return has nothing to release.
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kEvilZephyrkinCannonEffect);
    SceneNode* root = SceneMgr_GetRootNode();
    if (data == nullptr || root == nullptr) return;

    KaMatrix node, world, muzzle;
    GetNodeMatrix(&node, kEvilZephyrkinMuzzleNode, 1);
    KaMatrixIdentity(&world);
    if (const SceneNode* formNode = GetFormNode()) world = formNode->GetWorldMatrix();
    // The node matrix is multiplied by the form's world matrix in row-vector order, which puts the
    // muzzle's world position in elements 12 to 14. Without a form node the identity leaves the
    // node matrix unchanged.
    KaMatrixMultiplyAffine(&muzzle, &node, &world);
    const KaVector start{muzzle.m[12], muzzle.m[13], muzzle.m[14], 1.0f};

    KaMatrix oriented;
    MakeOrientedMatrix(&oriented, start, KaVector{target.x - start.x, target.y - start.y, target.z - start.z, 1.0f});
    auto* bulletNode = new SceneNode(root, oriented);
    auto* bullet = new Bullet(data, start, target);
    bullet->SetSpeed(factor * kEvilZephyrkinCannonSpeed);
    bulletNode->Attach(bullet);
    // The local references are dropped only after the bullet is attached; neither pointer is used
    // afterwards.
    bullet->Release();
    bulletNode->Release();
    SoundMgr_PlaySE(kEvilZephyrkinCannonSound, 1.0f);
}
