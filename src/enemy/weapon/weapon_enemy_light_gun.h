// WeaponEnemyLightGun: the gun most shooting enemies carry, on one body part of its form's model.
// Feign fire: bursts of harmless tracers with a muzzle flash and a shot sound, pausing between
// bursts, missing the camera by an offset chosen per burst. A real attack: one sure-hit bullet in
// camera space that damages a player when it reaches the camera.
#pragma once

#include <cstdint>

#include "enemy/weapon/weapon.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"

class EnemyForm;

inline constexpr int32_t kMuzzleFlashEffect = 376;
inline constexpr int32_t kLightGunShotSound = 0x20008;
// cos(0.5233333): the gun faces the camera within about 29.98 degrees.
inline constexpr float kLightGunFacingCosine = 0.866158f;

class WeaponEnemyLightGun : public SceneObj, public Weapon {
public:
    enum BurstState : int32_t { kIdle = 0, kFiring = 1, kPausing = 2 };

    // Hangs itself on the body part (the offset first, then the part's offset); the binder owns it.
    WeaponEnemyLightGun(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);

    void Main() override;
    virtual void ChooseMissOffset();

    void Release() override { RemoveFromScene(); }
    // A first start fires at once; a restart continues an interrupted burst.
    void StartFeignAttack() override;
    void StopFeignAttack() override { m_BurstState = kIdle; }
    void Attack(int32_t kind) override;
    void SetTargetPlayer(int32_t player) override { m_TargetPlayer = player; }
    void SetAttackPower(float power) override { m_AttackPower = power; }
    void SetTargetPoint(float x, float y) override { m_TargetPoint = KaVector{x, y, 0.0f, 1.0f}; }
    void SpareHook(int32_t) override {}

    bool IsFacingTarget();
    bool HasShotThisFrame() const { return m_ShotFlag != 0; }

    // A 0.05 sphere swept from the origin along direction x reach; true with the point when it meets
    // a stage polygon. Without one there is no impact point.
    static bool SweepForImpact(const KaVector& origin, const KaVector& direction, float reach, KaVector* hit);
    // A spark of the common effect at the sweep's impact point for `life` real-time frames; nothing
    // when the sweep meets no stage polygon.
    static void SpawnImpactSpark(const KaVector& origin, const KaVector& direction, float reach, int32_t effect,
                                 float life);

    int32_t GetBurstState() const { return m_BurstState; }
    float GetShotTimer() const { return m_ShotTimer; }
    int32_t GetShotsLeft() const { return m_ShotsLeft; }
    float GetPauseTimer() const { return m_PauseTimer; }
    const KaVector& GetMissOffset() const { return m_MissOffset; }
    const KaVector& GetMuzzlePosition() const { return m_MuzzlePosition; }
    const KaVector& GetMuzzleDirection() const { return m_MuzzleDirection; }
    int32_t GetTargetPlayer() const { return m_TargetPlayer; }
    float GetAttackPower() const { return m_AttackPower; }
    const KaVector& GetTargetPoint() const { return m_TargetPoint; }

    // Written directly by the forms.
    float m_BurstInterval = 0.0f;
    int32_t m_FacingCheck = 1;
    int32_t m_BurstSoundFlag = 0;
    int32_t m_SoundPort = -1;

protected:
    // The gun waits: the form is in a state other than EFS_NONE, aims, and does not face its target.
    bool IsHeld();
    virtual void EmitFeignBullet();
    // The burst's tuning: shots per burst, frames between its shots, and the pause after it.
    virtual int32_t BurstLength();
    virtual float ShotCooldown();
    virtual float PauseAfterBurst() { return m_BurstInterval; }
    // The real shot without its sound.
    void FireRealShot();
    // Counts the pause down; once it has run out, a new burst of `shots` begins (true).
    bool EndPause(int32_t shots);
    EnemyForm* GetForm() const { return m_Form; }

    EnemyForm* m_Form;
    int32_t m_BodyPart;
    int32_t m_BurstState = kIdle;
    float m_ShotTimer = 0.0f;
    int32_t m_ShotsLeft;
    int32_t m_ShotFlag = 0;
    KaVector m_MuzzlePosition{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_MuzzleDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float m_PauseTimer = 0.0f;
    KaVector m_MissOffset{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_TargetPlayer = -1;
    float m_AttackPower = -1.0f;
    KaVector m_TargetPoint{-1000.0f, -1000.0f, 0.0f, 1.0f};
};

// The miss offset for a gun at camera-space depth `gunZ`: on the border of the square
// [-0.5, 0.5]^2 when the gun is in front of the camera, else beside (left, right) or above it.
KaVector ChooseLightGunMissOffset(float gunZ);
