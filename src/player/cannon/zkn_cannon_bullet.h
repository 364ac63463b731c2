// ZKNCannonBullet: the shell of the partner cannons. On screen an effect that accelerates through
// the UI camera's space from the muzzle to its target; in the world a probe along the game
// camera's aim ray that grows with the flight, whose three casts each damage the first object
// they find. A hit or the end of the flight leaves an impact effect in the world and ends it.
#pragma once

#include <cstdint>

#include "physics/chara/attack_request.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

inline constexpr uint32_t kCannonShellLaunchSE = 0x4000B;
inline constexpr int32_t kCannonShellImpactEffect = 394;
inline constexpr int32_t kCannonShellImpactLayer = 11;
// An impact this far along the aim or farther is drawn at twice the size.
inline constexpr float kCannonShellImpactScaleDistance = 80.0f;

class ZKNCannonBullet final : public PlixEffect {
public:
    // A negative flight time takes "TRIPLESHOT_BULLET_FRAME".
    ZKNCannonBullet(const PlixEffectData* data, const KaVector& start, const KaVector& target,
                    const KaVector& aimPoint, float aimDistance, float damage, float flightTime);

    void Main() override;
    // The casts of one frame along the request's ray.
    void ReqAttack(const AttackRequest& request);

    const KaVector& GetPosition() const { return m_Position; }
    float GetFlightTime() const { return m_FlightTime; }
    float GetElapsed() const { return m_Elapsed; }
    float GetProgress() const { return m_Progress; }
    float GetDistance() const { return m_Distance; }
    float GetInitialSpeed() const { return m_InitialSpeed; }
    float GetAcceleration() const { return m_Acceleration; }
    float GetDamage() const { return m_Damage; }
    bool HasHit() const { return m_Hit != 0; }
    bool HasEnded() const { return m_Ended != 0; }
    // The impact effects left so far (one at most) and where and how large the last one is.
    int32_t GetImpactCount() const { return m_ImpactCount; }
    const KaVector& GetImpactPoint() const { return m_ImpactPoint; }
    float GetImpactScale() const { return m_ImpactScale; }
    // The probe's length and cone radius at the current progress; false without the game
    // camera's camera or screen.
    bool GetProbe(float* range, float* radius) const;

private:
    void SpawnImpact();
    void End();

    KaVector m_Start;
    KaVector m_Target;
    KaVector m_AimPoint;
    KaVector m_Direction{0.0f, 0.0f, -1.0f, 0.0f};
    float m_AimDistance;
    KaVector m_Position;
    float m_FlightTime;
    float m_Elapsed = 0.0f;
    float m_Damage;
    int32_t m_Hit = 0;
    float m_Distance = 0.0f;
    float m_InitialSpeed = 0.0f;
    float m_Acceleration = 0.0f;
    KaVector m_WorldAimDir{0.0f, 0.0f, -1.0f, 0.0f};
    KaVector m_RayOrigin{0.0f, 0.0f, 0.0f, 1.0f};
    float m_Progress = 0.0f;
    KaVector m_ViewAimDir{0.0f, 0.0f, -1.0f, 0.0f};
    int32_t m_Ended = 0;
    int32_t m_ImpactCount = 0;
    KaVector m_ImpactPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_ImpactScale = 0.0f;
};
