// The soldier's pose adjustment: the attack motions of two neighbouring aiming directions blended
// by the horizontal angle to the aim target, the waist bent toward the target's height, the head
// turned to look at it and the gun shoulder turned toward it. Each of the three follows its switch
// by 0.1 a frame.
#include "enemy/soldier/e01_aim_pose.h"

#include <cmath>

#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/game_math.h"
#include "scenegfx/math/ka_matrix.h"

using namespace enemy;

namespace e01_aim_pose {

constexpr float kPi = 3.14159265358979f;
constexpr float kAimStep = kPi / 4.0f;  // 45 degrees between neighbouring variants
constexpr float kWaistPitchShare = 0.3f;
constexpr float kWeightStep = 0.1f;
// A horizontal part shorter than this share of the whole direction counts as none.
constexpr float kHorizontalShare = 1e-5f;
// Joint-table entries of the turned bones.
constexpr int32_t kWaistJoint = 0;
constexpr int32_t kHeadJoint = 1;
constexpr int32_t kShoulderJoint = 8;
constexpr int32_t kOverrideOff = -1;
constexpr int32_t kOverrideTurn = 0;

float Sign(float v) {
    return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f;
}

// acos of the cosine clamped to [-1, 1], in double.
float AngleOfCosine(float c) {
    return static_cast<float>(std::acos(static_cast<double>(ClampFloat(c, -1.0f, 1.0f))));
}

D3DXVECTOR3 Row(const D3DXMATRIX& m, int32_t row) {
    switch (row) {
        case 0:
            return {m._11, m._12, m._13};
        case 1:
            return {m._21, m._22, m._23};
        case 2:
            return {m._31, m._32, m._33};
        default:
            return {m._41, m._42, m._43};
    }
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// The part of v across the unit axis, normalised; false when that part is (nearly) nothing or
// not a number.
bool AcrossAxis(const D3DXVECTOR3& v, const D3DXVECTOR3& axis, D3DXVECTOR3* out) {
    const D3DXVECTOR3 across = v - axis * D3DXVec3Dot(&v, &axis);
    const float share = kHorizontalShare * kHorizontalShare;
    if (!(D3DXVec3LengthSq(&across) > share * D3DXVec3LengthSq(&v))) return false;
    *out = Unit(across);
    return true;
}

D3DXMATRIX EnemyWorld(const EnemyForm_E01& form) {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (const Enemy* enemy = form.GetEnemy()) enemy->GetWorldMatrix(&world);
    return D3DXMatrixOf(world);
}

// The aim target's position; false without a target or for a point that is not a number, which
// would stay in the stored rotations for good.
bool AimPoint(EnemyForm_E01& form, D3DXVECTOR3* out) {
    AimTarget* target = form.GetAimTarget();
    if (target == nullptr) return false;
    float at[3] = {0.0f, 0.0f, 0.0f};
    target->GetPosition(at);
    if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || !std::isfinite(at[2])) return false;
    *out = D3DXVECTOR3(at[0], at[1], at[2]);
    return true;
}

float MoveWeight(float weight, int32_t on) {
    weight += on != 0 ? kWeightStep : -kWeightStep;
    if (weight >= 1.0f) return 1.0f;
    if (weight <= 0.0f) return 0.0f;
    return weight;
}

void ClearOverride(EntityObj& entity, int32_t node) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    entity.SetNodeMatrix(node, &identity, kOverrideOff);
}

// One bone turned so that its local `axis` points from the reference matrix W (a posed node
// followed by the enemy's world matrix) at the target; `state` holds the last rotation.
void TurnBone(EntityObj& entity, int32_t bone, const D3DXMATRIX& reference, const D3DXVECTOR3& axis,
              const D3DXVECTOR3* target, int32_t on, float* weight, D3DXQUATERNION* state) {
    const float w = *weight;
    if (w > 0.0f) {
        D3DXQUATERNION q;
        if (target != nullptr) {
            const D3DXVECTOR3 toTarget = Unit(*target - Row(reference, 3));
            D3DXMATRIX inverse;
            if (D3DXMatrixInverse(&inverse, nullptr, &reference) == nullptr) {
                // A bone scaled to nothing has no direction to turn to: the last turn stays.
                q = *state;
            } else {
                D3DXVECTOR3 local;
                D3DXVec3TransformNormal(&local, &toTarget, &inverse);
                QuaternionShortestArc(&q, axis, local);
                if (w < 1.0f) {
                    const D3DXQUATERNION aim = q;
                    QuaternionSlerp(&q, state, &aim, w);
                }
            }
        } else {
            const D3DXQUATERNION identity(0.0f, 0.0f, 0.0f, 1.0f);
            QuaternionSlerp(&q, &identity, state, w);
        }
        *state = q;
        D3DXMATRIX turn;
        EnemyForm_E01::GetBoneMatrixFromQuaternion(&turn, q);
        const KaMatrix matrix = KaMatrixOf(turn);
        entity.SetNodeMatrix(bone, &matrix, kOverrideTurn);
    } else {
        *state = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    }
    *weight = MoveWeight(w, on);
}

}  // namespace e01_aim_pose

E01AimBlend E01AimVariants(float angle) {
    using namespace e01_aim_pose;
    if (std::isnan(angle)) return {0, 5, 0.0f};
    // Zero takes the rows of the negative angles.
    const bool plusSide = angle > 0.0f;
    const float a = plusSide ? angle : -angle;
    const int32_t base = plusSide ? 1 : 5;
    if (a <= kAimStep) return {0, base, a / kAimStep};
    if (a <= 2.0f * kAimStep) return {base, base + 1, (a - kAimStep) / kAimStep};
    if (a <= 3.0f * kAimStep) return {base + 1, base + 2, (a - 2.0f * kAimStep) / kAimStep};
    return {base + 2, base + 3, (a - 3.0f * kAimStep) / kAimStep};
}

D3DXQUATERNION* QuaternionShortestArc(D3DXQUATERNION* out, const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    using namespace e01_aim_pose;
    const D3DXVECTOR3 a = Unit(from);
    const D3DXVECTOR3 b = Unit(to);
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    if (D3DXVec3LengthSq(&a) == 0.0f || D3DXVec3LengthSq(&b) == 0.0f) return out;
    const float c = D3DXVec3Dot(&a, &b);
    D3DXVECTOR3 axis;
    if (c <= -1.0f + 1e-6f) {
        // Half turn: about any axis across `from`.
        const D3DXVECTOR3 x(1.0f, 0.0f, 0.0f);
        const D3DXVECTOR3 y(0.0f, 1.0f, 0.0f);
        D3DXVec3Cross(&axis, &a, std::fabs(a.x) < 0.9f ? &x : &y);
        axis = Unit(axis);
        *out = D3DXQUATERNION(axis.x, axis.y, axis.z, 0.0f);
        return out;
    }
    D3DXVec3Cross(&axis, &a, &b);
    const D3DXQUATERNION q(axis.x, axis.y, axis.z, 1.0f + c);
    D3DXQuaternionNormalize(out, &q);
    return out;
}

void EnemyForm_E01::AdjustPose() {
    using namespace e01_aim_pose;
    UpdateAimMotionBlend();
    ClearOverride(*this, GetKeyNodeIndex(kHeadJoint));
    ClearOverride(*this, GetKeyNodeIndex(kShoulderJoint));
    UpdateNodeMatrices();
    UpdateHeadLookAt();
    UpdateShoulderAim();
}

void EnemyForm_E01::UpdateAimMotionBlend() {
    using namespace e01_aim_pose;
    const int32_t waist = GetKeyNodeIndex(kWaistJoint);
    const float w = m_LinkWeight;
    if (w > 0.0f) {
        const D3DXMATRIX world = EnemyWorld(*this);
        const D3DXVECTOR3 up = Unit(Row(world, 1));
        const D3DXVECTOR3 forward = Unit(Row(world, 2));
        const D3DXVECTOR3 position = Row(world, 3);
        D3DXVECTOR3 target;
        const bool hasTarget = AimPoint(*this, &target);
        D3DXVECTOR3 level;
        // A target on the up axis has no horizontal direction: the aim value and the waist stay.
        const bool hasLevel = hasTarget && AcrossAxis(target - position, up, &level);
        if (hasLevel) {
            D3DXVECTOR3 turn;
            D3DXVec3Cross(&turn, &forward, &level);
            // Straight behind (no side) counts as the -X side, as straight ahead does.
            const float side = D3DXVec3Dot(&up, &turn) > 0.0f ? 1.0f : -1.0f;
            const float angle = AngleOfCosine(D3DXVec3Dot(&forward, &level)) * side;
            m_AimBlend = w >= 1.0f ? angle : angle * w + m_AimBlend * (1.0f - w);
        } else if (!hasTarget) {
            m_AimBlend *= w;
        }

        const int32_t state = GetState();
        if (state == EFS_ATTACK_IN || state == EFS_ATTACKING) {
            const E01AimBlend blend = E01AimVariants(m_AimBlend);
            KaMotion* first = GetActionMotion(state, -1.0f, blend.first, -1);
            KaMotion* second = GetActionMotion(state, -1.0f, blend.second, -1);
            const int32_t loop = state == EFS_ATTACKING ? 1 : 0;
            // Without a motion for the aim (an attack-in in a crouch) the behaviour's slots stay.
            if (first != nullptr && first == second) {
                SetSlotMotion(0, first);
                SetSlotLoop(0, loop);
                SetSlotWeight(0, 1.0f);
                SetSlotMotion(1, nullptr);
            } else if (first != nullptr) {
                SetSlotMotion(0, first);
                SetSlotLoop(0, loop);
                SetSlotWeight(0, 1.0f - blend.t);
                SetSlotMotion(1, second);
                SetSlotFrame(1, GetBaseSlot(0).frame);
                SetSlotLoop(1, loop);
                SetSlotWeight(1, blend.t);
            }
        }

        if (hasLevel) {
            const D3DXVECTOR3 toTarget = Unit(target - position);
            D3DXVECTOR3 bend, across;
            D3DXVec3Cross(&bend, &level, &toTarget);
            D3DXVec3Cross(&across, &up, &toTarget);
            const float pitch =
                AngleOfCosine(D3DXVec3Dot(&level, &toTarget)) * Sign(D3DXVec3Dot(&bend, &across));
            D3DXMATRIX rotation;
            D3DXMatrixRotationX(&rotation, pitch * kWaistPitchShare);
            const KaMatrix matrix = KaMatrixOf(rotation);
            SetNodeMatrix(waist, &matrix, kOverrideTurn);
        }
    } else {
        ClearOverride(*this, waist);
    }
    m_LinkWeight = MoveWeight(w, m_LinkOn);
}

void EnemyForm_E01::UpdateHeadLookAt() {
    using namespace e01_aim_pose;
    const D3DXMATRIX world = EnemyWorld(*this);
    const int32_t head = GetKeyNodeIndex(kHeadJoint);
    D3DXVECTOR3 target;
    const bool hasTarget = AimPoint(*this, &target);
    KaMatrix pose;
    GetNodeMatrix(&pose, head, 1);
    const D3DXMATRIX bone = D3DXMatrixOf(pose);
    D3DXMATRIX reference;
    D3DXMatrixMultiply(&reference, &bone, &world);
    TurnBone(*this, head, reference, D3DXVECTOR3(0.0f, 0.0f, 1.0f), hasTarget ? &target : nullptr, m_LookAtOn,
             &m_LookAtWeight, &m_LookAtState);
}

void EnemyForm_E01::UpdateShoulderAim() {
    using namespace e01_aim_pose;
    const D3DXMATRIX world = EnemyWorld(*this);
    D3DXVECTOR3 target;
    const bool hasTarget = AimPoint(*this, &target);
    KaMatrix part;
    GetBodyPartWorldMatrix(kE01PartGunArm, &part);
    const D3DXMATRIX arm = D3DXMatrixOf(part);
    D3DXMATRIX reference;
    D3DXMatrixMultiply(&reference, &arm, &world);
    TurnBone(*this, GetKeyNodeIndex(kShoulderJoint), reference, D3DXVECTOR3(0.0f, 1.0f, 0.0f),
             hasTarget ? &target : nullptr, m_ShoulderAimOn, &m_ShoulderAimWeight, &m_ShoulderAimRotation);
}
