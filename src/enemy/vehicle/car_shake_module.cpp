/*
 * Turns a hit on a vehicle into a short rocking rotation. StartShake moves the contact into the
 * body's frame, picks the rocking axes from the struck side and stores amplitudes and a per-update
 * kick. Update then builds the frame's matrix from an exponential times a sine and shrinks the
 * amplitudes for the next frame. SetMaxAngles has to come before the first shake, since the maxima
 * start at zero and scale the amplitudes.
 */
#include "enemy/vehicle/car_shake_module.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/vehicle/vehicle_tuning.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

enum ShakeAxis { kShakeX = 0, kShakeY = 1, kShakeZ = 2 };

// |offset| x max / radius: the share of the bounding radius the hit lies off the centre. A radius
// that is not above 0 gives no amplitude rather than a division by it.
float ShakeOffCentreAmplitude(float offset, float maxAngle, float radius) {
    // Written as a negated comparison so that a NaN radius also ends here. Otherwise an offset of
    // 1 with maximum 0.1 and radius 2 gives 0.05.
    if (!(radius > 0.0f)) return 0.0f;
    return std::fabs(offset) * maxAngle / radius;
}

bool BeyondShakeThreshold(float v) {
    return v > kCarShakeSideThreshold || v < -kCarShakeSideThreshold;
}

}  // namespace

CarShakeModule::CarShakeModule() {
    KaMatrixIdentity(&m_ShakeMatrix);
}

void CarShakeModule::SetMaxAngles(float x, float y, float z) {
    m_ShakeMaxAngle[kShakeX] = x;
    m_ShakeMaxAngle[kShakeY] = y;
    m_ShakeMaxAngle[kShakeZ] = z;
}

CarHitInBody CarShake_HitInBodyFrame(const Contact& hit) {
    const RigidBody* body = hit.secondBody;
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    if (body != nullptr) world = body->GetWorldMatrix();
    D3DXMATRIX inverse;
    // A world matrix that cannot be inverted falls back to identity, which leaves point and normal
    // in world space.
    if (D3DXMatrixInverse(&inverse, nullptr, &world) == nullptr) D3DXMatrixIdentity(&inverse);
    CarHitInBody local{};
    // The point takes the translation into account, the normal only rotation and scale; scale is
    // why the normal is brought back to unit length below. A zero normal stays zero.
    D3DXVec3TransformCoord(&local.point, &hit.point, &inverse);
    D3DXVec3TransformNormal(&local.normal, &hit.normal, &inverse);
    D3DXVECTOR3& n = local.normal;
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f) n = D3DXVECTOR3(n.x / length, n.y / length, n.z / length);
    const CollisionShape* shape = body != nullptr ? body->GetShape() : nullptr;
    local.radius = shape != nullptr ? shape->GetBoundingRadius() : 0.0f;
    return local;
}

void CarShakeModule::StartShake(int32_t /*hitKind*/, const Contact& hit) {
    float time = GetCarTuningNumber("ENEMY_CAR_SHAKE_TIME");
    if (time <= 0.0f) time = 0.0f;
    m_ShakeTime = m_ShakeTimeLeft = time;
    m_ShakeDamp = GetCarTuningNumber("ENEMY_CAR_SHAKE_DAMP");
    if (time <= 0.0f) {
        // No shake this time: the kick would divide by the time.
        for (float& k : m_ShakeKick) k = 0.0f;
        return;
    }
    const CarHitInBody local = CarShake_HitInBodyFrame(hit);
    const D3DXVECTOR3& p = local.point;
    const D3DXVECTOR3& n = local.normal;
    const float r = local.radius;

    float* a = m_ShakeAmplitude;
    const float* max = m_ShakeMaxAngle;
    // For a unit normal at most one component can pass 0.8, since two would need 0.64 + 0.64 =
    // 1.28. A slanted hit that passes none keeps the amplitudes left by the last shake.
    if (n.y > kCarShakeSideThreshold) {
        // On the top: pitch by how far forward or back, roll by how far to the side.
        a[kShakeY] = 0.0f;
        a[kShakeZ] = ShakeOffCentreAmplitude(p.x, max[kShakeZ], r) * (p.x > 0.0f ? -1.0f : 1.0f);
        a[kShakeX] = ShakeOffCentreAmplitude(p.z, max[kShakeX], r) * (p.z < 0.0f ? -1.0f : 1.0f);
    } else if (n.y < -kCarShakeSideThreshold) {
        // From below: the previous amplitudes play again.
    } else if (BeyondShakeThreshold(n.z)) {
        a[kShakeY] = 0.0f;
        a[kShakeZ] = ShakeOffCentreAmplitude(p.x, max[kShakeZ], r) * (p.x > 0.0f ? -1.0f : 1.0f);
        // Front and rear hits pitch by a fixed half of the maximum; only the roll depends on where
        // the hit landed.
        a[kShakeX] = max[kShakeX] * 0.5f * (n.z < -kCarShakeSideThreshold ? -1.0f : 1.0f);
    } else if (BeyondShakeThreshold(n.x)) {
        a[kShakeX] = a[kShakeZ] = 0.0f;
        float yaw = ShakeOffCentreAmplitude(p.z, max[kShakeY], r) * (p.z > 0.0f ? -1.0f : 1.0f);
        // The same z offset turns the body the opposite way when struck from the other side: at
        // half the radius with maximum 0.2, yaw is -0.1 for +x and 0.1 for -x.
        if (n.x < -kCarShakeSideThreshold) yaw = -yaw;
        a[kShakeY] = yaw;
    }
    // Amplitude 0.1 with time 30 gives a kick of 0.01, subtracted once per Update whatever the
    // frame's delta.
    for (int32_t i = 0; i < 3; ++i) m_ShakeKick[i] = a[i] * 3.0f / m_ShakeTimeLeft;
}

void CarShakeModule::Update() {
    KaMatrixIdentity(&m_ShakeMatrix);
    if (!(m_ShakeTimeLeft > 0.0f)) return;
    // Elapsed time is taken before the countdown, so the first frame has t = 0 and a sine of 0:
    // the rocking starts from rest.
    const float t = m_ShakeTime - m_ShakeTimeLeft;
    const float k = std::exp(m_ShakeDamp * t) * std::sin(0.5f * t);
    const float angles[3] = {m_ShakeAmplitude[kShakeX] * k, m_ShakeAmplitude[kShakeY] * k,
                             m_ShakeAmplitude[kShakeZ] * k};
    m_ShakeTimeLeft -= FrameTimer_GetDeltaGS();
    if (m_ShakeTimeLeft > 0.0f) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        KaMatrixRotateZXYAng(&m_ShakeMatrix, &identity, KaMathRadToAng(angles[kShakeX]),
                             KaMathRadToAng(angles[kShakeY]), KaMathRadToAng(angles[kShakeZ]));
    }
    // With time 30 the linear kick runs while more than 18 is left. After that each update keeps
    // the share 1 - decay; the angles above are already computed, so changes show next frame.
    if (m_ShakeTimeLeft > (1.0f - kCarShakeKickShare) * m_ShakeTime) {
        for (int32_t i = 0; i < 3; ++i) m_ShakeAmplitude[i] -= m_ShakeKick[i];
    } else {
        const float decay = std::exp(m_ShakeDamp * t - 0.1f);
        for (float& amplitude : m_ShakeAmplitude) amplitude -= amplitude * decay;
    }
}
