// The tracer bullets of feign fire: a stretched effect placed at the muzzle and turned along the
// firing direction. It never moves (the effect data animates the streak), never hurts anybody,
// plays in real time and leaves after 30 frames. The velocity only gives the direction.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

inline constexpr int32_t kTracerEffect = 370;
inline constexpr int32_t kTracerE08Effect = 131;
inline constexpr int32_t kTracerFarEffect = 120;

// The Lua keys of a tracer family: length, thickness and velocity.
struct TracerKeys {
    const char* length;
    const char* thickness;
    const char* velocity;
};
inline constexpr TracerKeys kLightGunTracerKeys{"WEAPON_LIGHT_GUN_BULLET_LENGTH", "WEAPON_LIGHT_GUN_BULLET_THICKNESS",
                                                "WEAPON_LIGHT_GUN_BULLET_VELOCITY"};
inline constexpr TracerKeys kE08TracerKeys{"WEAPON_LIGHT_GUN_BULLET_LENGTH_E08",
                                           "WEAPON_LIGHT_GUN_BULLET_THICKNESS_E08",
                                           "WEAPON_LIGHT_GUN_BULLET_VELOCITY_E08"};
inline constexpr TracerKeys kEvilValorinTracerKeys{"EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_LENGTH",
                                                   "EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_THICKNESS",
                                                   "EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_VELOCITY"};
inline constexpr TracerKeys kB2CTracerKeys{"ENEMY_B2C_FEIGN_ATTACK_BULLET_LENGTH",
                                           "ENEMY_B2C_FEIGN_ATTACK_BULLET_THICKNESS",
                                           "WEAPON_LIGHT_GUN_BULLET_VELOCITY"};

class LightGunTracer : public PlixEffect {
public:
    void Main() override;

    const KaVector& GetPosition() const { return m_Position; }
    const KaVector& GetDirection() const { return m_Direction; }
    const KaVector& GetVelocity() const { return m_Velocity; }
    float GetLife() const { return m_Life; }

protected:
    // Scale (thickness, thickness, length); a length below 0.01 reads the family's length key.
    LightGunTracer(const PlixEffectData* data, const TracerKeys& keys, const KaVector& position, float length);
    // Velocity along `toward` at the family's speed, the direction along the velocity; then the
    // effect starts in real time at `rate`, removing itself when finished.
    void Launch(const KaVector& toward, float rate);
    float Speed() const;

    KaVector m_Position;
    KaVector m_Direction{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_Velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_Life = 30.0f;

private:
    TracerKeys m_Keys;
};

// Along the muzzle direction. The third argument is accepted and ignored.
class BulletLightGunForward : public LightGunTracer {
public:
    BulletLightGunForward(const KaVector& position, const KaVector& direction, const KaVector& unused,
                          const PlixEffectData* data, float length, float rate);

protected:
    BulletLightGunForward(const PlixEffectData* data, const TracerKeys& keys, const KaVector& position,
                          const KaVector& direction, float length, float rate);
};

// Common effect 370 with the B2C keys at ENEMY_B2C_FEIGN_ATTACK_BULLET_SPEED.
class BulletLightGunForwardB2C : public BulletLightGunForward {
public:
    BulletLightGunForwardB2C(const KaVector& position, const KaVector& direction);
};

// Common effect 131 with the E08 keys at rate 1.
class BulletLightGunForwardE08 : public BulletLightGunForward {
public:
    BulletLightGunForwardE08(const KaVector& position, const KaVector& direction);
};

class BulletLightGunForwardEvilValorin : public BulletLightGunForward {
public:
    BulletLightGunForwardEvilValorin(const KaVector& position, const KaVector& direction,
                                     const PlixEffectData* data);
};

// Towards a target point; the given direction is replaced by the one to the target.
class BulletLightGunTarget : public LightGunTracer {
public:
    BulletLightGunTarget(const KaVector& position, const KaVector& direction, const KaVector& target);
    const KaVector& GetTargetPoint() const { return m_TargetPoint; }

protected:
    BulletLightGunTarget(const PlixEffectData* data, const TracerKeys& keys, float rate, const KaVector& position,
                         const KaVector& target);

private:
    KaVector m_TargetPoint;
};

class BulletLightGunTargetE08 : public BulletLightGunTarget {
public:
    BulletLightGunTargetE08(const KaVector& position, const KaVector& direction, const KaVector& target);
};

class BulletLightGunTargetEvilValorin : public BulletLightGunTarget {
public:
    BulletLightGunTargetEvilValorin(const KaVector& position, const KaVector& direction, const KaVector& target);
};

// Streaks past the camera: it points at the camera-space aim offset (a spot in the camera's own
// plane) led by the carried velocity, and starts one frame along that velocity.
class BulletLightGunToCamera : public LightGunTracer {
public:
    BulletLightGunToCamera(const KaVector& position, const KaVector& direction, const KaVector& carriedVelocity,
                           const KaVector& aimOffset);
    const KaVector& GetAimOffset() const { return m_AimOffset; }

protected:
    BulletLightGunToCamera(const PlixEffectData* data, const TracerKeys& keys, float rate, const KaVector& position,
                           const KaVector& carriedVelocity, const KaVector& aimOffset);

private:
    KaVector m_AimOffset;
};

// Common effect 120 when far, else 131; the E08 keys at WEAPON_LIGHT_GUN_BULLET_EFFECT_SPEED_E08.
class BulletLightGunToCameraE08 : public BulletLightGunToCamera {
public:
    BulletLightGunToCameraE08(const KaVector& position, const KaVector& direction, const KaVector& carriedVelocity,
                              const KaVector& aimOffset, bool far);
};

class BulletLightGunToCameraEvilZephyrkin : public BulletLightGunToCamera {
public:
    BulletLightGunToCameraEvilZephyrkin(const KaVector& position, const KaVector& direction,
                                        const KaVector& carriedVelocity, const KaVector& aimOffset);
};
