/*
 * Turns a hit on a body into a short tilt, played back as one matrix per call. StartShake works
 * out from the contact how far to tilt about each axis and sets the clock. Each Update then
 * rebuilds m_ShakeMatrix from those amplitudes, a sine and an exponential, and changes the
 * amplitudes for the next call. Angles stay in radians until Units converts them, and Update
 * leaves the matrix at identity once the time has run out.
 */
#include "enemy/troop/c_shake_module.h"

#include <cmath>

#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scenegfx/math/ka_matrix.h"

namespace c_shake_module {

// A unit vector can have only one component beyond 0.8, as 0.64 + 0.64 > 1, so at most one side of
// the body matches a hit.
constexpr float kSide = 0.8f;
constexpr float kKickEnd = 0.6f;
constexpr float kRadiansToUnits = 10430.378f;

int32_t Units(float radians) {
    return static_cast<int32_t>(radians * kRadiansToUnits);
}

}  // namespace c_shake_module

CShakeModule::CShakeModule() {
    KaMatrixIdentity(&m_ShakeMatrix);
}

void CShakeModule::SetMaxAngles(float x, float y, float z) {
    m_MaxAngles[0] = x;
    m_MaxAngles[1] = y;
    m_MaxAngles[2] = z;
}

void CShakeModule::StartShake(int32_t /*mode*/, const Contact& contact) {
    const float time = GetTuningNumber("ENEMY_B2C_INJURED_SHAKE_TIME");
    // No shake without a length: the kick below divides by it.
    if (!(time > 0.0f)) return;
    m_TimeLeft = m_TotalTime = time;
    m_Damping = GetTuningNumber("ENEMY_B2C_INJURED_SHAKE_DAMP");

    const RigidBody* body = contact.secondBody;
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    float radius = 0.0f;
    if (body != nullptr) {
        world = body->GetWorldMatrix();
        if (body->GetShape() != nullptr) radius = body->GetShape()->GetBoundingRadius();
    }
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &world);
    D3DXVECTOR3 h, d;
    // In the body's own space, h tells where the hit landed and d which side it struck.
    D3DXVec3TransformCoord(&h, &contact.point, &inverse);
    D3DXVec3TransformNormal(&d, &contact.normal, &inverse);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) d /= length;
    // A body without a bounding radius gives amplitude 0 rather than a division by zero.
    const float perRadius = radius > 0.0f ? 1.0f / radius : 0.0f;
    float* amp = m_Amplitude;
    const float* max = m_MaxAngles;
    const auto rollFromX = [&] {
        // The tilt grows with distance from the centre: x = 0.5 on radius 2 with a maximum of 0.1
        // gives 0.025, negated because x is positive.
        amp[2] = std::fabs(h.x) * max[2] * perRadius;
        if (h.x > 0.0f) amp[2] = -amp[2];
    };
    if (d.y > c_shake_module::kSide) {
        amp[1] = 0.0f;
        rollFromX();
        amp[0] = std::fabs(h.z) * max[0] * perRadius;
        if (h.z < 0.0f) amp[0] = -amp[0];
    } else if (d.y < -c_shake_module::kSide) {
    } else if (std::fabs(d.z) > c_shake_module::kSide) {
        amp[1] = 0.0f;
        rollFromX();
        amp[0] = max[0] * 0.5f;
        if (d.z < -c_shake_module::kSide) amp[0] = -amp[0];
    } else if (std::fabs(d.x) > c_shake_module::kSide) {
        amp[2] = 0.0f;
        amp[0] = 0.0f;
        amp[1] = std::fabs(h.z) * max[1] * perRadius;
        if (h.z > 0.0f) amp[1] = -amp[1];
        if (d.x < -c_shake_module::kSide) amp[1] = -amp[1];
    }
    for (int i = 0; i < 3; ++i) m_Kick[i] = amp[i] * 3.0f / m_TimeLeft;
}

void CShakeModule::Update() {
    KaMatrixIdentity(&m_ShakeMatrix);
    if (m_TimeLeft <= 0.0f) return;
    // Taken before the countdown, so the first call has e = 0, a sine of 0 and no tilt.
    const float e = m_TotalTime - m_TimeLeft;
    const float speed = GetTuningNumber("ENEMY_B2C_INJURED_SHAKE_SPEED");
    const float f = static_cast<float>(std::exp(static_cast<double>(e * m_Damping)) *
                                       std::sin(static_cast<double>(speed * e)));
    m_TimeLeft -= 1.0f;
    if (m_TimeLeft > 0.0f) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        KaMatrixRotateZXYAng(&m_ShakeMatrix, &identity, c_shake_module::Units(m_Amplitude[0] * f),
                             c_shake_module::Units(m_Amplitude[1] * f),
                             c_shake_module::Units(m_Amplitude[2] * f));
    }
    // Early on each call subtracts the kick: with time 30 and amplitude 0.1 it is 0.01, taken 11
    // times, which carries the amplitude just past zero. Later calls remove a fraction of what is
    // left.
    if (m_TimeLeft > c_shake_module::kKickEnd * m_TotalTime) {
        for (int i = 0; i < 3; ++i) m_Amplitude[i] -= m_Kick[i];
    } else {
        const float decay = static_cast<float>(std::exp(static_cast<double>(e * m_Damping - 0.1f)));
        for (int i = 0; i < 3; ++i) m_Amplitude[i] -= m_Amplitude[i] * decay;
    }
}
