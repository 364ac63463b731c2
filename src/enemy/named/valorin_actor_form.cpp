// The Valorin actor: bullets with or without impact and a smoke trail, and the two model changes.
#include <cmath>

#include "enemy/enemy_proc.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/named/robot_actor_forms.h"
#include "enemy/weapon/bullet.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/object_helpers.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr int32_t kValorinTextureSet = 6;
constexpr int32_t kValorinBulletEffect = 418;
constexpr int32_t kValorinImpactEffect = 336;
constexpr int32_t kValorinSmokeEffect = 397;
constexpr float kValorinSmokeLinger = 60.0f;
constexpr int32_t kValorinMuzzleNodeParam = 7;
constexpr int32_t kValorinSoundParam = 13;

// Pins the enum values: renumbering them stops the build here instead of quietly sending a number
// to a different case.
static_assert(enemy::ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION == 41);
static_assert(enemy::ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITHOUT_EXPLOSION == 42);
static_assert(enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL == 89);
static_assert(enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_EVENT == 91);

// The number parameters 1-6 and 8-12; false when one is not finite.
bool ReadValorinBulletParameters(float out[13]) {
    // The index equals the script's parameter number, so out[0] is never written. Slot 7 is filled
    // with 0 because it names the muzzle node, which FireBullet reads by itself. On false the
    // later slots are unset and the array must not be used.
    for (int32_t n = 1; n <= 12; ++n) {
        out[n] = n == kValorinMuzzleNodeParam ? 0.0f : GetExParamNumber(n);
        if (!std::isfinite(out[n])) return false;
    }
    return true;
}

}  // namespace

EnemyForm* EnemyForm_VALORIN_Create(Enemy* owner) {
    return new EnemyForm_VALORIN(owner);
}

EnemyForm_VALORIN::EnemyForm_VALORIN(Enemy* enemy)
    : EnemyForm_RobotActor(enemy, "EnemyForm_VALORIN", &EnemyForm_VALORIN_BodyPart::Get, kValorinActorBank,
                           kValorinActorModel, kValorinTextureSet) {}

// Both bullet procedures share one method, which gets the number passed on to tell them apart.
// Numbers without a case are ignored.
void EnemyForm_VALORIN::CallProc(int32_t proc) {
    switch (proc) {
        case enemy::ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION:
        case enemy::ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITHOUT_EXPLOSION:
            FireBullet(proc);
            break;
        case enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL:
            ChangeModel(kValorinActorBank, kValorinActorModel);
            break;
        case enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_EVENT:
            ChangeModel(kValorinActorBank, kValorinActorEventModel);
            break;
        default:
            break;
    }
}

// Node, parameters, effect data and scene root are all checked before the first allocation, so the
// early returns have nothing to free.
void EnemyForm_VALORIN::FireBullet(int32_t proc) {
    const int32_t muzzleNode = ScriptModelNode(kValorinMuzzleNodeParam, proc, "Valorin");
    if (muzzleNode < 0) return;
    float param[13];
    if (!ReadValorinBulletParameters(param)) {
        VoPrintf("[Valorin]Bullet procedure %d: a parameter is not a finite number; no bullet\n", proc);
        return;
    }
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kValorinBulletEffect);
    SceneNode* root = SceneMgr_GetRootNode();
    if (data == nullptr || root == nullptr) return;

    const KaVector target{param[1], param[2], param[3], 1.0f};
    // Parameters 4 to 6 are an offset handed over with the muzzle node; the resulting point is
    // both the bullet's start and the place of its node.
    const KaVector start = NamedMuzzlePoint(this, muzzleNode, KaVector{param[4], param[5], param[6], 1.0f});
    KaMatrix oriented;
    // The direction is the plain difference and is not normalised: from (0, 2, 0) to (0, 2, 10) it
    // is (0, 0, 10).
    MakeOrientedMatrix(&oriented, start,
                       KaVector{target.x - start.x, target.y - start.y, target.z - start.z, 1.0f});
    auto* bulletNode = new SceneNode(root, oriented);
    auto* bullet = new Bullet(data, start, target);
    const bool impact = proc == enemy::ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION;
    // The impact effect goes on before the flight frames and the speed, so the script's parameters
    // 8 and 9 are applied last.
    if (impact) bullet->SetImpactEffect(DataMgr_GetCameraMotion(kCommonEffectBank, kValorinImpactEffect));
    bullet->SetFlightFrames(param[8]);
    bullet->SetSpeed(param[9]);
    bullet->SetScale(KaVector{param[10], param[11], param[12], 1.0f});
    bulletNode->Attach(bullet);
    // The node has the bullet attached by now, so the creating reference can go. The bullet must
    // be fully set up before this point, as the pointer is not to be used afterwards.
    bullet->Release();

    // The smoke is optional: without its data the bullet flies with no trail. Its node is a child
    // of the bullet's node and so follows that node's movement.
    if (const PlixEffectData* smoke = DataMgr_GetCameraMotion(kCommonEffectBank, kValorinSmokeEffect)) {
        SceneNode* trailNode = NewSceneNode(bulletNode);
        PlixEmitter_Create(nullptr, 0, smoke, kValorinSmokeLinger, trailNode, kPlixSoftParticleLayer,
                           KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
        trailNode->Release();
    }
    // Comes last among the node calls because the trail node above still needs the bullet's node
    // as its parent.
    bulletNode->Release();
    // Sound needs the impact variant and a parameter 13 of exactly 1. That parameter lies outside
    // the finite check, which ends at 12.
    if (impact && GetScriptExParam(kValorinSoundParam) == 1) SoundMgr_PlaySE(kRobotActorBulletSound, 1.0f);
}
