// BulletLightGun: the visible light-gun bullet that the final boss's robot fires on the script's
// request. It flies straight from its start along its direction at the script's speed (EX_PARAM4,
// units per second) and lives 60 frames, or with a target as long as the flight to it takes.
#pragma once

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

inline constexpr int32_t kBulletLightGunEffect = 356;
inline constexpr float kBulletLightGunLife = 60.0f;

class BulletLightGun : public PlixEffect {
public:
    BulletLightGun(const KaVector& start, const KaVector& direction, const KaVector& target);
    BulletLightGun(const KaVector& start, const KaVector& direction);

    void Main() override;

    const KaVector& GetPosition() const { return m_Position; }
    const KaVector& GetDirection() const { return m_Direction; }
    const KaVector& GetVelocity() const { return m_Velocity; }
    const KaVector& GetTarget() const { return m_Target; }
    float GetLife() const { return m_Life; }

private:
    void Launch(bool hasTarget);

    KaVector m_Position;
    KaVector m_Direction;
    KaVector m_Velocity{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_Target{0.0f, 0.0f, 0.0f, 1.0f};
    float m_Life = kBulletLightGunLife;
};
