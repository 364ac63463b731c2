// EnemyForm_B2C: the troop cannon tank (type 56) on the model of bank 41. It drives its path with a
// rocking body, spinning wheels, track marks and ground smoke, turns its barbette to the camera,
// fires its twin cannon, shakes and blasts when hit, and, destroyed, burns for a while and bursts
// into eleven fragments while the enemy goes on as a B2R robot thrown out of the wreck. Scripts
// steer it with the B2C sub-state requests.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/troop/c_shake_module.h"
#include "platform/d3d9/d3dx_math.h"

class GroundEffectGenerator_B2C;

inline constexpr int32_t ENEMY_FORM_TYPE_B2C = 56;
inline constexpr int32_t kB2CModelBank = 41;
inline constexpr int32_t kB2CFragmentBank = 95;
inline constexpr int32_t kB2CFragmentCount = 11;

inline constexpr int32_t BODY_PART_THUDD_TANK_ROOT = 193;
inline constexpr int32_t BODY_PART_THUDD_TANK_BARBETTE_A = 194;
inline constexpr int32_t BODY_PART_THUDD_TANK_BARBETTE_B = 195;
inline constexpr int32_t BODY_PART_THUDD_TANK_MUZZLE = 196;
inline constexpr int32_t BODY_PART_THUDD_TANK_LEFT_TRACK_A = 197;
inline constexpr int32_t BODY_PART_THUDD_TANK_LEFT_TRACK_B = 198;
inline constexpr int32_t BODY_PART_THUDD_TANK_TIRE_LEFT_FRONT = 199;
inline constexpr int32_t BODY_PART_THUDD_TANK_TIRE_LEFT_BEHIND = 200;
inline constexpr int32_t BODY_PART_THUDD_TANK_TIRE_RIGHT_FRONT = 201;
inline constexpr int32_t BODY_PART_THUDD_TANK_TIRE_RIGHT_BEHIND = 202;
inline constexpr int32_t BODY_PART_THUDD_TANK_CHASSIS = 203;
inline constexpr int32_t BODY_PART_THUDD_TANK_CANNON_BARBETTE_DOWN = 204;
inline constexpr int32_t BODY_PART_THUDD_TANK_CANNON_BARREL = 205;
inline constexpr int32_t BODY_PART_THUDD_TANK_CANNON_BARBETTE_UP = 206;

// One piece of the wreck: model of bank 95, offset from the tank root, box half extents.
struct B2CFragment {
    int32_t model;
    float offset[3];
    float halfExtents[3];
};
const B2CFragment* B2CFragments();

class EnemyForm_B2C : public EnemyForm_Humanoid, public CShakeModule {
public:
    explicit EnemyForm_B2C(Enemy* enemy);
    ~EnemyForm_B2C() override;

    void Main() override;
    void Draw() override;

    void Attack(int32_t flag) override;
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_B2C; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    void OnBrokenIntoFragments() override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t kind) override;
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void OnDefeated() override;
    void CallProc(int32_t proc) override;

    void OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                         const ShotHitInfo& /*shot*/) override {}
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;

    // The per-frame movement effects, in the order Main runs them.
    void UpdateTracks();
    void UpdateCannonAim();
    void UpdateBulletLine();
    void UpdateBodyShake();
    void ApplyBodyShake(float factor);
    void UpdateInjuredShake();
    void EmitBulletEffect(float x, float y, float z);
    // The wheel angle after a move of `distance`: wraps at 65535; unchanged for a radius <= 0.
    static int32_t NextTrackSpin(int32_t spin, float distance, float wheelRadius);
    // The ground hit below (or else above) q, the world origin without one.
    static D3DXVECTOR3 FindGroundBelow(const D3DXVECTOR3& q);

    void PlayHurtBlast(int32_t mode, const Contact& contact);
    void BreakApart();
    // Distance from the camera node to the enemy.
    float GetCameraDistance() const;
    // The fire SE's volume for a camera distance: 0 beyond far.
    float FireSeVolume(float distance) const;

    // State the tests and the effects read.
    bool IsCannonAiming() const { return m_CannonAiming != 0; }
    bool IsCannonLocked() const { return m_CannonLocked != 0; }
    float GetMuzzleMarkTime() const { return m_MuzzleMarkTime; }
    int32_t GetCannonStartAngle() const { return m_CannonStartAngle; }
    float GetCannonRotateTime() const { return m_CannonRotateTime; }
    float GetCannonRotateElapsed() const { return m_CannonRotateElapsed; }
    int32_t GetTrackSpin() const { return m_TrackSpin; }
    void SetTrackSpin(int32_t spin) { m_TrackSpin = spin; }
    bool AreTracksOn() const { return m_TracksOn != 0; }
    bool IsLeftTrackOn() const { return m_LeftTrackOn != 0; }
    bool IsRightTrackOn() const { return m_RightTrackOn != 0; }
    int32_t GetBulletLineCount() const { return m_LineCount; }
    int32_t GetLastShotKind() const { return m_LastShotKind; }
    bool IsInjuredShakeStarted() const { return m_InjuredShakeStarted != 0; }
    float GetInjuredShakeWindow() const { return m_InjuredShakeWindow; }
    bool IsBlastDone(int32_t percent) const { return (percent == 30 ? m_Blast30Done : m_Blast60Done) != 0; }
    float GetDeadTimer() const { return m_DeadTimer; }
    float GetBodyShakeFactor() const { return m_BodyShakeFactor; }
    float GetBodyShakeElapsed() const { return m_BodyShakeElapsed; }
    float GetBodyShakeCoolDownElapsed() const { return m_BodyShakeCoolDownElapsed; }
    GroundEffectGenerator_B2C* GetGroundSmoke() const { return m_GroundSmoke; }

protected:
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    KaMotion* GetActionMotion(int32_t /*action*/, float /*speed*/, int32_t /*kind*/,
                              int32_t /*variant*/) override {
        return nullptr;
    }
    void SpawnHitEffect(int32_t type, const Contact& contact) override;
    virtual void CreateGroundSmoke();

private:
    void StopGroundSmoke();
    void DisableCannonFeignFlash();
    void PlayMuzzleFlash();
    void PlayFireSe();
    void PlayRealTimeEffect(int32_t index, const KaMatrix& at, bool removeWhenFinished, float life);
    void SetBarbetteYaw(int32_t units);
    void SetSubState(int32_t substate);
    void RunDeathBurst();

    float m_CannonRotateTime;
    float m_CannonRotateElapsed = 0.0f;
    int32_t m_CannonAiming = 0;
    int32_t m_CannonStartAngle = 0;
    int32_t m_TrackSpin = 0;
    float m_DeadTimer = 0.0f;
    float m_DeadTime;
    float m_WheelRadius;
    float m_BodyShakeFactor = 1.0f;
    float m_BodyShakeTime;
    float m_BodyShakeElapsed = 0.0f;
    float m_BodyShakeAngle;
    float m_BodyShakeCoolDownTime;
    float m_BodyShakeCoolDownElapsed;
    int32_t m_TracksOn = 0;
    int32_t m_LeftTrackOn = 0;
    int32_t m_RightTrackOn = 0;
    int32_t m_LineCount = 0;
    int32_t m_LineTotal = 0;
    float m_LineTimer = 0.0f;
    float m_LineInterval = 0.0f;
    float m_LineParams[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_InjuredShakeStarted = 0;
    float m_InjuredShakeCoolDown;
    float m_InjuredShakeWindow = 0.0f;
    int32_t m_Blast30Done = 0;
    int32_t m_Blast60Done = 0;
    float m_CameraNear;
    float m_CameraMiddle;
    float m_CameraFar;
    int32_t m_LastShotKind = 2;
    GroundEffectGenerator_B2C* m_GroundSmoke = nullptr;
    float m_MuzzleMarkTime = 0.0f;
    float m_MuzzleMarkLimit = 180.0f;
    int32_t m_CannonLocked = 0;
};

EnemyForm* EnemyForm_B2C_Create(Enemy* owner);
void EnemyForm_B2C_Register();
