/*
 * Builds a robot enemy from one table of body parts and turns it into a ragdoll when it dies. The
 * table places and shapes the hit volumes, and the same records later shape the ragdoll bodies and
 * give their distance from the bones. Death comes through Explode, then EFS_FALLING_DOWN and
 * EFS_FALLEN, or through OnBrokenIntoFragments and EFS_TRANSFORM_DEAD. On both ways the launch
 * velocities are stored before SetRagdoll(1), because BuildRagdoll reads them once.
 * UpdateBehaviour then counts m_DeathTimer down while Main copies the body poses to the bones.
 */
#include "enemy/troop/b2r_form.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/rotation_helpers.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "render/background/dp_tex.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/model/ka_object3d.h"

using namespace enemy;

namespace b2r_form {

constexpr int32_t kDpTexGroup = 20;
constexpr int32_t kRagdollFlagNode = 69;
constexpr float kRagdollMass = 50.0f;
constexpr float kRagdollSpawnGravity = 0.5f;
constexpr float kDeathFrames = 60.0f;
constexpr float kFadeFrames = 30.0f;
constexpr float kPi = 3.14159265f;
constexpr int32_t kAxisX = 0;
constexpr int32_t kAxisY = 1;
// Cleared from the mask of live hit volumes. kB2RFadedMask has the same value, 0x808000, and
// becomes the whole mask halfway through the fade.
constexpr uint32_t kPartMaskDropped = 0x800000u | 0x8000u;

// One capsule, placed at offset in the node's space. Left and right limbs have opposite signs
// along Y, -1.0 for part 19 and 1.0 for part 20, so a new limb row must follow the sign of its
// side.
struct ShapedRow {
    int32_t part;
    int32_t node;
    int32_t axis;
    float radius;
    float height;
    float offset[3];
};

// Hit volumes and ragdoll bodies, in the order they are added.
constexpr ShapedRow kShapedRows[] = {
    {0, 50, kAxisY, 1.0f, 0.0f, {0.0f, -0.7f, 0.0f}},  {1, 2, kAxisX, 1.0f, 1.5f, {0.0f, 1.0f, 0.0f}},
    {2, 24, kAxisY, 0.6f, 0.0f, {0.0f, 0.4f, 0.0f}},   {19, 51, kAxisY, 0.65f, 1.35f, {0.0f, -1.0f, 0.0f}},
    {23, 52, kAxisY, 1.0f, 1.2f, {0.0f, -2.2f, 0.0f}}, {20, 56, kAxisY, 0.65f, 1.35f, {0.0f, 1.0f, 0.0f}},
    {24, 57, kAxisY, 1.0f, 1.2f, {0.0f, 2.2f, 0.0f}},  {11, 7, kAxisY, 0.8f, 0.6f, {0.5f, -0.6f, 0.0f}},
    {15, 8, kAxisY, 0.7f, 1.5f, {0.0f, -1.8f, 0.0f}},  {12, 31, kAxisY, 0.8f, 0.6f, {-0.5f, 0.6f, 0.0f}},
    {16, 32, kAxisY, 0.7f, 1.5f, {0.0f, 1.8f, 0.0f}},
};

// A point on a node without a shape, so it gets neither a hit volume nor a ragdoll body.
struct AnchorRow {
    int32_t part;
    int32_t node;
    float offset[3];
};

// Anchors of the robot model: the eyes and parts 148 to 192, all with angles 0.
constexpr AnchorRow kAnchorRows[] = {
    {3, 25, {0.23f, 0.22f, 0.36f}},     {4, 25, {-0.23f, 0.22f, 0.36f}},
    {148, 6, {0.0f, 0.0f, 0.0f}},       {149, 22, {0.0f, 0.5f, -0.8f}},
    {150, 5, {0.0f, 0.0f, -0.25f}},     {151, 5, {0.0f, 0.0f, 0.0f}},
    {152, 5, {0.0f, 0.0f, 0.25f}},      {153, 5, {0.05f, 0.6f, 0.0f}},
    {154, 30, {0.0f, 0.0f, 0.0f}},      {155, 27, {0.0f, -0.5f, 0.8f}},
    {156, 49, {0.07f, -0.9f, -0.8f}},   {157, 49, {0.0f, 0.0f, 0.3f}},
    {158, 49, {0.07f, -0.9f, 0.55f}},   {159, 49, {-0.05f, -0.6f, 0.0f}},
    {160, 3, {0.0f, 0.85f, 0.9f}},      {161, 3, {0.7f, 0.85f, 0.9f}},
    {162, 3, {0.35f, 0.35f, 1.28f}},    {163, 3, {0.0f, 0.35f, 1.28f}},
    {164, 3, {-0.35f, 0.35f, 1.28f}},   {165, 3, {-0.7f, 0.85f, 0.9f}},
    {166, 10, {0.0f, 0.0f, 0.0f}},      {167, 34, {0.0f, 0.0f, 0.0f}},
    {168, 43, {0.0f, 0.5f, 0.0f}},      {169, 52, {0.0f, 0.0f, 0.0f}},
    {170, 57, {0.0f, 0.0f, 0.0f}},      {171, 54, {0.0f, 0.0f, 0.0f}},
    {172, 59, {0.0f, 0.0f, 0.0f}},      {173, 1, {0.0f, 0.0f, 0.0f}},
    {174, 33, {0.0f, 0.0f, 0.0f}},      {175, 56, {0.0f, 0.0f, 0.0f}},
    {176, 25, {0.0f, 0.183f, 0.562f}},  {177, 25, {-0.14f, 0.608f, 0.307f}},
    {178, 25, {0.14f, 0.608f, 0.307f}}, {179, 25, {-0.24f, 0.211f, 0.356f}},
    {180, 25, {0.24f, 0.211f, 0.356f}}, {181, 25, {-0.24f, 0.066f, 0.561f}},
    {182, 25, {0.24f, 0.066f, 0.561f}}, {183, 25, {0.0f, 0.0f, 0.0f}},
    {184, 10, {0.0f, 0.0f, 0.0f}},      {185, 34, {0.0f, 0.0f, 0.0f}},
    {186, 7, {0.0f, -0.6f, 0.0f}},      {187, 56, {0.0f, 0.0f, 0.0f}},
    {188, 50, {0.0f, -0.6f, 0.0f}},     {189, 1, {0.0f, 0.0f, 0.0f}},
    {190, 30, {0.0f, 0.0f, 0.0f}},      {191, 31, {0.0f, 0.6f, 0.0f}},
    {192, 33, {0.0f, 0.0f, 0.0f}},
};

class Table : public EnemyForm_Humanoid_BodyPart {
public:
    // The shape made here stays in the record and is used again by CreateBodyPartCollisions and
    // BuildRagdoll, so neither makes a shape of its own.
    Table() {
        const float noTurn[3] = {0.0f, 0.0f, 0.0f};
        for (const ShapedRow& row : kShapedRows)
            Add(row.part, row.node, NewCapsuleShape(row.axis, row.radius, row.height), row.offset, noTurn);
        for (const AnchorRow& row : kAnchorRows) Add(row.part, row.node, nullptr, row.offset, noTurn);
    }
};

using TableOf = SoldierBodyPartTable<Table>;

RagdollJointFrame Rows(float a, float b, float c, float d, float e, float f, float g, float h, float i,
                       float x, float y, float z) {
    RagdollJointFrame frame;
    frame.form = RagdollFrameForm::BasisRows;
    const float r[9] = {a, b, c, d, e, f, g, h, i};
    for (int k = 0; k < 9; ++k) frame.rotation[k] = r[k];
    frame.origin[0] = x;
    frame.origin[1] = y;
    frame.origin[2] = z;
    return frame;
}
RagdollJointFrame E1(float x, float y, float z) {
    return Rows(0, 0, 1, 0, 1, 0, -1, 0, 0, x, y, z);
}
RagdollJointFrame E2(float x, float y, float z) {
    return Rows(0, -1, 0, 1, 0, 0, 0, 0, 1, x, y, z);
}
// A half turn whose third column is -X, the reverse of E1. The hinges of mirrored limbs use one on
// the left and the other on the right, with limits of opposite sign.
RagdollJointFrame E3(float x, float y, float z) {
    return Rows(0, 0, -1, 0, -1, 0, -1, 0, 0, x, y, z);
}
RagdollJointFrame I(float x, float y, float z) {
    return Rows(1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z);
}

// Part ids of the joint table.
constexpr int32_t kPelvis = 0, kSpine = 1, kHead = 2, kLeftUpperLeg = 19, kLeftLowerLeg = 23,
                  kRightUpperLeg = 20, kRightLowerLeg = 24, kLeftUpperArm = 11, kLeftLowerArm = 15,
                  kRightUpperArm = 12, kRightLowerArm = 16;

const RagdollJointRow* BuildJointRows() {
    constexpr float r = 0.7071f;
    // Each row gives one joint point as seen from both of its parts. The pelvis joint is at y =
    // 0.8 from the pelvis and -0.8 from the spine, so their centres rest 1.6 apart. Knees and
    // elbows bend one way only, by up to 90 degrees. Slots run from 0 to 9 in row order, so
    // another row also needs kB2RJointCount raised.
    static const RagdollJointRow rows[kB2RJointCount] = {
        RagdollHingeRow(0, kPelvis, kSpine, E1(0, 0.8f, 0), E1(0, -0.8f, 0), -kPi / 4, kPi / 2),
        RagdollConeRow(1, kSpine, kHead, E2(0, 0.57f, 0), E2(0, -1.0f, 0), kPi / 4, kPi / 4, kPi / 2),
        RagdollConeRow(2, kPelvis, kLeftUpperLeg, Rows(r, -r, 0, r, r, 0, 0, 0, 1, 1.0f, -0.12f, 0),
                       Rows(r, -r, 0, r, r, 0, 0, 0, 1, 0, 0.6f, 0), kPi / 4, kPi / 4, 0),
        RagdollHingeRow(3, kLeftUpperLeg, kLeftLowerLeg, E1(0, -1.35f, 0), E1(0, 1.35f, 0), -kPi / 2, 0),
        RagdollConeRow(4, kPelvis, kRightUpperLeg, Rows(-r, -r, 0, r, -r, 0, 0, 0, 1, -1.0f, -0.12f, 0),
                       Rows(-r, -r, 0, -r, r, 0, 0, 0, -1, 0, -0.6f, 0), kPi / 8, kPi / 8, 0),
        RagdollHingeRow(5, kRightUpperLeg, kRightLowerLeg, E3(0, 1.35f, 0), E3(0, -1.35f, 0), 0, kPi / 2),
        RagdollConeRow(6, kSpine, kLeftUpperArm, Rows(-1, 0, 0, 0, -1, 0, 0, 0, 1, 2.1f, 0.3f, 0),
                       E2(0, 0.35f, 0), kPi / 2, 0, kPi / 4),
        RagdollHingeRow(7, kLeftUpperArm, kLeftLowerArm, E3(0, -1.3f, 0), E3(0, 1.3f, 0), -kPi / 2, 0),
        RagdollConeRow(8, kSpine, kRightUpperArm, I(-2.1f, 0.3f, 0),
                       Rows(0, -1, 0, -1, 0, 0, 0, 0, -1, 0, -0.35f, 0), kPi / 2, 0, kPi / 4),
        RagdollHingeRow(9, kRightUpperArm, kRightLowerArm, E1(0, 1.3f, 0), E1(0, -1.3f, 0), 0, kPi / 2),
    };
    return rows;
}

// Takes a hit volume out of play without freeing it: mask 0 stops its collisions and
// DISABLE_SIMULATION its movement. forceActivationState works even from states that
// setActivationState will not leave, such as DISABLE_DEACTIVATION.
void DisableBody(RigidBody* body) {
    if (body == nullptr) return;
    body->SetCollisionCategories(body->GetGroup(), 0);
    if (btRigidBody* library = body->GetLibraryBody()) {
        library->forceActivationState(DISABLE_SIMULATION);
        library->setCollisionFlags(library->getCollisionFlags() |
                                   btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
    }
}

}  // namespace b2r_form

const RagdollJointRow* B2RJointRows() {
    static const RagdollJointRow* const rows = b2r_form::BuildJointRows();
    return rows;
}

EnemyForm* EnemyForm_B2R_Create(Enemy* owner) {
    return new EnemyForm_B2R(owner);
}

void EnemyForm_B2R_Register() {
    EnemyFormFactory::GetInstance()->Register(ENEMY_FORM_TYPE_B2R, &EnemyForm_B2R_Create);
}

EnemyForm_B2R::EnemyForm_B2R(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kB2RModelBank, 0), 1);
    DPTex_Apply(this, b2r_form::kDpTexGroup);
}

// The joints and bodies are in the physics world, so they must leave it before the form and its
// m_Joints go away.
EnemyForm_B2R::~EnemyForm_B2R() {
    DestroyRagdoll();
}

btTypedConstraint* EnemyForm_B2R::GetJoint(int32_t index) const {
    return index >= 0 && index < kB2RJointCount ? m_Joints[index] : nullptr;
}

// The bones are written after the base update, so the ragdoll poses are the last ones set in this
// call.
void EnemyForm_B2R::Main() {
    EnemyForm_Humanoid::Main();
    FollowRagdoll();
}

void EnemyForm_B2R::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT_END);
}

int32_t EnemyForm_B2R::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&b2r_form::TableOf::Get, bodyPart);
}

void EnemyForm_B2R::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&b2r_form::TableOf::Get, out, bodyPart);
}

// Gives each part that has a shape a live body on its node. AddPartBody files it by part, and
// BuildRagdoll walks that list later, so a part skipped here gets no ragdoll body either.
void EnemyForm_B2R::CreateBodyPartCollisions() {
    for (const auto& [part, record] : b2r_form::TableOf::Get().GetRecords()) {
        if (record.shape == nullptr) continue;
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        body->SetCollisionCategories(body->GetGroup(), body->GetMask() & ~b2r_form::kPartMaskDropped);
        Angle16 angles;
        RadiansToAngle16(&angles, record.angles[0], record.angles[1], record.angles[2]);
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset,
                                SceneNodeRotation{angles.x, angles.y, angles.z});
        AddPartBody(part, body);
    }
}

void EnemyForm_B2R::PlayBlownAwayMotion() {
    PlayMotion(DataMgr_GetNodeMotion(kB2RModelBank, kB2RBlownAwayMotion));
    SetSlotSpeed(0, 1.0f);
    if (GmMgr_GetSpeedAffectsHurtDeadMotion())
        SetSlotSpeeder(0, SpeederGS::Instance());
    else
        SetSlotSpeeder(0, SpeederNOGS::GetInstance());
}

// Only prepares the ragdoll; UpdateBehaviour switches it on later. The launch is in the enemy's
// own space, with the full speed along Z whatever the direction of travel: velocity (3, 0, 4)
// stores (0, 0, 5), and m_LaunchB adds a lift of 0.5.
void EnemyForm_B2R::Explode(int32_t /*kind*/) {
    Enemy* enemy = GetEnemy();
    SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    if (enemy != nullptr) enemy->SetFixSpeed(0, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    StopOverlayMotions();
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (enemy != nullptr) enemy->GetMoveVelocity(&v);
    const float s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    m_LaunchA[0] = 0.0f;
    m_LaunchA[1] = 0.0f;
    m_LaunchA[2] = s;
    m_LaunchB[0] = 0.0f;
    m_LaunchB[1] = 0.5f;
    m_LaunchB[2] = 0.0f;
    PlayBlownAwayMotion();
    SetBlendFrames(5.0f);
    SetState(EFS_FALLING_DOWN);
}

void EnemyForm_B2R::OnDefeated() {
    EnemyForm_Humanoid::OnDefeated();
    if (Enemy* enemy = GetEnemy()) enemy->Explode(0);
}

// The robot stays hidden until EFS_TRANSFORM_DEAD shows it. That state reads a timer of 0 as "no
// ragdoll yet", so a positive value left here would skip making one.
void EnemyForm_B2R::OnBrokenIntoFragments() {
    PlayBlownAwayMotion();
    SetVisible(0);
    if (Enemy* enemy = GetEnemy()) enemy->SetPosition(KaVector{0.0f, 0.6f, 0.0f, 1.0f});
    m_DeathTimer = 0.0f;
    ForceState(EFS_TRANSFORM_DEAD);
}

void EnemyForm_B2R::EndEnemy() {
    if (Enemy* enemy = GetEnemy()) {
        enemy->SetFinished();
        enemy->RemoveFromScene();
    }
}

void EnemyForm_B2R::FadeStep(float t) {
    const float alpha = t / b2r_form::kFadeFrames;
    // Finds the step that crosses one half. With a delta of 1, t = 14 gives 0.467 now and 15.0001
    // / 30 before, so the mask changes; at t = 13 the earlier value is already below 0.5. The
    // 0.0001 absorbs rounding.
    if (alpha < 0.5f && (t + FrameTimer_GetDeltaGS() + 0.0001f) / b2r_form::kFadeFrames >= 0.5f)
        SetRagdollCollisionMask(kB2RFadedMask);
    SetAlpha(alpha);
}

void EnemyForm_B2R::UpdateBehaviour() {
    switch (GetState()) {
        case EFS_FALLING_DOWN: {
            // The tuning number counts from the motion's own start frame: start 10 and tuning 20
            // switch at frame 30. A motion that ends sooner also switches.
            const MotionSlot& slot = GetBaseSlot(0);
            const float start = slot.motion != nullptr ? slot.StartFrame() : 0.0f;
            if (GetMotionFrame() >= start + GetTuningNumber("ENEMY_B2R_FALLING_DOWN_FRAME") ||
                IsMotionEnd()) {
                m_DeathTimer = b2r_form::kDeathFrames;
                SetRagdoll(1);
                SetState(EFS_FALLEN);
            }
            break;
        }
        case EFS_FALLEN: {
            // Counts calls, not scaled time. The first call gives 59 and the 60th ends the enemy.
            // The colour darkens down to t = 30, passing -2 at t = 45 (c = 0.5) and reaching -4 at
            // 30; below that alpha falls.
            m_DeathTimer -= 1.0f;
            const float t = m_DeathTimer;
            if (t <= 0.0f) {
                EndEnemy();
            } else if (t < b2r_form::kFadeFrames) {
                FadeStep(t);
            } else if (t <= b2r_form::kDeathFrames) {
                const float c = Clamp01(1.0f - (t - b2r_form::kFadeFrames) / b2r_form::kFadeFrames);
                SetColor(-4.0f * c, -4.0f * c, -4.0f * c);
            }
            break;
        }
        case EFS_TRANSFORM_DEAD: {
            // A timer at or below 0 means waiting: the robot is shown black until its motion has
            // passed frame 3, then the ragdoll is made.
            if (m_DeathTimer <= 0.0f) {
                SetColor(-4.0f, -4.0f, -4.0f);
                SetVisible(1);
                if (GetMotionFrame() > 3.0f) {
                    m_DeathTimer = b2r_form::kDeathFrames;
                    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
                    if (Enemy* enemy = GetEnemy()) enemy->GetMoveVelocity(&v);
                    SceneNode* node = GetNode();
                    SceneNode* parent = node != nullptr ? node->GetParent() : nullptr;
                    // BuildRagdoll turns the launch by the enemy's world matrix, so the world
                    // velocity is first brought into local space. Without a parent node it is
                    // stored unchanged.
                    if (parent != nullptr) {
                        D3DXMATRIX inverse;
                        D3DXMatrixInverse(&inverse, nullptr,
                                          reinterpret_cast<const D3DXMATRIX*>(&node->GetWorldMatrix()));
                        const D3DXVECTOR3 world(v.x, v.y, v.z);
                        D3DXVECTOR3 local;
                        D3DXVec3TransformNormal(&local, &world, &inverse);
                        v = KaVector{local.x, local.y, local.z, 0.0f};
                    }
                    m_LaunchA[0] = v.x;
                    m_LaunchA[1] = 0.0f;
                    m_LaunchA[2] = v.z;
                    m_LaunchB[0] = 0.0f;
                    m_LaunchB[1] = v.y;
                    m_LaunchB[2] = 0.0f;
                    SetRagdoll(1);
                }
            }
            // Also runs in the call that started the count, so the first fade step is at 59. At 0
            // the state must change, because a timer of 0 here would be read as waiting again.
            if (m_DeathTimer > 0.0f) {
                m_DeathTimer -= 1.0f;
                if (m_DeathTimer <= 0.0f)
                    ForceState(EFS_TRANSFORM_DEAD_END);
                else
                    FadeStep(m_DeathTimer);
            }
            break;
        }
        default:
            break;
    }
}

// Repeating the current setting does nothing. Building twice would overwrite the pointers in
// m_RagdollBodies without releasing the first bodies.
void EnemyForm_B2R::SetRagdoll(int32_t on) {
    const int32_t flag = on != 0 ? 1 : 0;
    if (flag == m_RagdollOn) return;
    m_RagdollOn = flag;
    if (flag != 0)
        BuildRagdoll();
    else
        DestroyRagdoll();
}

// Makes one free body per hit volume, at that volume's present place, so the robot goes limp from
// the pose it was in.
void EnemyForm_B2R::BuildRagdoll() {
    if (KaObject3D* model = GetObject3D()) model->SetNodeFlag4(b2r_form::kRagdollFlagNode, 1);
    KaMatrix enemyWorld;
    KaMatrixIdentity(&enemyWorld);
    if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&enemyWorld);
    for (const auto& [part, hitBody] : GetPartBodies()) {
        if (hitBody == nullptr) continue;
        // The old volume sits where the new body appears, so left active it could push against it.
        b2r_form::DisableBody(hitBody);
        const BodyPartRecord* record = b2r_form::TableOf::Get().FindPart(part);
        CollisionShape* shape = record != nullptr ? record->shape : hitBody->GetShape();
        auto* body = new FragmentRigidBody(b2r_form::kRagdollMass, shape, hitBody->GetWorldMatrix(),
                                           b2r_form::kRagdollSpawnGravity);
        body->SetGravityScale(1.0f);
        m_RagdollBodies[part] = body;

        // The starting velocity is the bone's own plus both launch vectors: a bone at rest after
        // Explode at speed 5 gets (0, 0.5, 5). TransformNormal then turns it to world directions
        // without adding the enemy's position.
        KaVector bone{0.0f, 0.0f, 0.0f, 0.0f};
        GetMotionNodeVelocity(&bone, GetBodyPartNode(part));
        const KaVector local{bone.x + m_LaunchA[0] + m_LaunchB[0], bone.y + m_LaunchA[1] + m_LaunchB[1],
                             bone.z + m_LaunchA[2] + m_LaunchB[2], 0.0f};
        KaVector velocity;
        KaVecTransformNormal(&velocity, &enemyWorld, &local);
        if (btRigidBody* library = body->GetLibraryBody()) {
            library->setFriction(1.0f);
            library->setRestitution(0.0f);
            // Angular damping of 0.85 against 0.1 linear calms the tumbling. The continuous
            // collision settings below help keep a fast part from passing through thin surfaces in
            // one step.
            library->setDamping(0.1f, 0.85f);
            library->setDeactivationTime(0.8f);
            library->setSleepingThresholds(1.6f, 2.5f);
            library->setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
            library->setCcdSweptSphereRadius(0.5f);
            library->setCcdMotionThreshold(0.5f);
        }
        PhysicsWorld_AddBody(body);
    }
    // Joints come last because each one links two bodies from the map.
    BuildRagdollJoints(B2RJointRows(), kB2RJointCount, m_RagdollBodies, m_Joints, kB2RJointCount);
}

// Joints go first, since Bullet constraints hold references to their bodies. Clearing the map
// leaves a second call, such as the destructor's after SetRagdoll(0), no bodies to release.
void EnemyForm_B2R::DestroyRagdoll() {
    TearDownRagdollJoints(m_Joints, kB2RJointCount, m_RagdollBodies);
    for (auto& [part, body] : m_RagdollBodies) {
        if (body == nullptr) continue;
        PhysicsWorld_RemoveBody(body);
        body->Release();
    }
    m_RagdollBodies.clear();
}

void EnemyForm_B2R::FollowRagdoll() {
    if (m_RagdollOn == 0) return;
    SceneNode* node = GetNode();
    D3DXMATRIX formInverse;
    D3DXMatrixIdentity(&formInverse);
    if (node != nullptr)
        D3DXMatrixInverse(&formInverse, nullptr,
                          reinterpret_cast<const D3DXMATRIX*>(&node->GetWorldMatrix()));
    for (const auto& [part, body] : m_RagdollBodies) {
        if (body == nullptr) continue;
        float offset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        b2r_form::TableOf::Get().GetPartOffset(part, offset);
        // A body sits at the part's offset from its bone, so the offset is undone first, then the
        // body's pose applied and the form's world matrix taken out. Part 23 has offset -2.2 on Y:
        // an unrotated body at y = 3 puts its bone at 5.2 in the world. Table angles are all 0, so
        // no turn needs undoing.
        D3DXMATRIX back, placed, m;
        D3DXMatrixTranslation(&back, -offset[0], -offset[1], -offset[2]);
        const D3DXMATRIX world = body->GetWorldMatrix();
        D3DXMatrixMultiply(&placed, &back, &world);
        D3DXMatrixMultiply(&m, &placed, &formInverse);
        SetNodeMatrix(GetBodyPartNode(part), reinterpret_cast<const KaMatrix*>(&m), 1);
    }
}

void EnemyForm_B2R::SetRagdollCollisionMask(uint32_t mask) {
    for (const auto& [part, body] : GetPartBodies())
        if (body != nullptr) body->SetCollisionCategories(body->GetGroup(), mask);
    for (const auto& [part, body] : m_RagdollBodies)
        if (body != nullptr) body->SetCollisionCategories(body->GetGroup(), mask);
}
