// The sure-hit bullets of the real enemy attacks. Each lives in camera space under the camera
// node, flies straight from the muzzle towards an aim point in front of the camera and, once it is
// within 3 units of the camera's depth, damages the player on whose half of the screen it arrives,
// plays the impact sound and stops. The variants differ in effect, flight-time key, damage source,
// angle decomposition and whether a dead shooter still hurts.
#pragma once

#include <cstdint>

#include "enemy/weapon/scene_obj_watch.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

class Enemy;
class EnemyForm;
class SceneNode;
struct RotationMatrix;

using EulerDecomposition = void (*)(const RotationMatrix&, float[3]);

inline constexpr int32_t kEnsureHitBulletEffect = 371;
inline constexpr int32_t kEnsureHitBulletE08Effect = 375;
inline constexpr int32_t kEnsureHitBulletBossEffect = 356;
inline constexpr int32_t kEnsureHitImpactSound = 0x20009;
inline constexpr float kEnsureHitDepth = 3.0f;
inline constexpr int32_t kDamageSourceBullet = 1;
inline constexpr int32_t kDamageSourceCrackHeavy = 5;
inline constexpr int32_t kDamageSourceTank = 10;
inline constexpr int32_t kB2CTypeId = 56;

class BulletEnsureHit : public PlixEffect {
public:
    // Common effect 371, flight time WEAPON_LIGHT_GUN_BULLET_TIME; player 0, 1 or 2 (both).
    BulletEnsureHit(const KaVector& start, const KaVector& target, int32_t player, int32_t damage,
                    int32_t shooterType);

    void Main() override;

    const KaVector& GetPosition() const { return m_Position; }
    const KaVector& GetDirection() const { return m_Direction; }
    // Units per second.
    const KaVector& GetVelocity() const { return m_Velocity; }
    float GetLife() const { return m_Life; }
    bool HasHit() const { return m_Hit; }
    int32_t GetDamage() const { return m_Damage; }
    int32_t GetPlayer() const { return m_Player; }
    const KaVector& GetTarget() const { return m_Target; }

protected:
    // Flight time in seconds from the Lua global `flightTimeKey`.
    BulletEnsureHit(const PlixEffectData* data, const char* flightTimeKey, const KaVector& start,
                    const KaVector& target, int32_t player, int32_t damage, int32_t shooterType);

    // Whether the arrival still hurts (the shooter may be gone by then).
    virtual bool CanDamage() { return true; }
    virtual int32_t GetShooterType() { return m_Shooter; }
    virtual int32_t GetDamageSource() { return m_Shooter == kB2CTypeId ? kDamageSourceTank : kDamageSourceBullet; }
    // Whether the depth test runs at all (the cannon's harmless shell flies through).
    virtual bool TestsArrival() { return true; }

    // The decomposition of the facing rotation into node angles.
    EulerDecomposition m_ToEuler;

private:
    void FaceDirection();
    void Arrive();

    KaVector m_Position;
    KaVector m_Direction;
    KaVector m_Velocity;
    float m_Life = 60.0f;
    KaVector m_Target;
    int32_t m_Player;
    bool m_Hit = false;
    int32_t m_Damage;
    int32_t m_Shooter;
};

// Fired by the E01 gun: the form is held weakly (its entity's destroy signal), and the arrival
// hurts only while the form, its enemy record and that enemy's hit points remain.
class BulletEnsureHitE01 : public BulletEnsureHit {
public:
    BulletEnsureHitE01(const KaVector& start, const KaVector& target, int32_t player, int32_t damage,
                       EnemyForm* shooter);

protected:
    bool CanDamage() override;
    int32_t GetShooterType() override;
    int32_t GetDamageSource() override { return kDamageSourceBullet; }

private:
    SceneObjWatch<EnemyForm> m_Form;
};

// Fired by the E08 guns: the enemy record is held weakly and must still have hit points.
class BulletEnsureHitE08 : public BulletEnsureHit {
public:
    BulletEnsureHitE08(const PlixEffectData* data, const KaVector& start, const KaVector& target, int32_t player,
                       int32_t damage, int32_t shooterType, Enemy* shooter);

protected:
    bool CanDamage() override;
    int32_t GetDamageSource() override { return kDamageSourceBullet; }

private:
    SceneObjWatch<Enemy> m_Enemy;
};

class BulletEnsureHitEvilZephyrkin : public BulletEnsureHit {
public:
    BulletEnsureHitEvilZephyrkin(const PlixEffectData* data, const KaVector& start, const KaVector& target,
                                 int32_t player, int32_t damage, int32_t shooterType);

protected:
    int32_t GetDamageSource() override { return kDamageSourceTank; }
};

class BulletEnsureHitTyrantor : public BulletEnsureHit {
public:
    BulletEnsureHitTyrantor(const PlixEffectData* data, const KaVector& start, const KaVector& target,
                            int32_t player, int32_t damage, int32_t shooterType);

protected:
    int32_t GetDamageSource() override { return kDamageSourceBullet; }
};

// The cannon's shell: a damage of 0 flies on without sound until its life ends; the damage source
// is always a bullet.
class CannonBullet : public BulletEnsureHit {
public:
    CannonBullet(const KaVector& start, const KaVector& target, int32_t player, int32_t damage, int32_t shooterType);

protected:
    bool TestsArrival() override { return GetDamage() > 0; }
    int32_t GetDamageSource() override { return kDamageSourceBullet; }
};

// Turns the node so that `axis` points along `direction`, the angles from `toEuler`; a zero
// direction leaves the node's rotation as it is.
void FaceNodeAlong(SceneNode* node, const float axis[3], const KaVector& direction, EulerDecomposition toEuler);
