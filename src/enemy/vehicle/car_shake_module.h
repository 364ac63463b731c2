// CarShakeModule: the short, damped rocking of a vehicle body when it is hit. The owner starts a
// shake from its shot handler, updates it once per frame and puts the resulting rotation on its
// body node. The axes and signs follow where and from which side the shot struck the body.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"
#include "scenegfx/math/ka_math_types.h"

struct Contact;

// A normal component beyond this (strictly) picks the hit side.
inline constexpr float kCarShakeSideThreshold = 0.8f;
// Share of the shake (from its start) in which the amplitude is kicked down linearly.
inline constexpr float kCarShakeKickShare = 0.4f;

struct Contact;

// A hit in the hit body's own frame: the point, the unit normal, and the body shape's bounding
// radius (0 without a body or shape).
struct CarHitInBody {
    D3DXVECTOR3 point;
    D3DXVECTOR3 normal;
    float radius;
};
CarHitInBody CarShake_HitInBodyFrame(const Contact& hit);

class CarShakeModule {
public:
    CarShakeModule();

    // Per-type maximum angles in radians.
    void SetMaxAngles(float x, float y, float z);
    // Starts a shake for the hit body of the contact (the second body of a ray hit). The hit kind
    // is not used. A shake time of 0 or less starts nothing.
    void StartShake(int32_t hitKind, const Contact& hit);
    // One frame: the matrix of this frame, identity while idle and in the shake's last frame.
    void Update();

    const KaMatrix& GetShakeMatrix() const { return m_ShakeMatrix; }
    float GetShakeTimeLeft() const { return m_ShakeTimeLeft; }
    float GetShakeTime() const { return m_ShakeTime; }
    const float* GetShakeAmplitude() const { return m_ShakeAmplitude; }
    const float* GetShakeKick() const { return m_ShakeKick; }
    const float* GetShakeMaxAngle() const { return m_ShakeMaxAngle; }

private:
    float m_ShakeTimeLeft = 0.0f;
    float m_ShakeTime = 0.0f;
    float m_ShakeDamp = 0.0f;
    float m_ShakeAmplitude[3] = {0.0f, 0.0f, 0.0f};
    float m_ShakeKick[3] = {0.0f, 0.0f, 0.0f};
    float m_ShakeMaxAngle[3] = {0.0f, 0.0f, 0.0f};
    KaMatrix m_ShakeMatrix;
};
