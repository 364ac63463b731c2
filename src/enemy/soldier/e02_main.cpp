// The E02's per-frame entry and its procedural pose: the lean into the path's banking, the lean
// motions blended by the turn, the forward tilt by speed, the head turned toward the aim target and
// the wheel spun by the distance travelled.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/frame_timer.h"
#include "enemy/aim_target.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e02_form.h"
#include "game/data_mgr.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_math_scalar.h"

using namespace enemy;

namespace e02_main {

constexpr float kRideTurnFull = 0.7854f;
constexpr float kStanceTurnFull = 1.3f;
constexpr float kSlopeSpeedDivisor = 18.0f;
constexpr float kSlopeLift = 0.4f;
constexpr int64_t kWheelModulus = 65535;

struct Vec3 {
    float x, y, z;
};

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Minus(const Vec3& a, const Vec3& b) {
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Scale(const Vec3& a, float s) {
    return Vec3{a.x * s, a.y * s, a.z * s};
}

// False for a zero vector.
bool Normalise(Vec3* v) {
    const float length = std::sqrt(Dot(*v, *v));
    // The negated comparison refuses a NaN length as well; *v is then left as it was.
    if (!(length > 0.0f)) return false;
    *v = Scale(*v, 1.0f / length);
    return true;
}

Vec3 Row(const KaMatrix& m, int32_t i) {
    return Vec3{m.m[i * 4], m.m[i * 4 + 1], m.m[i * 4 + 2]};
}

float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// acos of the clamped cosine of the unit vectors a and b, signed by axis . (a x b).
float SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
    // The clamp keeps a rounded cosine such as 1.0000001 out of acos, which would return NaN. A
    // zero cross product has sign 0, so parallel vectors give 0, exactly opposite ones included.
    return std::acos(std::clamp(Dot(a, b), -1.0f, 1.0f)) * Sign(Dot(axis, Cross(a, b)));
}

float Speed(const Enemy* enemy) {
    if (enemy == nullptr) return 0.0f;
    KaVector v;
    enemy->GetMoveVelocity(&v);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A turn of `units` angle units, kept inside the int range for any input.
int64_t SafeUnits(double units) {
    if (!std::isfinite(units)) return 0;
    return static_cast<int64_t>(std::clamp(units, -2147483647.0, 2147483647.0));
}

}  // namespace e02_main

// Settles the roll first, then lets the state pose the body, and runs the base class before the
// head, wheel and ragdoll steps. Without its model bank it finishes the enemy and returns before
// any node is touched.
void EnemyForm_E02::Main() {
    Enemy* enemy = GetEnemy();
    if (!DataMgr_IsBankLoaded(kE02Bank)) {
        if (enemy != nullptr) {
            enemy->SetFinished();
            enemy->RemoveFromScene();
        }
        return;
    }
    const float bank = PathBankAngle();
    const int32_t state = GetState();
    const float target = state == EFS_TRANSFORM_IN || state == EFS_TRANSFORM_OUT ? 0.0f : bank;
    // The roll moves by m_RollStep per call and does not overshoot; a step of 0 jumps to the
    // target at once. With roll 0.10, target 0.25 and step 0.10 it goes to 0.20, and the next
    // call, only 0.05 short, sets 0.25.
    const float distance = target - m_RollAngle;
    if (m_RollStep == 0.0f || std::fabs(distance) < m_RollStep)
        m_RollAngle = target;
    else
        m_RollAngle += distance > 0.0f ? m_RollStep : -m_RollStep;
    KaMatrix identity, lean;
    KaMatrixIdentity(&identity);
    KaMatrixRotateZ(&lean, &identity, -m_RollAngle);
    SetNodeMatrix(kE02RootNode, &lean, 0);
    switch (state) {
        case EFS_MOVING:
            if (!IsInjured()) UpdateSteerBlend(bank);
            break;
        case EFS_ATTACKING:
            if (enemy != nullptr && enemy->GetPose() == ENEMY_POSE_JUMP) UpdateSlope();
            break;
        case EFS_FALLING_DOWN:
            FallStep();
            break;
        default:
            break;
    }
    EnemyForm_Humanoid::Main();
    UpdateHeadAim();
    UpdateWheelSpin();
    ApplyRagdollPose();
    // The update inside UpdateHeadAim comes before the wheel and ragdoll steps and is skipped on
    // its early returns, so the nodes are updated once more.
    UpdateNodeMatrices();
}

// Signed roll of the path node about its own z axis, in radians. Its y axis and the world up are
// both flattened onto the plane across z before they are compared. With z (0, 0, 1) and y (-0.5,
// 0.866, 0) the result is about +0.52. It is 0 without a path or motion, and when z is vertical,
// as up then has no part in that plane.
float EnemyForm_E02::PathBankAngle() const {
    using namespace e02_main;
    const Enemy* enemy = GetEnemy();
    EntityObj* path = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    if (path == nullptr || path->GetMotion() == nullptr) return 0.0f;
    KaMatrix m;
    path->GetMotionNodeMatrix(&m, path->GetMotion(), path->GetMotionFrame(), 0);
    const Vec3 y = Row(m, 1);
    const Vec3 z = Row(m, 2);
    const Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 p = Minus(y, Scale(z, Dot(y, z)));
    Vec3 q = Minus(up, Scale(z, Dot(up, z)));
    if (!Normalise(&p) || !Normalise(&q)) return 0.0f;
    return SignedAngle(q, p, z);
}

void EnemyForm_E02::UpdateSteerBlend(float turn) {
    using namespace e02_main;
    const int32_t state = GetState();
    const bool riding = state == EFS_MOVING;
    if (!riding && !(state == EFS_ATTACKING && m_AttackReady != 0)) return;
    // Read before slot 0 changes motion and given to slot 1 below, so the lean motion is set to
    // the frame the base motion was at.
    const float frame = GetBaseSlot(0).frame;
    SetSlotMotion(0, GetActionMotion(state, -1.0f, -1, -1));
    SetSlotSpeed(0, 1.0f);
    SetSlotLoop(0, 1);
    // Not clamped: a turn beyond the full angle gives the lean more than its whole weight.
    const float lean = std::fabs(turn / (riding ? kRideTurnFull : kStanceTurnFull));
    // The two weights add up to 1: riding with a turn of 0.3927 gives 0.5 and 0.5, and a turn of
    // 1.0 gives about -0.27 and 1.27.
    SetSlotWeight(0, 1.0f - lean);
    int32_t leanMotion = 0;
    if (riding)
        leanMotion = turn > 0.0f ? e02_motion::kRideLeanLeft : e02_motion::kRideLeanRight;
    else
        leanMotion = turn > 0.0f ? e02_motion::kStanceLeanLeft : e02_motion::kStanceLeanRight;
    SetSlotMotion(1, Motion(leanMotion));
    SetSlotWeight(1, lean);
    SetSlotSpeed(1, 1.0f);
    SetSlotLoop(1, 1);
    SetSlotFrame(1, frame);
}

void EnemyForm_E02::UpdateSlope() {
    using namespace e02_main;
    const float speed = Speed(GetEnemy());
    KaMatrix tilt;
    KaMatrixIdentity(&tilt);
    if (speed > m_SlopeStartSpeed) {
        float t = (speed - m_SlopeStartSpeed) * m_SlopeMax / kSlopeSpeedDivisor;
        // std::clamp needs the lower bound first, so a negative m_SlopeMax takes the swapped
        // order. With a maximum of 0.5, a speed 9 above the start gives 0.25.
        t = m_SlopeMax > 0.0f ? std::clamp(t, 0.0f, m_SlopeMax) : std::clamp(t, m_SlopeMax, 0.0f);
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        KaMatrixRotateZXYAng(&tilt, &identity, static_cast<int32_t>(SafeUnits(t * KA_RAD_TO_ANGLE)), 0, 0);
        // Raises the pelvis by 0.4 * (1 - cos t): nothing when upright, about 0.012 at t = 0.25.
        const KaVector lift{0.0f, kSlopeLift - kSlopeLift * std::cos(t), 0.0f, 1.0f};
        KaMatrixTranslateSelf(&tilt, &lift);
    }
    SetNodeMatrix(GetBodyPartNode(kE02PartPelvis), &tilt, 0);
}

void EnemyForm_E02::UpdateHeadAim() {
    using namespace e02_main;
    const int32_t state = GetState();
    if (state != EFS_ATTACK_IN && state != EFS_ATTACKING && state != EFS_ATTACK_OUT) return;
    const float dt = FrameTimer_GetDeltaGS();
    float turn = 0.0f;
    if (m_AimEnabled != 0) {
        // The aim matrix of the last call is withdrawn and the nodes updated before the head is
        // read, so that the new angle is not measured from a head already turned.
        SetNodeMatrix(kE02HeadAimNode, nullptr, -1);
        UpdateNodeMatrices();
        AimTarget* target = GetAimTarget();
        const Enemy* enemy = GetEnemy();
        if (target != nullptr && enemy != nullptr) {
            float at[3] = {0.0f, 0.0f, 0.0f};
            target->GetPosition(at);
            KaMatrix head, world, n;
            GetNodeMatrix(&head, kE02HeadNode, 1);
            enemy->GetWorldMatrix(&world);
            KaMatrixMultiplyAffine(&n, &head, &world);
            const Vec3 ny = Row(n, 1);
            const Vec3 nz = Row(n, 2);
            Vec3 d{at[0] - n.m[12], at[1] - n.m[13], at[2] - n.m[14]};
            // Taking off the part along the head's y axis leaves a pure turn about it. A target
            // straight above or below fails to normalise, and m_AimAngle keeps its value.
            d = Minus(d, Scale(ny, Dot(d, ny)));
            if (Normalise(&d)) m_AimAngle = SignedAngle(nz, d, ny);
        }
        m_AimRampIn -= dt;
        // m_AimRampIn counts down, so the factor grows toward 1: with half of kE02AimRampFrames
        // left it is 0.5.
        if (m_AimRampIn >= 0.0f) m_AimAngle *= 1.0f - m_AimRampIn / kE02AimRampFrames;
        turn = m_AimAngle;
    } else {
        m_AimRampOut -= dt;
        // Once the ramp-out is over the last turn stays.
        if (m_AimRampOut < 0.0f) return;
        turn = m_AimAngle * m_AimRampOut / kE02AimRampFrames;
    }
    KaMatrix identity, aim;
    KaMatrixIdentity(&identity);
    KaMatrixRotateY(&aim, &identity, turn);
    SetNodeMatrix(kE02HeadAimNode, &aim, 0);
    UpdateNodeMatrices();
}

void EnemyForm_E02::UpdateWheelSpin() {
    using namespace e02_main;
    const float speed = Speed(GetEnemy());
    // Distance over radius is the rolled angle in radians. The minus here and the subtraction
    // below cancel, so travel raises m_WheelAngle. A zero radius gives a non-finite step, which
    // SafeUnits turns into 0.
    const float step = FrameTimer_GetDeltaGS() * speed / 60.0f / m_WheelRadius * -KA_RAD_TO_ANGLE;
    // Adding the modulus before the second remainder keeps the angle in 0 to 65534: from 65000, a
    // step of -1000 makes 66000, which wraps to 465.
    const int64_t angle = ((m_WheelAngle - SafeUnits(step)) % kWheelModulus + kWheelModulus) % kWheelModulus;
    m_WheelAngle = static_cast<int32_t>(angle);
    KaMatrix identity, spin;
    KaMatrixIdentity(&identity);
    KaMatrixRotateXAng(&spin, &identity, m_WheelAngle);
    SetNodeMatrix(kE02WheelNode, &spin, 0);
}
