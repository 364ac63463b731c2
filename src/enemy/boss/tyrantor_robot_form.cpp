/*
 * Runs a robot that the stage script drives: construction picks the model from the script
 * parameters, hangs a decoy under the form's node and publishes the form through one of two
 * globals, which destruction clears. Each Main call decides whether robot or decoy is seen, then
 * moves the pose on and brings the gauge up to date. Motion changes go to both bodies so that the
 * decoy can stand in for the robot. Marks, collisions and the weapon find their places through the
 * body-part table. Construction, Attack and EmitBullet read the current script parameters, so they
 * must run while those still belong to the call.
 */
#include "enemy/boss/tyrantor_robot_form.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/boss/tyrantor_boss_gauge.h"
#include "enemy/boss/tyrantor_bullet_light_gun.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_mgr_services.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/weapon/weapon_cannon.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "render/background/dp_tex.h"
#include "scene/node/entity_node_binder.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"

using namespace enemy;

// Neither pointer owns its form, and both can be null. A second robot of the same kind replaces
// the first here.
EnemyForm_TYRANTOR_ROBOT* g_TyrantorRobotForm = nullptr;
EnemyForm_TYRANTOR_ROBOT* g_TyrantorRobotBrokenForm = nullptr;

namespace {

constexpr int32_t kRobotTextureSet = 21;
constexpr int32_t kRobotMarkHitSound = 0x80087;
// First id of a run: a random offset from KaMathRandInt(10) is added when a mark is defeated, so
// the ids that follow must be voices as well.
constexpr int32_t kRobotDefeatVoice = 0x40001;
constexpr float kRobotNearHitDistance = 4.0f;
constexpr const char* kRobotShakePrefix = "TYRANTOR";
constexpr const char* kRobotWaveKey = "ENEMY_TYRANTOR_ROBOT_HIT_BY_ENERGY_WAVE_PERCENT";
// Bullets start from this node, which parts 14 and 16 also use; the sword anchors sit on node 35
// instead.
constexpr int32_t kRobotBulletNode = 33;
constexpr float kRobotBulletRise = 2.6f;

// Gives the shared helpers a plain function whose address they can take, with the base table type
// as its result.
const EnemyForm_Humanoid_BodyPart& RobotFormTable() {
    return EnemyForm_TYRANTOR_ROBOT_BodyPart::Get();
}

// A model of the robot is requested only when the script passed exactly one parameter: variant 2
// gives model 7 and other values give model 1. With another count, or when that creation fails,
// the result is whatever bank 0, model 0 yields.
KaObject3D* RobotFormModel(int32_t count, int32_t variant) {
    KaObject3D* model = nullptr;
    if (count == 1)
        model = DataMgr_CreateObject3D(kTyrantorBank, variant == kTyrantorRobotVariantBroken ? kTyrantorRobotBrokenModel
                                                                                              : kTyrantorRobotModel);
    return model != nullptr ? model : DataMgr_CreateObject3D(0, 0);
}

// Returns a direction with w = 0: (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
KaVector RobotNormalised(const KaVector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated test so that a NaN length is caught along with zero; both give a zero
    // vector instead of a division.
    if (!(length > 0.0f)) return KaVector{0.0f, 0.0f, 0.0f, 0.0f};
    return KaVector{v.x / length, v.y / length, v.z / length, 0.0f};
}

}  // namespace

EnemyForm* EnemyForm_TYRANTOR_ROBOT_Create(Enemy* owner) {
    return new EnemyForm_TYRANTOR_ROBOT(owner);
}

EnemyForm_TYRANTOR_ROBOT::EnemyForm_TYRANTOR_ROBOT(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    const int32_t count = GetScriptExParamNum();
    // Parameters count from 1. Without exactly one of them the variant stays 0, which makes this a
    // regular robot. The variant must be known before the model and the global are chosen.
    m_Variant = count == 1 ? TyrantorExParamInt(1) : 0;
    SetModel(RobotFormModel(count, m_Variant), 1);
    if (IsBroken()) {
        g_TyrantorRobotBrokenForm = this;
    } else {
        g_TyrantorRobotForm = this;
    }
    ForceState(EFS_NONE);
    SetAlpha(1.0f);
    if (KaObject3D* model = DataMgr_CreateObject3D(kTyrantorBank, kTyrantorDecoyModel)) {
        m_Decoy = CreateEntityObj(model, 1);
        if (m_Decoy != nullptr) {
            // The decoy starts hidden and appears only when UpdateAlphas swaps it in.
            m_Decoy->SetAlpha(0.0f);
            if (SceneNode* formNode = GetFormNode()) {
                KaMatrix identity;
                KaMatrixIdentity(&identity);
                // An identity matrix under the form's node makes the decoy follow the robot with
                // no offset. The local reference to the node is dropped after attaching, while
                // m_Decoy is kept until destruction.
                auto* node = new SceneNode(formNode, identity);
                node->Attach(m_Decoy);
                node->Release();
            }
        }
    }
    DPTex_Apply(this, kRobotTextureSet);
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
}

EnemyForm_TYRANTOR_ROBOT::~EnemyForm_TYRANTOR_ROBOT() {
    DestroyHpGauge();
    if (m_Decoy != nullptr) {
        // Leaving the scene comes before the release, so that the scene does not go on showing a
        // decoy the form has given up.
        m_Decoy->RemoveFromScene();
        m_Decoy->Release();
        m_Decoy = nullptr;
    }
    // The shared boss gauge must not keep a robot that is gone.
    TyrantorBossGauge_Forget(this);
    // Compared with this because a newer robot may already have taken the slot; its pointer must
    // survive the end of the older one.
    if (g_TyrantorRobotForm == this) g_TyrantorRobotForm = nullptr;
    if (g_TyrantorRobotBrokenForm == this) g_TyrantorRobotBrokenForm = nullptr;
}

int32_t EnemyForm_TYRANTOR_ROBOT::GetTypeId() const {
    return kTyrantorRobotTypeId;
}

// The order matters: motions advance before they are blended, and node matrices are refreshed last
// so that they match this frame's pose. Sync runs whether or not a gauge has been created.
void EnemyForm_TYRANTOR_ROBOT::Main() {
    UpdateAlphas();
    AdvanceMotions();
    BlendMotions();
    UpdateNodeMatrices();
    m_HpGauge.Sync(GetEnemy());
}

// Shows either the robot at 1.0 or the decoy at 0.9, never both. A flash takes precedence, and the
// loom clock stands still until it ends.
void EnemyForm_TYRANTOR_ROBOT::UpdateAlphas() {
    float robot = 1.0f;
    float decoy = 0.0f;
    if (m_FlashTimer > 0.0f) {
        m_FlashTimer -= FrameTimer_GetDeltaNOGS();
        // The decoy shows in the upper half of each ten frames. From 30 with steps of 1, it shows
        // at 29 to 25, 19 to 15 and 9 to 5, and the robot shows in between. A last step below zero
        // gives a remainder under 5, so the flash ends on the robot.
        if (static_cast<int32_t>(m_FlashTimer) % 10 >= 5) {
            robot = 0.0f;
            decoy = kTyrantorDecoyAlpha;
        }
    } else if (m_LoomTimer > -1.0f) {
        m_LoomTimer += FrameTimer_GetDeltaNOGS();
        const auto t = static_cast<int64_t>(m_LoomTimer);
        // The flicker fills the last 15 of every 180 frames, showing the decoy for three frames in
        // five: 167 to 169, 172 to 174 and 177 to 179, then again 180 frames later.
        if (t % 180 >= 165 && t % 5 >= 2) {
            robot = 0.0f;
            decoy = kTyrantorDecoyAlpha;
        }
    }
    SetAlpha(robot);
    if (m_Decoy != nullptr) m_Decoy->SetAlpha(decoy);
}

void EnemyForm_TYRANTOR_ROBOT::Attack(int32_t kind) {
    // Power is set before the attack starts so that this attack uses it. A call without parameters
    // sets it to 0 rather than keeping the previous value.
    const float power = GetScriptExParamNum() >= 1 ? GetExParamNumber(1) : 0.0f;
    if (Weapon* weapon = GetWeapon()) {
        weapon->SetAttackPower(power);
        weapon->Attack(kind);
    }
}

// The pose is ignored: the form becomes visible at once and only the state tells others that it is
// transforming.
void EnemyForm_TYRANTOR_ROBOT::TransformIn(int32_t /*pose*/) {
    SetVisible(1);
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_TYRANTOR_ROBOT::TransformOut(int32_t /*pose*/) {
    SetVisible(0);
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_TYRANTOR_ROBOT::OnBrokenIntoFragments() {
    SetState(EFS_TRANSFORM_DEAD_END);
}

// The decoy receives no blend length, so only the robot is given blendFrames for the change.
void EnemyForm_TYRANTOR_ROBOT::SetMotion(KaMotion* motion, int32_t blendFrames) {
    EnemyForm_Humanoid::SetMotion(motion, blendFrames);
    if (m_Decoy != nullptr) m_Decoy->PlayMotion(motion);
}

void EnemyForm_TYRANTOR_ROBOT::ResetMotion() {
    EnemyForm_Humanoid::ResetMotion();
    if (m_Decoy != nullptr) m_Decoy->StopAllMotions();
}

void EnemyForm_TYRANTOR_ROBOT::SetMotionFrame(float frame) {
    EnemyForm_Humanoid::SetMotionFrame(frame);
    if (m_Decoy != nullptr) m_Decoy->SetMotionFrame(frame);
}

void EnemyForm_TYRANTOR_ROBOT::SetMotionSpeed(float speed) {
    EnemyForm_Humanoid::SetMotionSpeed(speed);
    if (m_Decoy != nullptr) m_Decoy->SetMotionSpeed(speed);
}

void EnemyForm_TYRANTOR_ROBOT::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&RobotFormTable, out, bodyPart);
}

int32_t EnemyForm_TYRANTOR_ROBOT::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&RobotFormTable, bodyPart);
}

void EnemyForm_TYRANTOR_ROBOT::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                                    KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, RobotFormTable(), bodyPart, entity, node, matrix);
    // The helper's node is replaced by the one from this form's table. Callers may pass null when
    // they do not need it.
    if (node != nullptr) *node = GetBodyPartNode(bodyPart);
}

// The value reaches controllable marks only; plain marks are built with a fixed 0.0.
AttackMark* EnemyForm_TYRANTOR_ROBOT::NewAttackMark(const AttackMarkInfo& info, EntityObj* anchor, int32_t node,
                                                    const KaMatrix& matrix, float value) {
    if (IsControllableAttackMarkType(info.type)) return NewAttackMarkControllable(info, anchor, node, matrix, value);
    return new AttackMark(info, anchor, node, matrix, false, 0.0f);
}

void EnemyForm_TYRANTOR_ROBOT::CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value) {
    EnemyForm_Humanoid::CreateAttackMark(bodyPart, info, value);
    // The flag is copied when the mark is made, so marks that already exist when small effects are
    // switched on keep their old setting.
    if (AttackMark* mark = GetAttackMark(bodyPart)) mark->m_NoHitEffect = m_SmallEffect ? 1 : 0;
}

void EnemyForm_TYRANTOR_ROBOT::OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                               const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kRobotMarkHitSound, 1.0f);
    // Counts the marks not yet defeated, whichever part was hit. With three marks and two
    // defeated, the count is 1, and a controllable mark hit then is disabled.
    int32_t standing = 0;
    for (const auto& [id, mark] : GetAttackMarks())
        if (mark != nullptr && !mark->IsDefeated()) ++standing;
    AttackMark* mark = GetAttackMark(part);
    if (standing == 1 && mark != nullptr && mark->IsControllable())
        static_cast<AttackMarkControllable*>(mark)->m_Enabled = 0;
}

void EnemyForm_TYRANTOR_ROBOT::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& contact,
                                                    const ShotHitInfo& /*shot*/) {
    NamedShakeCameraAtPart(this, part, kRobotShakePrefix, NamedShakeRule::HalfWhenNear);
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    const float dx = contact.point.x - eye.x, dy = contact.point.y - eye.y, dz = contact.point.z - eye.z;
    // Distance is measured from the camera to the contact point. An offset of (3, 0, 4) is 5 away
    // and gets an explosion; at exactly 4 or nearer there is none, nor with small effects on.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > kRobotNearHitDistance && !m_SmallEffect) SpawnBodyPartExplosion(part);
    // The script callback is chosen by variant, so the regular and broken robots need separate
    // handlers.
    RunAttackMarkDefeatedCallback(IsBroken() ? "TyrantorRobotBroken" : "TyrantorRobot", part);
    SoundMgr_PlaySE(kRobotDefeatVoice + KaMathRandInt(10), 1.0f);
}

// The player and the damage are ignored; the wave acts on the marks through its energy and the
// script value named by kRobotWaveKey.
void EnemyForm_TYRANTOR_ROBOT::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ,
                                                  int32_t kind, float /*damage*/, float energy, int32_t waveId,
                                                  int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kRobotWaveKey, direction, kind, energy, waveId, reaction);
}

// Codes not listed are ignored. Small effects can be switched on here but not off.
void EnemyForm_TYRANTOR_ROBOT::CallProc(int32_t code) {
    switch (code) {
        case ENEMY_PROC_EMIT_BULLET:
            EmitBullet(false);
            break;
        case ENEMY_PROC_EMIT_BULLET_WITH_TARGET:
            EmitBullet(true);
            break;
        case ENEMY_PROC_TYRANTOR_USE_SMALL_EFFECT:
            m_SmallEffect = true;
            break;
        default:
            break;
    }
}

// The parameter count selects the aim: 3 means an enemy and its body part, 4 means a world point,
// and other counts fire along the node's own Y axis. In both aimed cases the last parameter is not
// read here.
void EnemyForm_TYRANTOR_ROBOT::EmitBullet(bool withTarget) {
    KaMatrix pose, start;
    GetNodeMatrix(&pose, kRobotBulletNode, 1);
    KaMatrix formWorld;
    KaMatrixIdentity(&formWorld);
    if (const SceneNode* node = GetFormNode()) formWorld = node->GetWorldMatrix();
    // The left matrix applies first: node to form, then form to world. The position is then read
    // from elements 12 to 14.
    KaMatrixMultiplyAffine(&start, &pose, &formWorld);
    const KaVector rise{0.0f, kRobotBulletRise, 0.0f, 1.0f};
    KaMatrixTranslateSelf(&start, &rise);
    const KaVector from{start.m[12], start.m[13], start.m[14], 1.0f};
    KaVector aim{0.0f, 1.0f, 0.0f, 1.0f};
    KaVector direction{start.m[4], start.m[5], start.m[6], 0.0f};
    const int32_t count = GetScriptExParamNum();
    if (count == 3) {
        // Straight up is the fallback when the enemy is not found or has no form; the aim then
        // stays at (0, 1, 0).
        direction = KaVector{0.0f, 1.0f, 0.0f, 0.0f};
        Enemy* other = EnemyMgr_FindEnemy(TyrantorExParamInt(1));
        EnemyForm* form = other != nullptr ? other->GetForm() : nullptr;
        if (form != nullptr) {
            const int32_t part = TyrantorExParamInt(2);
            KaMatrix offset, node, inModel, enemyWorld, world;
            form->GetBodyPartOffsetMatrix(&offset, part);
            form->GetBodyPartWorldMatrix(part, &node);
            other->GetWorldMatrix(&enemyWorld);
            // Goes from part offset to body part to enemy world, so the aim is the part's anchor
            // point and not the origin of its node.
            KaMatrixMultiplyAffine(&inModel, &offset, &node);
            KaMatrixMultiplyAffine(&world, &inModel, &enemyWorld);
            aim = KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
            direction = RobotNormalised(KaVector{aim.x - from.x, aim.y - from.y, aim.z - from.z, 0.0f});
        }
    } else if (count == 4) {
        aim = KaVector{GetExParamNumber(1), GetExParamNumber(2), GetExParamNumber(3), 1.0f};
        // From (0, 2, 0) to (0, 2, 10) this gives (0, 0, 1). An aim equal to the start gives a
        // zero direction.
        direction = RobotNormalised(KaVector{aim.x - from.x, aim.y - from.y, aim.z - from.z, 0.0f});
    }
    BulletLightGun* bullet = withTarget ? new BulletLightGun(from, direction, aim) : new BulletLightGun(from, direction);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The bullet hangs under the scene root, so it does not move with the robot after firing. The
    // local reference is dropped below in either case, which leaves the scene node to keep it.
    if (SceneNode* root = SceneMgr_GetRootNode()) {
        auto* node = new SceneNode(root, identity);
        node->Attach(bullet);
        node->Release();
    }
    bullet->Release();
}

void EnemyForm_TYRANTOR_ROBOT::CreateParts() {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The cannon sits on the first sword anchor with no extra offset, and SetWeapon takes over the
    // new object.
    SetWeapon(new WeaponCannon(this, BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD, identity));
    MountTyrantorEyes(this);
}

// Walks the anchors as well as the volumes, so a part for which no body comes back is passed over.
// Bodies are registered under the part number used by marks and hits.
void EnemyForm_TYRANTOR_ROBOT::CreateBodyPartCollisions() {
    for (const auto& [part, record] : RobotFormTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}
