// The script procedures the soldiers answer: rotation and hurt switches, bullet emission, the two
// queries, forced hurts, the dead-motion limit, the placement moves and the enemy shield.
#include <string>

#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_shield.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/weapon/weapon.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"

using namespace enemy;

namespace e01_procs {

constexpr int32_t kShieldPart = 0x10006;
constexpr float kOnePlayerShieldShare = 0.6f;
constexpr int32_t kFrontDeadMotion = 70;
constexpr int32_t kBackDeadMotion = 144;

// Joins the form's part from the traits with the purpose, so forms can have separate script
// values; purpose MAX_HP gives a key ending in _SHIELD_MAX_HP.
std::string ShieldKey(const SoldierFormTraits& traits, const char* purpose) {
    return std::string("ENEMY_") + traits.shieldKeyForm + "_SHIELD_" + purpose;
}

}  // namespace e01_procs

// Many procedures only set a switch that other methods read later. The shield methods call back
// into this one to change the hurt switch, so the script and the shield share one path. Unknown
// procedures are ignored.
void EnemyForm_E01::CallProc(int32_t proc) {
    using namespace e01_procs;
    switch (proc) {
        case ENEMY_PROC_MOVE_OFFSET:
            MoveByScriptOffset();
            break;
        case ENEMY_PROC_ENABLE_HEAD_SHOULDER_WAIST_ROTATION_BY_MOTION_LINK:
            SetHeadShoulderWaistLink(1, 1);
            break;
        case ENEMY_PROC_DISABLE_HEAD_SHOULDER_WAIST_ROTATION_BY_MOTION_LINK:
            SetHeadShoulderWaistLink(0, 1);
            break;
        case ENEMY_PROC_IS_HEAD_SHOULDER_WAIST_ROTATION_BY_MOTION_LINK_ENABLED:
            // Queries have no return value of their own; the answer goes into the script global
            // RETURN_VALUE.
            SetScriptGlobalBool("RETURN_VALUE", m_LinkOn != 0);
            break;
        case ENEMY_PROC_ENABLE_HEAD_ROTATION_BY_CALC_NODE:
            SetHeadLookAt(1, 0);
            break;
        case ENEMY_PROC_DISABLE_HEAD_ROTATION_BY_CALC_NODE:
            SetHeadLookAt(0, 0);
            break;
        case ENEMY_PROC_ENABLE_SHOULDER_ROTATION_BY_CALC_NODE:
            SetShoulderAim(1, 0);
            break;
        case ENEMY_PROC_DISABLE_SHOULDER_ROTATION_BY_CALC_NODE:
            SetShoulderAim(0, 0);
            break;
        case ENEMY_PROC_ENABLE_PERFORM_HURT:
            m_HurtEnabled = 1;
            break;
        case ENEMY_PROC_DISABLE_PERFORM_HURT:
            m_HurtEnabled = 0;
            break;
        case ENEMY_PROC_ENABLE_PERFORM_LEG_HURT:
            m_LegHurtEnabled = 1;
            break;
        case ENEMY_PROC_DISABLE_PERFORM_LEG_HURT:
            m_LegHurtEnabled = 0;
            break;
        case ENEMY_PROC_ENABLE_EMIT_BULLET:
            m_BulletEmission = 1;
            // The weapon is started only if a feigned attack is already active; otherwise just the
            // emission switch changes.
            if (m_FeignAttackActive != 0)
                if (Weapon* weapon = GetWeapon()) weapon->StartFeignAttack();
            break;
        case ENEMY_PROC_DISABLE_EMIT_BULLET:
            // Stops the weapon whether or not a feigned attack is active, but only if there is a
            // weapon.
            if (Weapon* weapon = GetWeapon()) weapon->StopFeignAttack();
            m_BulletEmission = 0;
            break;
        case ENEMY_PROC_IS_INJURED:
            RunScriptString(QueryFormFlagA() ? "RETURN_VALUE = true" : "RETURN_VALUE = false");
            break;
        case ENEMY_PROC_UNBIND_CAMERA_NODE:
            UnbindCameraNode();
            break;
        case ENEMY_PROC_ENABLE_WHOLE_BODY_PERFORM_HURT:
            m_WholeBodyHurtEnabled = 1;
            break;
        case ENEMY_PROC_DISABLE_WHOLE_BODY_PERFORM_HURT:
            m_WholeBodyHurtEnabled = 0;
            break;
        case ENEMY_PROC_E01_PERFORM_HURT:
            // A random type from 0 to 5. PerformHurt still applies its own conditions, so a
            // disabled or too early hurt shows nothing.
            PerformHurt(KaMathRandInt(6));
            break;
        case ENEMY_PROC_LIMIT_DEAD_MOTION_FRONT:
            // Motion 70 is also in the stand-forward falling list, and 144 below is in the
            // stand-back list. A later limit replaces the motion set here.
            m_DeadMotionLimitMotion = DataMgr_GetNodeMotion(kE01MotionBank, kFrontDeadMotion);
            m_DeadMotionLimit = 1;
            break;
        case ENEMY_PROC_LIMIT_DEAD_MOTION_BACK:
            m_DeadMotionLimitMotion = DataMgr_GetNodeMotion(kE01MotionBank, kBackDeadMotion);
            m_DeadMotionLimit = 1;
            break;
        case ENEMY_PROC_DISABLE_EXPLODE_SE:
            m_ExplodeSeEnabled = 0;
            break;
        case ENEMY_PROC_BIND_SHIELD:
            BindShield();
            break;
        case ENEMY_PROC_UNBIND_SHIELD:
            UnbindShield();
            break;
        case ENEMY_PROC_PERFORM_HURT_FOR_SHIELD:
            // Goes through the normal hurt gate: while m_HurtEnabled is 0, as after binding a
            // shield whose traits block hurts, nothing plays.
            PerformHurt(1);
            break;
        case ENEMY_PROC_SHIELD_ENABLE_INVINCIBLE:
            if (m_EnemyShield != nullptr) m_EnemyShield->SetInvincible(1);
            break;
        case ENEMY_PROC_SHIELD_DISABLE_INVINCIBLE:
            if (m_EnemyShield != nullptr) m_EnemyShield->SetInvincible(0);
            break;
        default:
            break;
    }
}

// Moves the soldier by the three script parameters in one of two ways. With a motion playing, the
// offset is added to the path position along the axes of that position; without one, it is turned
// by the node's local matrix and so follows the node's own axes.
void EnemyForm_E01::MoveByScriptOffset() {
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    if (placeholder == nullptr) return;
    const KaVector offset{GetExParamNumber(1), GetExParamNumber(2), GetExParamNumber(3), 1.0f};
    if (placeholder->GetMotion() != nullptr) {
        KaVector at;
        enemy->GetPathPosition(&at);
        enemy->SetPosition(KaVector{at.x + offset.x, at.y + offset.y, at.z + offset.z, 1.0f});
        return;
    }
    SceneNode* node = placeholder->GetNode();
    if (node == nullptr) return;
    KaMatrix local = node->GetLocalMatrix();
    const float* m = local.m;
    // The offset is treated as a point in the node's space, with the translation in m[12..14]. If
    // the node's x axis (m[0..2]) is (0, 0, -1), an offset of (2, 0, 0) moves it by -2 in z. Only
    // the translation is written back; rotation and scale stay.
    const KaVector moved{offset.x * m[0] + offset.y * m[4] + offset.z * m[8] + m[12],
                         offset.x * m[1] + offset.y * m[5] + offset.z * m[9] + m[13],
                         offset.x * m[2] + offset.y * m[6] + offset.z * m[10] + m[14], 1.0f};
    KaMatrixSetTranslation(&local, &moved);
    node->SetLocalMatrix(local);
}

void EnemyForm_E01::UnbindCameraNode() {
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    SceneNode* node = placeholder != nullptr ? placeholder->GetNode() : nullptr;
    SceneNode* parent = node != nullptr ? node->GetParent() : nullptr;
    SceneNode* camera = SceneMgr_GetCameraNode();
    SceneNode* root = SceneMgr_GetRootNode();
    // Only a placement that hangs in camera space has anything to unbind.
    if (parent == nullptr || camera == nullptr || root == nullptr || parent->GetParent() != camera) return;
    // The extra reference keeps the parent alive between leaving the camera and joining the root;
    // without it, removal could drop the last reference.
    parent->Grab();
    camera->RemoveChild(parent);
    root->AddChild(parent);
    parent->Release();
    KaMatrix view;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    const D3DXMATRIX viewMatrix = D3DXMatrixOf(view);
    D3DXMATRIX cameraWorld;
    // The inverse of the view matrix places the camera in the world. D3DXMatrixInverse answers
    // null for a matrix that cannot be inverted, and identity is used then.
    if (D3DXMatrixInverse(&cameraWorld, nullptr, &viewMatrix) == nullptr) D3DXMatrixIdentity(&cameraWorld);
    placeholder->PlayMotion(nullptr);
    placeholder->StopAllMotions();
    const int32_t index = enemy->GetPathNodeIndex();
    KaMatrix current, placed;
    placeholder->GetNodeMatrix(&current, index, 1);
    const KaMatrix world = KaMatrixOf(cameraWorld);
    // The path node's matrix was relative to the camera; multiplying it by the camera's world
    // matrix gives the same placement under the root, so the soldier does not jump when the parent
    // changes.
    KaMatrixMultiplyAffine(&placed, &current, &world);
    placeholder->SetNodeMatrix(index, &placed, 0);
    placeholder->UpdateNodeMatrices();
    // The parent goes first, because the node's world matrix builds on it.
    parent->UpdateWorldMatrix();
    node->UpdateWorldMatrix();
}

// Does nothing if m_EnemyShield is already set, so a repeated call neither creates a second shield
// nor restores its points.
void EnemyForm_E01::BindShield() {
    using namespace e01_procs;
    if (m_EnemyShield != nullptr) return;
    // The key is a temporary string that lives until the end of this statement, long enough for
    // the call; do not keep its c_str() in a variable.
    float maxHp = GetScriptGlobalNumber(ShieldKey(m_Traits, "MAX_HP").c_str());
    // Any answer but 2 cuts the points to 0.6: a script value of 500 gives 300. The scaled value
    // is used for both hp and maxHp, so the shield starts full.
    if (PlayerMgr_GetPlayingSide(0, 0) != 2) maxHp *= kOnePlayerShieldShare;
    EnemyShieldCreateInfo info;
    info.hp = maxHp;
    info.maxHp = maxHp;
    info.damagePerHit = GetScriptGlobalNumber(ShieldKey(m_Traits, "ON_DAMAGE").c_str());
    info.part = kShieldPart;
    m_EnemyShield = new EnemyShield(this, info);
    m_EnemyShield->Attach();
    SetShield(1);
    if (m_Traits.shieldBlocksHurts) CallProc(ENEMY_PROC_DISABLE_PERFORM_HURT);
}

// Without a shield it returns before touching the hurt switch. Otherwise the trait that made
// BindShield turn hurts off decides whether they are turned on here, so the two conditions must
// stay the same.
void EnemyForm_E01::UnbindShield() {
    if (m_EnemyShield == nullptr) return;
    m_EnemyShield->DestroyParts();
    if (m_Traits.shieldBlocksHurts) CallProc(ENEMY_PROC_ENABLE_PERFORM_HURT);
}
