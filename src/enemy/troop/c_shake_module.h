// CShakeModule: the damped injured shake of the B2C tank's body. A hit starts it with amplitudes
// chosen by where and from which side the hit body was struck; each frame gives one rotation of
// sin(speed x t) under an exponential envelope, identity once the shake has run out.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

struct Contact;

class CShakeModule {
public:
    CShakeModule();

    // Radians.
    void SetMaxAngles(float x, float y, float z);
    // The mode is not used; the contact's second body is the hit body. A shake time of 0 or less
    // starts nothing, and a hit body without a bounding radius shakes with amplitude 0.
    void StartShake(int32_t mode, const Contact& contact);
    // One frame.
    void Update();

    const KaMatrix& GetShakeMatrix() const { return m_ShakeMatrix; }
    float GetShakeTimeLeft() const { return m_TimeLeft; }
    float GetShakeTotalTime() const { return m_TotalTime; }
    const float* GetShakeAmplitude() const { return m_Amplitude; }
    const float* GetShakeKick() const { return m_Kick; }
    const float* GetShakeMaxAngles() const { return m_MaxAngles; }

private:
    float m_TimeLeft = 0.0f;
    float m_TotalTime = 0.0f;
    float m_Damping = 0.0f;
    float m_Amplitude[3] = {0.0f, 0.0f, 0.0f};
    float m_Kick[3] = {0.0f, 0.0f, 0.0f};
    float m_MaxAngles[3] = {0.0f, 0.0f, 0.0f};
    KaMatrix m_ShakeMatrix;
};
