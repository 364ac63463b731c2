/*
 * Sets up a humanoid enemy form from a table of body parts and carries it through each frame. The
 * same table supplies the collision bodies, the node lookups and the part offsets, so a changed
 * row affects all three. In Main, motion restarts, behaviour and scripted moves come first, then
 * the motions are blended and the pose adjusted, and the node matrices are brought up to date
 * before the weapon module and the laser sight are updated. The head aim keeps its weight and
 * rotation between calls, which lets it ease in and out.
 */
#include "enemy/soldier/e06_form.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "enemy/aim_target.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/rotation_helpers.h"
#include "enemy/soldier/soldier_math.h"
#include "enemy/special_weapon_module.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "physics/collision_shape.h"
#include "render/background/dp_tex.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_ids.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;

namespace e06_form {

constexpr int32_t kAxisY = 1;
constexpr int32_t kAxisZ = 2;
constexpr int32_t kHeadBone = 12;
constexpr int32_t kDpTexCode = 12;
constexpr int32_t kFootNodes[kE06FootCount] = {7, 16, 26, 33};
constexpr float kFootDownSpeed = -1.5f;
constexpr int32_t kFootDownFramesForStep = 5;
constexpr float kFootstepVolume = 0.6f;
constexpr float kHeadAimStep = 0.1f;
constexpr float kHeadAimLimit = 1.5707964f;
constexpr float kTinyAxis = 1.1920929e-7f;


// One row of the part table. Several parts may share a bone: parts 2 and 3 both sit on bone 12,
// the first as a capsule and the second as a bare mount point with its own offset.
struct PartRow {
    int32_t part;
    int32_t bone;
    bool capsule;  // false: a mount point without a shape
    int32_t axis;
    float radius;
    float height;
    float offset[3];
};

// part, bone, shape, axis, radius, height, offset; inserted in this order.
constexpr PartRow kRows[] = {
    {2, kHeadBone, true, kAxisZ, 0.22f, 0.1f, {0.0f, 0.0f, 0.12f}},
    {1, 1, true, kAxisZ, 0.34f, 0.85f, {0.0f, -0.05f, 0.56f}},
    {19, 23, true, kAxisY, 0.2f, 0.16f, {0.0f, 0.0f, 0.0f}},
    {23, 24, true, kAxisY, 0.15f, 0.37f, {0.0f, -0.15f, 0.0f}},
    {20, 30, true, kAxisY, 0.2f, 0.16f, {0.0f, 0.0f, 0.0f}},
    {24, 31, true, kAxisY, 0.15f, 0.37f, {0.0f, 0.15f, 0.0f}},
    {11, 5, true, kAxisY, 0.2f, 0.16f, {0.0f, 0.0f, 0.0f}},
    {15, 6, true, kAxisY, 0.15f, 0.37f, {0.0f, -0.17f, 0.0f}},
    {12, 14, true, kAxisY, 0.2f, 0.16f, {0.0f, 0.0f, 0.0f}},
    {16, 15, true, kAxisY, 0.15f, 0.37f, {0.0f, 0.17f, 0.0f}},
    {3, kHeadBone, false, 0, 0.0f, 0.0f, {0.0f, 0.08f, 0.25f}},
};

// A plain function, so that its address can be handed to the shared soldier helpers, which look
// parts up through it.
const EnemyForm_Humanoid_BodyPart& Table() {
    return E06BodyPartTable::Get();
}

D3DXMATRIX ToD3D(const KaMatrix& m) {
    D3DXMATRIX out;
    std::memcpy(&out, &m, sizeof(out));
    return out;
}

KaMatrix ToKa(const D3DXMATRIX& m) {
    KaMatrix out;
    std::memcpy(&out, &m, sizeof(out));
    return out;
}

// The rotation of `angle` about `axis` (unit length) as a quaternion.
D3DXQUATERNION AxisAngle(const D3DXVECTOR3& axis, float angle) {
    // A quaternion holds half the angle: a quarter turn about Y gives (0, 0.707, 0, 0.707). An
    // axis that is not of unit length would give a quaternion that is not a pure rotation.
    const float s = std::sin(angle * 0.5f);
    return D3DXQUATERNION(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

}  // namespace e06_form

// Mount points are added with a null shape, which CreateBodyPartCollisions later skips. No row has
// a rotation of its own, so all share the zero angles.
EnemyForm_E06_BodyPart::EnemyForm_E06_BodyPart() {
    const float noTurn[3] = {0.0f, 0.0f, 0.0f};
    for (const e06_form::PartRow& row : e06_form::kRows) {
        CollisionShape* shape = row.capsule ? NewCapsuleShape(row.axis, row.radius, row.height) : nullptr;
        Add(row.part, row.bone, shape, row.offset, noTurn);
    }
}

// Returns null when the memory cannot be had, so the caller has to check the result.
EnemyForm* EnemyForm_E06_Create(Enemy* owner) {
    return new (std::nothrow) EnemyForm_E06(owner);
}

EnemyForm_E06::EnemyForm_E06(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kE06Bank, kE06BodyModel), 1);
    D3DXMatrixIdentity(&m_MoveTargetMatrix);
    SetState(EFS_TRANSFORM_IN);
    for (int32_t& frames : m_FootDownFrames) frames = 0;
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    DPTex_Apply(this, e06_form::kDpTexCode);
}

EnemyForm_E06::~EnemyForm_E06() {
    if (m_LaserSightEffect != nullptr) {
        // The effect's node is marked dead while the effect can still be asked for it; after the
        // release the pointer must not be used.
        if (SceneNode* node = m_LaserSightEffect->GetNode()) node->SetDead();
        m_LaserSightEffect->Release();
        m_LaserSightEffect = nullptr;
    }
    // The ragdoll is torn down before the list of its bodies is emptied.
    DestroyRagdoll();
    m_RagdollBodies.clear();
}

void EnemyForm_E06::CreateBodyPartCollisions() {
    for (const auto& [part, record] : e06_form::Table().GetRecords()) {
        // A part without a shape is a mount point and gets no body.
        if (record.shape == nullptr) continue;
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        Angle16 angles;
        // The table holds radians, while the attachment takes 16-bit angles.
        RadiansToAngle16(&angles, record.angles[0], record.angles[1], record.angles[2]);
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, SceneNodeRotation{angles.x, angles.y, angles.z});
        AddPartBody(part, body);
    }
}

int32_t EnemyForm_E06::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&e06_form::Table, bodyPart);
}

void EnemyForm_E06::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&e06_form::Table, out, bodyPart);
}

// Each output is optional and skipped when null. Part -1 stands for no particular part and falls
// back to the head.
void EnemyForm_E06::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) {
    if (entity != nullptr) *entity = this;
    if (node != nullptr) *node = GetBodyPartNode(bodyPart == -1 ? kE06PartHead : bodyPart);
    if (matrix != nullptr) KaMatrixIdentity(matrix);
}

void EnemyForm_E06::TransformIn(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_E06::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_E06::OnBrokenIntoFragments() {
    SetState(EFS_TRANSFORM_DEAD_END);
}

SceneNode* EnemyForm_E06::PlaceholderNode() const {
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    return placeholder != nullptr ? placeholder->GetNode() : nullptr;
}

// The move is applied in the node's own space: a translation of (0, 0, 1) steps one unit along the
// node's Z axis, wherever it faces. The product is a world matrix stored as the local one, which
// assumes that the node's parent adds no transform.
void EnemyForm_E06::MovePlaceholder(const D3DXMATRIX& move) {
    SceneNode* node = PlaceholderNode();
    if (node == nullptr) return;
    const D3DXMATRIX world = e06_form::ToD3D(node->GetWorldMatrix());
    D3DXMATRIX local;
    D3DXMatrixMultiply(&local, &move, &world);
    node->SetLocalMatrix(e06_form::ToKa(local));
    // The next move starts from the world matrix, so it is refreshed at once; otherwise two moves
    // in a row would lose the first.
    node->UpdateWorldMatrix();
}

D3DXMATRIX EnemyForm_E06::FormWorld() const {
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    if (SceneNode* node = GetNode()) world = e06_form::ToD3D(node->GetWorldMatrix());
    return world;
}

void EnemyForm_E06::Main() {
    // Without its bank the form has no data to run on, so the enemy is finished and taken out of
    // the scene before any motion is touched.
    if (!DataMgr_IsBankLoaded(kE06Bank)) {
        if (Enemy* enemy = GetEnemy()) {
            enemy->SetFinished();
            enemy->RemoveFromScene();
        }
        return;
    }
    RestartFinishedLoop();
    UpdateFootsteps();
    UpdateBehaviour();
    UpdateScriptedMove();
    AdvanceMotions();
    BlendMotions();
    AdjustPose();
    SyncRagdollPose();
    UpdateNodeMatrices();
    if (SpecialWeaponModule* module = GetSpecialWeaponModule()) module->Update();
    RideLaserSightOnHead();
}

void EnemyForm_E06::RestartFinishedLoop() {
    const MotionSlot& slot = GetBaseSlot(0);
    // A loop motion of 0 turns the restart off, and a motion that has simply ended then stays on
    // its end.
    if (m_LoopMotion == 0 || slot.motion == nullptr || !slot.IsFinished()) return;
    // The motion and the overshoot are taken before the restart because the slot is a reference to
    // live state. A motion of length 30 that has reached 30.4 starts again at 0.4, which keeps the
    // loop from losing time.
    KaMotion* motion = slot.motion;
    const float overshoot = slot.frame - GetMotionLength(motion);
    SetMotionLoop(motion, 0);
    SetSlotFrame(0, overshoot);
}

void EnemyForm_E06::RideLaserSightOnHead() {
    if (m_LaserSightEffect == nullptr) return;
    SceneNode* node = m_LaserSightEffect->GetNode();
    if (node == nullptr) return;
    KaMatrix head, enemyWorld, placed;
    GetBodyPartWorldMatrix(kE06PartHead, &head);
    KaMatrixIdentity(&enemyWorld);
    if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&enemyWorld);
    // The head matrix is relative to the enemy, so the enemy's world matrix brings it into the
    // world. This relies on the node matrices of the current frame, which is why Main calls it
    // last.
    KaMatrixMultiplyAffine(&placed, &head, &enemyWorld);
    node->SetLocalMatrix(placed);
}

// The head is a separate entity, so the form's visibility, alpha and colour have to be copied to
// it or it would stay visible when the body fades.
void EnemyForm_E06::PostMain() {
    if (m_HeadEntity == nullptr) return;
    m_HeadEntity->SetVisible(IsVisible());
    m_HeadEntity->SetAlpha(GetAlpha());
    const float* colour = GetColor();
    m_HeadEntity->SetColor(colour[0], colour[1], colour[2]);
}

void EnemyForm_E06::SetHeadAim(bool on, bool snap) {
    m_HeadAim = on ? 1 : 0;
    // Without a snap the weight moves by 0.1 per UpdateHeadAim, so a full change takes about ten
    // calls.
    if (snap) m_HeadAimWeight = on ? 1.0f : 0.0f;
}

void EnemyForm_E06::UpdateHeadAim() {
    using namespace e06_form;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The neck is reset and the nodes recomputed before its matrix is read. Otherwise the turn of
    // the last call would be part of the measurement and the aim would feed on itself.
    SetNodeMatrix(kE06NeckNode, &identity, -1);
    UpdateNodeMatrices();
    if (m_HeadAimWeight > 0.0f) {
        if (AimTarget* target = GetAimTarget()) {
            KaMatrix neck, enemyWorld, placed;
            GetNodeMatrix(&neck, kE06NeckNode, 1);
            KaMatrixIdentity(&enemyWorld);
            if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&enemyWorld);
            KaMatrixMultiplyAffine(&placed, &neck, &enemyWorld);
            const D3DXMATRIX w = ToD3D(placed);
            float at[3] = {0.0f, 0.0f, 0.0f};
            target->GetPosition(at);
            D3DXVECTOR3 d(at[0] - w._41, at[1] - w._42, at[2] - w._43);
            D3DXVec3Normalize(&d, &d);
            // The direction to the target is brought from the world into the neck's space, because
            // the override is a local rotation. If the matrix cannot be inverted, the world
            // direction is used as it is.
            D3DXMATRIX inverse;
            if (D3DXMatrixInverse(&inverse, nullptr, &w) == nullptr) D3DXMatrixIdentity(&inverse);
            D3DXVec3TransformNormal(&d, &d, &inverse);
            const float front[3] = {0.0f, 0.0f, 1.0f};
            const float toward[3] = {d.x, d.y, d.z};
            RotationMatrix turn;
            RotationMatrixFromVectors(&turn, front, toward);
            D3DXMATRIX m;
            D3DXMatrixIdentity(&m);
            for (int32_t r = 0; r < 3; ++r)
                for (int32_t c = 0; c < 3; ++c) m.m[r][c] = turn.m[r][c];
            D3DXQUATERNION q;
            MatrixToQuaternion(&q, m);
            // At full weight the head follows the target exactly. Below that it covers a share of
            // the remaining turn: at weight 0.3 each call closes 30 percent of the gap between the
            // last rotation and the target.
            if (m_HeadAimWeight >= 1.0f) {
                m_HeadAimRotation = q;
            } else {
                const D3DXQUATERNION from = m_HeadAimRotation;
                QuaternionSlerp(&m_HeadAimRotation, &from, &q, m_HeadAimWeight);
            }
        } else {
            // With no target the rotation shrinks towards none as the weight falls: at 0.5 this
            // call halves the angle, while at 1 it holds the last aim.
            const D3DXQUATERNION identity(0.0f, 0.0f, 0.0f, 1.0f);
            const D3DXQUATERNION to = m_HeadAimRotation;
            QuaternionSlerp(&m_HeadAimRotation, &identity, &to, m_HeadAimWeight);
        }
        // At most a quarter turn from the animated pose.
        const D3DXQUATERNION& q = m_HeadAimRotation;
        // A vanishing axis counts as no turn, which keeps the division by its length below away
        // from zero. The clamp guards acos against a w that rounding has pushed just past 1.
        const float axisSq = q.x * q.x + q.y * q.y + q.z * q.z;
        const float angle = axisSq <= kTinyAxis ? 0.0f : 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
        if (angle > kHeadAimLimit) {
            const float length = std::sqrt(axisSq);
            const D3DXVECTOR3 axis(q.x / length, q.y / length, q.z / length);
            // The axis is kept and the angle cut, so a turn of 120 degrees becomes 90 in the same
            // direction.
            m_HeadAimRotation = AxisAngle(axis, kHeadAimLimit);
        }
        D3DXMATRIX turn;
        D3DXMatrixIdentity(&turn);
        QuaternionToMatrixKeepScale(&turn, m_HeadAimRotation);
        const KaMatrix override = ToKa(turn);
        SetNodeMatrix(kE06NeckNode, &override, 0);
    } else {
        // At weight zero the stored rotation is cleared, so the next aim starts from the animated
        // pose and not from an old target.
        m_HeadAimRotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // The weight changes after it has been used. Switching the aim on from rest therefore shows
    // nothing in that call, and the next one starts with 0.1.
    m_HeadAimWeight = std::clamp(m_HeadAimWeight + (m_HeadAim != 0 ? kHeadAimStep : -kHeadAimStep), 0.0f, 1.0f);
}

void EnemyForm_E06::UpdateFootsteps() {
    using namespace e06_form;
    const int32_t state = GetState();
    // The range test depends on the order of the state enum: states outside transform-in to
    // attack-out make no footsteps.
    if (state < EFS_TRANSFORM_IN || state > EFS_ATTACK_OUT) return;
    for (int32_t foot = 0; foot < kE06FootCount; ++foot) {
        KaVector v{0.0f, 0.0f, 0.0f, 0.0f};
        GetMotionNodeVelocity(&v, kFootNodes[foot]);
        // A foot counts the calls in which it moves down faster than 1.5, and the step sounds on
        // the first slower call after at least five of them. A shorter drop keeps its count, so
        // three calls and later two more also make a step.
        if (v.y < kFootDownSpeed) {
            ++m_FootDownFrames[foot];
        } else if (m_FootDownFrames[foot] >= kFootDownFramesForStep) {
            SoundMgr_PlaySE(KaMathRandInt(2) == 0 ? SND_SE_ENVIRONMENT_WALK_E06_01 : SND_SE_ENVIRONMENT_WALK_E06_02,
                            kFootstepVolume);
            m_FootDownFrames[foot] = 0;
        }
    }
}
