// The Cragwheel gun procedures of the evil Cragwheel and of the partner-robot actor: a bullet from
// any model node of the robot to a target, with its parameters in the EX_PARAM globals.
#include <cmath>

#include "enemy/named/evil_cragwheel_form.h"
#include "enemy/weapon/bullet.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kEvilCragwheelPlainBullet = 406;
constexpr int32_t kEvilCragwheelEventBullet = 413;
constexpr int32_t kEvilCragwheelImpactEffect = 336;
constexpr int32_t kEvilCragwheelGunSound = 0x70004;

// The number parameters 1-6 and 8-12 of the procedures; false when one is not finite.
bool ReadGunParameters(float out[13]) {
    // Each slot is numbered like its parameter, so out[1] holds parameter 1 and out[0] is never
    // written. Slot 7 is set to zero because the caller reads that parameter separately as the
    // integer muzzle node. On failure the later slots stay unset, so the array may be used only
    // after a true result.
    for (int32_t n = 1; n <= 12; ++n) {
        out[n] = n == 7 ? 0.0f : GetExParamNumber(n);
        if (!std::isfinite(out[n])) return false;
    }
    return true;
}

}  // namespace

// Checks everything before it allocates, so an early return leaves no half-built bullet in the
// scene. After that it places a node at the muzzle, turned toward the target, and hangs the bullet
// on it.
void FireCragwheelGunBullet(EnemyForm_Humanoid* form, int32_t proc, const char* who) {
    if (form == nullptr) return;
    const int32_t muzzleNode = GetScriptExParam(7);
    // Node indices run from 0 to the count minus 1: with 52 nodes, 51 passes and 52 is refused.
    if (muzzleNode < 0 || muzzleNode >= form->GetNodeCount()) {
        VoPrintf("[%s]Gun procedure %d: node %d is outside the model (%d nodes); no bullet\n", who, proc, muzzleNode,
                 form->GetNodeCount());
        return;
    }
    float param[13];
    if (!ReadGunParameters(param)) {
        VoPrintf("[%s]Gun procedure %d: a parameter is not a finite number; no bullet\n", who, proc);
        return;
    }
    // Only code 48 selects the event bullet; any other value passed in takes the plain branch.
    const bool event = proc == ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION;
    const PlixEffectData* data =
        DataMgr_GetCameraMotion(kCommonEffectBank, event ? kEvilCragwheelEventBullet : kEvilCragwheelPlainBullet);
    const PlixEffectData* impact = DataMgr_GetCameraMotion(kCommonEffectBank, kEvilCragwheelImpactEffect);
    SceneNode* root = SceneMgr_GetRootNode();
    if (data == nullptr || root == nullptr) return;

    const KaVector target{param[1], param[2], param[3], 1.0f};
    // Parameters 4-6 shift the muzzle relative to its node, while 1-3 are the target point. The
    // start must be known first because the direction is target minus start: from (1, 2, 0) to (4,
    // 2, 8) it is (3, 0, 8).
    const KaVector start = NamedMuzzlePoint(form, muzzleNode, KaVector{param[4], param[5], param[6], 1.0f});
    KaMatrix oriented;
    MakeOrientedMatrix(&oriented, start,
                       KaVector{target.x - start.x, target.y - start.y, target.z - start.z, 1.0f});
    auto* bulletNode = new SceneNode(root, oriented);
    auto* bullet = new Bullet(data, start, target);
    if (event) {
        bullet->SetImpactEffect(impact);
        bullet->SetFlightFrames(param[8]);
        bullet->SetSpeed(param[9]);
        bullet->SetScale(KaVector{param[10], param[11], param[12], 1.0f});
    } else {
        // The plain bullet gets no scale, so parameters 10-12 have no effect here, yet they must
        // still be finite or the shared check above refuses the shot.
        bullet->SetFlightFrames(param[8]);
        bullet->SetImpactEffect(impact);
        bullet->SetSpeed(param[9]);
    }
    bulletNode->Attach(bullet);
    // The local references are given up only once the bullet hangs on its node, so neither pointer
    // may be used below this point.
    bullet->Release();
    bulletNode->Release();
    SoundMgr_PlaySE(kEvilCragwheelGunSound, 1.0f);
}
