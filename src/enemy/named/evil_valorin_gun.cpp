// The evil Valorin's bullet procedures: a bullet from a model node of the robot to a target, with
// its parameters in the EX_PARAM globals and a muzzle flash at its start.
#include <cmath>

#include "enemy/enemy_proc.h"
#include "enemy/named/evil_valorin_form.h"
#include "enemy/weapon/bullet.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/constants/script_ex_param.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

using namespace enemy;

namespace {

constexpr int32_t kEvilValorinBulletEffect = 418;
constexpr int32_t kEvilValorinImpactEffect = 336;
constexpr int32_t kEvilValorinMuzzleFlashEffect = 397;
constexpr float kEvilValorinMuzzleFlashLinger = 60.0f;

// The number parameters 1-6 and 8-12; false when one is not finite.
bool ReadEvilValorinGunParameters(float out[13]) {
    // Slots match parameter numbers, leaving out[0] unwritten. Number 7 is the integer node index
    // that FireGunBullet reads itself, so its slot is just zeroed. The first value that is not
    // finite ends the loop, and the rest of the array is then unset.
    for (int32_t n = 1; n <= 12; ++n) {
        out[n] = n == 7 ? 0.0f : GetExParamNumber(n);
        if (!std::isfinite(out[n])) return false;
    }
    return true;
}

}  // namespace

// Lets through only the two bullet procedures; any other code is ignored without a message.
void EnemyForm_EVILVALORIN::CallProc(int32_t proc) {
    if (proc == ENEMY_PROC_EVILVALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION ||
        proc == ENEMY_PROC_EVILVALORIN_GUN_CREATE_A_BULLET_TO_POS_WITHOUT_EXPLOSION)
        FireGunBullet(proc);
}

// Validates the node and numbers, works out the muzzle in world space, then builds a bullet node
// with the bullet and a muzzle flash under it. Every refusal happens before the first allocation,
// so nothing needs to be undone.
void EnemyForm_EVILVALORIN::FireGunBullet(int32_t proc) {
    const int32_t muzzleNode = GetScriptExParam(7);
    if (muzzleNode < 0 || muzzleNode >= GetNodeCount()) {
        VoPrintf("[EvilValorin]Gun procedure %d: node %d is outside the model (%d nodes); no bullet\n", proc,
                 muzzleNode, GetNodeCount());
        return;
    }
    float param[13];
    if (!ReadEvilValorinGunParameters(param)) {
        VoPrintf("[EvilValorin]Gun procedure %d: a parameter is not a finite number; no bullet\n", proc);
        return;
    }
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kEvilValorinBulletEffect);
    SceneNode* root = SceneMgr_GetRootNode();
    if (data == nullptr || root == nullptr) return;

    const KaVector target{param[1], param[2], param[3], 1.0f};
    const KaVector offset{param[4], param[5], param[6], 1.0f};
    // The start point is carried from node space to model space to world space, and the order of
    // the products matters. With no rotation, an offset of (0, 0, 1), a node at (0, 5, 0) and a
    // form at (10, 0, 0) give a start of (10, 5, 1).
    KaMatrix muzzle, node, onNode, world, placed;
    KaMatrixIdentity(&muzzle);
    KaMatrixSetTranslation(&muzzle, &offset);
    GetNodeMatrix(&node, muzzleNode, 1);
    KaMatrixMultiplyAffine(&onNode, &muzzle, &node);
    // Identity stands in when there is no form node, so the start then stays in model space.
    KaMatrixIdentity(&world);
    if (const SceneNode* formNode = GetFormNode()) world = formNode->GetWorldMatrix();
    KaMatrixMultiplyAffine(&placed, &onNode, &world);
    // Elements 12 to 14 of the matrix hold its translation, which is the muzzle point.
    const KaVector start{placed.m[12], placed.m[13], placed.m[14], 1.0f};

    KaMatrix oriented;
    // The direction is target minus start, not normalized here: from (10, 5, 1) to (10, 5, 21) it
    // is (0, 0, 20).
    MakeOrientedMatrix(&oriented, start, KaVector{target.x - start.x, target.y - start.y, target.z - start.z, 1.0f});
    auto* bulletNode = new SceneNode(root, oriented);
    auto* bullet = new Bullet(data, start, target);
    // The impact effect is the only difference between the two procedures; flight frames, speed,
    // scale and flash are the same for both.
    if (proc == ENEMY_PROC_EVILVALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION)
        bullet->SetImpactEffect(DataMgr_GetCameraMotion(kCommonEffectBank, kEvilValorinImpactEffect));
    bullet->SetFlightFrames(param[8]);
    bullet->SetSpeed(param[9]);
    bullet->SetScale(KaVector{param[10], param[11], param[12], 1.0f});
    bulletNode->Attach(bullet);
    bullet->Release();

    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The flash is optional: if its data is missing, the bullet still flies. Its node is a child
    // of the bullet node with an identity matrix, so it takes over the muzzle position and aim
    // without computing them again.
    if (const PlixEffectData* flash = DataMgr_GetCameraMotion(kCommonEffectBank, kEvilValorinMuzzleFlashEffect)) {
        auto* flashNode = new SceneNode(bulletNode, identity);
        PlixEmitter_Create(nullptr, 0, flash, kEvilValorinMuzzleFlashLinger, flashNode, kPlixSoftParticleLayer,
                           KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
        flashNode->Release();
    }
    // Released last because the flash node above still needs it as its parent.
    bulletNode->Release();
}
