// Bullet: the straight enemy projectile. An effect that flies from a start point towards a target
// at constant velocity for a number of frames and may leave an impact effect (and sound) at the
// target when it ends. It deals no damage.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

class Bullet : public PlixEffect {
public:
    // Starts at once and leaves the scene when its effect has finished. Without setters it flies
    // 120 frames at 2 units per frame towards the target.
    Bullet(const PlixEffectData* data, const KaVector& start, const KaVector& target);

    void Main() override { Update(); }
    void Update();

    // With an effect the life becomes the frames to reach the target at the current velocity.
    void SetImpactEffect(const PlixEffectData* data);
    // With an impact effect the velocity covers the path in exactly that many frames.
    void SetFlightFrames(float frames);
    // With an impact effect the life becomes the frames to reach the target at that speed.
    void SetSpeed(float speed);
    // -1 for none; played only together with the impact effect.
    void SetImpactSound(int32_t sound) { m_ImpactSound = sound; }

    const KaVector& GetPosition() const { return m_Position; }
    const KaVector& GetDirection() const { return m_Direction; }
    const KaVector& GetVelocityPerFrame() const { return m_VelocityPerFrame; }
    float GetLife() const { return m_Life; }
    int32_t GetImpactSound() const { return m_ImpactSound; }

private:
    float PathLength() const;
    void End();

    KaVector m_Start;
    KaVector m_Target;
    KaVector m_Position;
    KaVector m_Direction;
    KaVector m_VelocityPerFrame;
    float m_Life = 120.0f;
    const PlixEffectData* m_ImpactEffect = nullptr;
    int32_t m_ImpactSound = -1;
};

// Identity with the rotation that turns +z onto `direction` and the translation set to `point`.
void MakeOrientedMatrix(KaMatrix* out, const KaVector& point, const KaVector& direction);
