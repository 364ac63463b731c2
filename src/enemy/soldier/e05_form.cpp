/*
 * Sets up the soldier on its humanoid base, gives it hit volumes, chooses motions by form state
 * and switches between walking and running as the enemy's speed changes. Main advances the
 * reference path, settles the gait, runs the base update and only then places the form and its
 * fragments. The enemy's speed feeds ComputeGait, SelectMotion turns the gait into a motion, and
 * UpdateGait blends it in. CreateParts hangs a dust generator under the form node that calls back
 * into the form, so the destructor has to cut that tie.
 */
#include "enemy/soldier/e05_form.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e05_ground_effect.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

using namespace enemy;

namespace e05_form {

constexpr int32_t kAxisX = 0;
constexpr int32_t kAxisZ = 2;
// Half the 0.3 radius of the part 2 sphere, so a shot line through the sphere's outer half still
// hits but is not critical.
constexpr float kCriticalDistance = 0.15f;
constexpr int32_t kCriticalPart = 2;
constexpr int32_t kGaitBlendFrames = 10;
constexpr float kDustNodeHeight = 1.0f;

// A sphere row uses only its radius; axis and height are read for capsules alone.
struct PartRow {
    int32_t part;
    int32_t bone;
    bool sphere;
    int32_t axis;
    float radius;
    float height;
    float offset[3];
};

// part, bone, sphere, axis, radius, height, offset
constexpr PartRow kRows[] = {
    {2, 4, true, 0, 0.3f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {1, 2, false, kAxisZ, 0.5f, 0.55f, {0.0f, 0.0f, -0.2f}},
    {11, 5, false, kAxisX, 0.23f, 0.32f, {0.2f, 0.0f, 0.0f}},
    {15, 6, false, kAxisX, 0.25f, 0.37f, {0.32f, 0.0f, -0.15f}},
    {12, 15, false, kAxisX, 0.23f, 0.33f, {-0.2f, 0.0f, 0.0f}},
    {16, 16, false, kAxisX, 0.25f, 0.37f, {-0.32f, 0.0f, 0.15f}},
    {0, 32, false, kAxisZ, 0.27f, 0.4f, {0.0f, 0.0f, 0.0f}},
};

KaMotion* Motion(int32_t index) {
    return DataMgr_GetNodeMotion(kE05Bank, index);
}

// Motions of the attack kinds 19, 20 and 21 by state.
constexpr int32_t kAttackInHidden[3] = {13, 14, 12};
// Like the other attack tables, indexed by m_AttackKind - 19, so the entries must keep the order
// of kinds 19, 20, 21.
constexpr int32_t kAttackIn[3] = {27, 28, 26};
constexpr int32_t kAttackingHidden[3] = {16, 17, 15};
constexpr int32_t kAttacking[3] = {30, 31, 29};
// Attack-out motions by kind and variant 1 / 2 / other.
constexpr int32_t kAttackOut[3][3] = {{37, 34, 40}, {38, 35, 41}, {36, 33, 39}};

}  // namespace e05_form

// Sub-states 5 and 6 are here but not in the gait group: dust can rise in them while UpdateGait
// leaves the motion alone.
bool E05IsMovingSubState(int32_t s) {
    return s == 4 || s == 5 || s == 6 || s == 8 || s == 10 || s == 12 || s == 14;
}

bool E05IsGaitSubState(int32_t s) {
    return s == 4 || s == 8 || s == 10 || s == 12 || s == 14;
}

// Shares no number with the moving group. It does not read m_Hidden, a separate flag that
// ShouldEmitGroundEffect tests as well.
bool E05IsHiddenSubState(int32_t s) {
    return s == 1 || s == 7 || s == 9 || s == 11 || s == 13 || s == 15;
}

// Fills the table from kRows. Only offsets vary between rows, as each part gets a zero turn. The
// shapes handed over here serve the hit volumes and, on death, the fragments.
EnemyForm_E05_BodyPart::EnemyForm_E05_BodyPart() {
    const float noTurn[3] = {0.0f, 0.0f, 0.0f};
    for (const e05_form::PartRow& row : e05_form::kRows) {
        CollisionShape* shape = row.sphere ? static_cast<CollisionShape*>(new SphereShape(row.radius))
                                           : NewCapsuleShape(row.axis, row.radius, row.height);
        Add(row.part, row.bone, shape, row.offset, noTurn);
    }
}

EnemyForm* EnemyForm_E05_Create(Enemy* owner) {
    return new EnemyForm_E05(owner);
}

// Starts in EFS_MOVING with m_SubState 0, which is in none of the sub-state groups, so neither the
// gait swap nor the dust can act until the behaviour sets another sub-state.
EnemyForm_E05::EnemyForm_E05(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kE05Bank, 0), 1);
    m_DustDistance = GetTuningNumber("ENEMY_E05_USE_EFFECT_DISTANCE");
    SetMotionLoop(e05_form::Motion(kE05IdleLoopMotion), 0);
    SetMotionSpeed(kE05MotionSpeed);
    SetState(EFS_MOVING);
}

EnemyForm_E05::~EnemyForm_E05() {
    ClearFragments();
    if (m_ReferenceEntity != nullptr) {
        m_ReferenceEntity->RemoveFromScene();
        m_ReferenceEntity->Release();
        m_ReferenceEntity = nullptr;
    }
    // The scene may keep the generator alive longer than the form, and its delegates point at this
    // form. ForgetOwner rebinds them before the form gives up the reference it has held since
    // CreateParts.
    if (m_GroundEffect != nullptr) {
        m_GroundEffect->ForgetOwner();
        m_GroundEffect->Release();
        m_GroundEffect = nullptr;
    }
}

void EnemyForm_E05::Main() {
    Enemy* enemy = GetEnemy();
    // Without bank 19 there are no motions to play, so the enemy is finished and taken out of the
    // scene, and the rest of the frame is skipped.
    if (!DataMgr_IsBankLoaded(kE05Bank)) {
        if (enemy != nullptr) {
            enemy->SetFinished();
            enemy->RemoveFromScene();
        }
        return;
    }
    // Advanced before FollowReferencePath, so the path is followed at this frame's position. A
    // speed of 0 holds it still; the value is not wrapped or clamped here.
    m_ReferencePathFrame += FrameTimer_GetDeltaGS() * m_ReferencePathSpeed;
    UpdateGait();
    EnemyForm_Humanoid::Main();
    FollowReferencePath();
    SyncFragmentNodes();
    UpdateNodeMatrices();
}

void EnemyForm_E05::CreateParts() {
    SceneNode* formNode = GetFormNode();
    if (formNode == nullptr) return;
    auto* node = new SceneNode(formNode, KaVector{0.0f, e05_form::kDustNodeHeight, 0.0f, 1.0f}, SceneNodeRotation{});
    auto* generator = new GroundEffectGenerator_E05(this);
    // Replaces the generator's own tests. Its default ground probe reaches just 0.2 below the
    // node, which sits 1.0 above the form node's origin.
    generator->SetDelegates(
        K::UTILITY::Delegate0<bool>(this, &EnemyForm_E05::ShouldEmitGroundEffect),
        K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE>(this, &EnemyForm_E05::GetGroundEffectType));
    node->Attach(generator);
    node->Release();
    // The scene keeps the generator; the form keeps a reference to tell it when the form goes.
    if (m_GroundEffect != nullptr) {
        // Reached when CreateParts runs again: the earlier generator is detached from the form
        // before the pointer is overwritten.
        m_GroundEffect->ForgetOwner();
        m_GroundEffect->Release();
    }
    m_GroundEffect = generator;
}

// Makes one body per table record that has a shape. The body itself is built at zero position and
// turn; its place on the bone comes from the record's offset and angles, converted from radians to
// 16-bit angles. AddPartBody then files it under its part number.
void EnemyForm_E05::CreateBodyPartCollisions() {
    for (const auto& [part, record] : E05BodyPartTable::Get().GetRecords()) {
        if (record.shape == nullptr) continue;
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        Angle16 angles;
        RadiansToAngle16(&angles, record.angles[0], record.angles[1], record.angles[2]);
        const SceneNodeRotation rotation{angles.x, angles.y, angles.z};
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
        AddPartBody(part, body);
    }
}

int32_t EnemyForm_E05::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&E05BodyPartTable::Get, bodyPart);
}

void EnemyForm_E05::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&E05BodyPartTable::Get, out, bodyPart);
}

bool EnemyForm_E05::IsCriticalHit(const Contact& contact, const ShotRecord& shot) {
    const int32_t state = GetState();
    // The range test depends on the enum order from EFS_TRANSFORM_OUT to EFS_TRANSFORM_DEAD_END; a
    // state inserted between them is excluded from critical hits too.
    if (state == EFS_TRANSFORM_IN || (state >= EFS_TRANSFORM_OUT && state <= EFS_TRANSFORM_DEAD_END)) return false;
    const RigidBody* body = contact.secondBody;
    const auto* collision = body != nullptr ? dynamic_cast<const EnemyCollision*>(body->GetOwner()) : nullptr;
    if (collision == nullptr || collision->GetBodyPart() != e05_form::kCriticalPart) return false;
    // Distance of the part's centre from the shot line through the contact point.
    const D3DXVECTOR3 centre = body->GetPosition();
    const float d[3] = {contact.point.x - centre.x, contact.point.y - centre.y, contact.point.z - centre.z};
    // Removing the share of d along the shot leaves the perpendicular offset, which needs a
    // unit-length direction. With d (0.1, 0.1, 0.28) and direction (0, 0, 1), along is 0.28 and p
    // is (0.1, 0.1, 0), length about 0.141, so the hit is critical.
    const float along = d[0] * shot.direction[0] + d[1] * shot.direction[1] + d[2] * shot.direction[2];
    const float p[3] = {d[0] - shot.direction[0] * along, d[1] - shot.direction[1] * along,
                        d[2] - shot.direction[2] * along};
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) <= e05_form::kCriticalDistance;
}

KaMotion* EnemyForm_E05::GetActionMotion(int32_t state, float /*direction*/, int32_t /*aim*/, int32_t /*pose*/) {
    return SelectMotion(state);
}

// Reads the gait afresh through ComputeGait instead of using m_Gait, so UpdateGait can ask for the
// new motion before it stores the new gait. Returns null for states and attack kinds without an
// entry.
KaMotion* EnemyForm_E05::SelectMotion(int32_t state) {
    using namespace e05_form;
    // Kind 20 gives 1; the direct attack, kind 22, gives 3 and so falls outside the jump tables.
    const int32_t jump = m_AttackKind - kE05AttackJumpA;  // 0..2 for the jump attacks
    const bool isJump = jump >= 0 && jump <= 2;
    switch (state) {
        case EFS_MOVING:
            if (ComputeGait() == 1) return Motion(m_Guard ? 21 : 42);
            return Motion(m_Guard ? kE05IdleLoopMotion : kE05WalkMotion);
        case EFS_ATTACK_IN:
            if (!isJump) return nullptr;
            return Motion(m_Hidden ? kAttackInHidden[jump] : kAttackIn[jump]);
        case EFS_ATTACKING:
            if (m_AttackKind == kE05AttackDirect) return Motion(44);
            if (!isJump) return nullptr;
            return Motion(m_Hidden ? kAttackingHidden[jump] : kAttacking[jump]);
        case EFS_ATTACK_OUT: {
            if (!isJump) return nullptr;
            // Kind 20 with variant 2 reads row 1, column 1, motion 35; with variant 3 it reads
            // column 2, motion 41.
            const int32_t column = m_AttackOutVariant == 1 ? 0 : (m_AttackOutVariant == 2 ? 1 : 2);
            return Motion(kAttackOut[jump][column]);
        }
        default:
            return nullptr;
    }
}

// The two tests differ only at the threshold itself: at exactly kE05RunSpeed a walker keeps
// walking and a runner keeps running. Without an enemy the velocity stays zero and the result is
// walk.
int32_t EnemyForm_E05::ComputeGait() const {
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (Enemy* enemy = GetEnemy()) enemy->GetMoveVelocity(&v);
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (m_Gait == 0) return speed > kE05RunSpeed ? 1 : 0;
    if (m_Gait == 1) return speed >= kE05RunSpeed ? 1 : 0;
    return 0;
}

void EnemyForm_E05::UpdateGait() {
    const int32_t gait = ComputeGait();
    if (gait == m_Gait) return;
    if (GetState() != EFS_MOVING) {
        // Outside EFS_MOVING the gait motions are not playing, so the new gait is stored without a
        // blend.
        m_Gait = gait;
        return;
    }
    // Leaves m_Gait at its old value, so the change is still pending and gets its blend once a
    // gait sub-state is reached.
    if (!E05IsGaitSubState(m_SubState)) return;
    // The motion table asks ComputeGait, which gives the new gait here.
    KaMotion* next = SelectMotion(EFS_MOVING);
    const MotionSlot& slot = GetBaseSlot(0);
    if (next != slot.motion) {
        const float oldLength = GetMotionLength(slot.motion);
        const float newLength = GetMotionLength(next);
        MotionSlot probe;
        probe.motion = next;
        // The same phase of the new loop; a zero-length old motion starts the new one at its start.
        const float frame = oldLength > 0.0f ? slot.frame * newLength / oldLength : probe.StartFrame();
        // Begun while slot 0 still holds the old motion; the calls after it overwrite the slot. At
        // frame 10 of a 40-frame loop, a 60-frame successor starts at frame 15, which keeps the
        // feet in step.
        StartCrossFade(1);
        SetSlotMotion(0, next);
        SetSlotSpeed(0, kE05MotionSpeed);
        SetSlotFrame(0, frame);
        SetSlotLoop(0, 1);
        SetSlotWeight(0, 1.0f);
        SetBlendFrames(static_cast<float>(e05_form::kGaitBlendFrames));
    }
    m_Gait = gait;
}

// Measures from the enemy's world position to the camera; a distance equal to m_DustDistance still
// emits.
bool EnemyForm_E05::ShouldEmitGroundEffect() {
    if (!E05IsMovingSubState(m_SubState) || m_Hidden) return false;
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return false;
    KaMatrix world;
    enemy->GetWorldMatrix(&world);
    return DistanceFromCamera(world.m[12], world.m[13], world.m[14]) <= m_DustDistance;
}

// Gives a type in every phase and never GROUND_EFFECT_NONE, so stopping the dust is left to
// ShouldEmitGroundEffect.
E_GROUND_EFFECT_TYPE EnemyForm_E05::GetGroundEffectType() {
    return m_PhaseState == 3 ? GROUND_EFFECT_SNOW : GROUND_EFFECT_DUST;
}
