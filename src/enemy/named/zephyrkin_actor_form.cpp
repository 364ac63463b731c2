// The Zephyrkin actor: the friendly light gun, the bullet from its right hand, the node turn and
// the two model changes.
#include <cmath>

#include "enemy/enemy_proc.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/named/robot_actor_forms.h"
#include "enemy/weapon/bullet.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kZephyrkinTextureSet = 3;
constexpr int32_t kZephyrkinBulletEffect = 406;
constexpr int32_t kZephyrkinImpactEffect = 336;
constexpr int32_t kZephyrkinMuzzleNode = 35;
constexpr float kZephyrkinMuzzleRaise = 0.5f;
constexpr float kZephyrkinDefaultFlightFrames = 6.0f;

// Guards the numbers that CallProc switches on. The normal model is 89 for the Valorin as well,
// but the second model is 90 here and 91 there.
static_assert(enemy::ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION == 37);
static_assert(enemy::ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT == 38);
static_assert(enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL == 89);
static_assert(enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_CANNON == 90);

}  // namespace

EnemyForm* EnemyForm_ZEPHYRKIN_Create(Enemy* owner) {
    return new EnemyForm_ZEPHYRKIN(owner);
}

EnemyForm_ZEPHYRKIN::EnemyForm_ZEPHYRKIN(Enemy* enemy)
    : EnemyForm_RobotActor(enemy, "EnemyForm_ZEPHYRKIN", &EnemyForm_ZEPHYRKIN_BodyPart::Get,
                           kZephyrkinActorBank, kZephyrkinActorModel, kZephyrkinTextureSet) {}

void EnemyForm_ZEPHYRKIN::CreateParts() {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The gun is handed over as a raw pointer and nothing is kept here, so later access has to go
    // through the weapon set on the form. The identity matrix adds no offset of its own.
    SetWeapon(new WeaponFriendlyLightGunE08(this, 0, identity));
}

void EnemyForm_ZEPHYRKIN::CallProc(int32_t proc) {
    switch (proc) {
        case enemy::ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION:
            // Takes no number, unlike the Valorin's method, because this form has a single bullet
            // procedure, with impact.
            FireBullet();
            break;
        case enemy::ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT:
            TurnNode();
            break;
        case enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL:
            ChangeModel(kZephyrkinActorBank, kZephyrkinActorModel);
            break;
        case enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_CANNON:
            ChangeModel(kZephyrkinActorBank, kZephyrkinActorCannonModel);
            break;
        default:
            break;
    }
}

// Reads the target, checks everything that can fail, and only then builds a node with a bullet
// under the scene root. An early return therefore leaves no half-made objects behind.
void EnemyForm_ZEPHYRKIN::FireBullet() {
    const KaVector target{GetExParamNumber(1), GetExParamNumber(2), GetExParamNumber(3), 1.0f};
    // Only the parameter count decides on the default: three parameters give 6 frames, while a
    // fourth one of 0 is passed on as 0.
    const float frames = GetScriptExParamNum() >= 4 ? GetExParamNumber(4) : kZephyrkinDefaultFlightFrames;
    // A NaN or an infinity has to be stopped here, before it spreads through the direction into
    // the node's matrix.
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z) ||
        !std::isfinite(frames)) {
        VoPrintf("[Zephyrkin]Bullet procedure: a parameter is not a finite number; no bullet\n");
        return;
    }
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kZephyrkinBulletEffect);
    SceneNode* root = SceneMgr_GetRootNode();
    if (data == nullptr || root == nullptr) return;

    // The script has no say in the muzzle: it is a fixed node with a fixed offset of 0.5 in y, and
    // parameters 1 to 3 give only the target.
    const KaVector start =
        NamedMuzzlePoint(this, kZephyrkinMuzzleNode, KaVector{0.0f, kZephyrkinMuzzleRaise, 0.0f, 1.0f});
    KaMatrix oriented;
    MakeOrientedMatrix(&oriented, start,
                       KaVector{target.x - start.x, target.y - start.y, target.z - start.z, 1.0f});
    auto* bulletNode = new SceneNode(root, oriented);
    auto* bullet = new Bullet(data, start, target);
    bullet->SetFlightFrames(frames);
    // The impact effect then sets the life to reach the target at the bullet's own speed.
    bullet->SetImpactEffect(DataMgr_GetCameraMotion(kCommonEffectBank, kZephyrkinImpactEffect));
    bulletNode->Attach(bullet);
    // Bullet first, then node: each creating reference is dropped once the object hangs in the
    // scene, and neither pointer may be used after its own release.
    bullet->Release();
    bulletNode->Release();
    // Reached only when a bullet was made, so a refused call is silent. No script parameter
    // switches this sound off.
    SoundMgr_PlaySE(kRobotActorBulletSound, 1.0f);
}

void EnemyForm_ZEPHYRKIN::TurnNode() {
    // One node and three angles are needed; with fewer parameters the call ends without a message.
    if (GetScriptExParamNum() < 4) return;
    const int32_t node = ScriptModelNode(1, enemy::ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT, "Zephyrkin");
    if (node < 0) return;
    int32_t x = 0, y = 0, z = 0;
    // All three angles are converted before any matrix is touched. If the second is refused, the
    // first has been converted already, but the node keeps its old pose.
    if (!RobotActorAngleUnits(GetExParamNumber(2), &x) || !RobotActorAngleUnits(GetExParamNumber(3), &y) ||
        !RobotActorAngleUnits(GetExParamNumber(4), &z)) {
        VoPrintf("[Zephyrkin]Node turn: an angle is not a finite number of degrees in range; nothing done\n");
        return;
    }
    KaMatrix turn;
    // Starts from identity on each call, so turns do not add up: asking twice for 30 degrees sets
    // the same matrix twice, not one of 60.
    KaMatrixIdentity(&turn);
    // The order x, y, z is part of the result, since rotations about different axes do not
    // commute. Swapping two lines would change the pose whenever more than one angle is non-zero.
    KaMatrixRotateXAng(&turn, &turn, x);
    KaMatrixRotateYAng(&turn, &turn, y);
    KaMatrixRotateZAng(&turn, &turn, z);
    SetNodeMatrix(node, &turn, 0);
}
