// EnemyForm_E02: the motorbike rider (type 2, model and motions of bank 17) on the humanoid base.
// It rides its path as a bike, transforms into a standing robot with a knife, leans into the
// banking of its path, spins its wheel by the distance travelled, tilts forward when it runs fast
// in a jump pose and charges the camera along a curve (e02_attack_path.*). This unit holds the
// form's data, construction and teardown, the ground effects, eye trails and engine sound, the
// hit bodies of its body-part table, the motion table and the body-part queries; the behaviour is
// in e02_behaviour.cpp, the per-frame pose steps in e02_main.cpp, hits and death in e02_hits.cpp.
#pragma once

#include <cstdint>
#include <map>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "sound/sound_ids.h"

class PlixEffect;
class RigidBody;
class btTypedConstraint;

inline constexpr int32_t ENEMY_FORM_TYPE_E02 = 2;
inline constexpr int32_t kE02Bank = 17;
inline constexpr int32_t kE02JointSlots = 10;
// Body parts the form code names.
inline constexpr int32_t kE02PartPelvis = 0;
inline constexpr int32_t kE02PartSpine = 1;
inline constexpr int32_t kE02PartHead = 2;
inline constexpr int32_t kE02PartLeftEye = 3;
inline constexpr int32_t kE02PartRightEye = 4;
inline constexpr int32_t kE02PartKnifeArm = 16;
inline constexpr int32_t kE02PartWheel = 23;
// Model nodes of the procedural pose.
inline constexpr int32_t kE02RootNode = 0;
inline constexpr int32_t kE02HeadAimNode = 2;
inline constexpr int32_t kE02AnchorNode = 3;
inline constexpr int32_t kE02HeadNode = 10;
inline constexpr int32_t kE02WheelNode = 19;
// Common effects.
inline constexpr int32_t kE02EyeTrailEffect = 296;
inline constexpr int32_t kE02SwordEffect = 372;
inline constexpr int32_t kE02SwordEffect2 = 373;
// Cues.
inline constexpr int32_t SND_SE_ENVIRONMENT_V_BURBLE_E02_01 = SoundId(6, 30);
inline constexpr int32_t SND_SE_ENVIRONMENT_V_BURBLE_E02_02 = SoundId(6, 31);
inline constexpr int32_t SND_SE_ENVIRONMENT_V_BURBLE_E02_03 = SoundId(6, 32);
inline constexpr int32_t SND_SE_ENVIRONMENT_TOUCHDOWN_E02 = SoundId(6, 28);
// Frames of the aim ramps and the fade after the ragdoll starts.
inline constexpr float kE02AimRampFrames = 15.0f;
inline constexpr float kE02FadeFrames = 120.0f;

// Motions of bank 17 the form plays by number.
namespace e02_motion {
inline constexpr int32_t kDeathRun = 1;
inline constexpr int32_t kJumpSwing = 2;
inline constexpr int32_t kStanceLeanLeft = 5;
inline constexpr int32_t kStanceLeanRight = 6;
inline constexpr int32_t kTurnIn = 13;
inline constexpr int32_t kStance = 14;
inline constexpr int32_t kTurnOut = 15;
inline constexpr int32_t kRide = 17;
inline constexpr int32_t kRideSwing = 18;
inline constexpr int32_t kRideLeanLeft = 19;
inline constexpr int32_t kRideLeanRight = 22;
inline constexpr int32_t kStanceHurtBehind = 25;
inline constexpr int32_t kRideHurtTopLeft = 26;
inline constexpr int32_t kRideHurtTopRight = 27;
inline constexpr int32_t kTransformInJump = 28;
inline constexpr int32_t kTransformIn = 30;
inline constexpr int32_t kTransformOut = 32;
inline constexpr int32_t kRideHurt2TopLeft = 35;
inline constexpr int32_t kRideHurt2TopRight = 36;
inline constexpr int32_t kTouchdown = 37;
inline constexpr int32_t kRearTurnInLeft = 38;
inline constexpr int32_t kRearTurnInRight = 39;
inline constexpr int32_t kJumpRearSwing = 40;
inline constexpr int32_t kRearSwingLeft = 41;
inline constexpr int32_t kRearSwingRight = 42;
inline constexpr int32_t kRearStanceLeft = 43;
inline constexpr int32_t kRearStanceRight = 44;
inline constexpr int32_t kTransformInRearJump = 45;
inline constexpr int32_t kRearJumpSwing = 46;
inline constexpr int32_t kRearHurtLeft = 47;
inline constexpr int32_t kRearHurtRight = 48;
}  // namespace e02_motion

class EnemyForm_E02_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_E02_BodyPart();
};

using E02BodyPartTable = SoldierBodyPartTable<EnemyForm_E02_BodyPart>;

class EnemyForm_E02 : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_E02(Enemy* enemy);
    ~EnemyForm_E02() override;

    // Scene phase (e02_main.cpp).
    void Main() override;

    // Humanoid operations: CreateParts is the equipment step, QueryFormFlagA the injured query,
    // GetActionMotion the motion table (kind, direction, variant, pose).
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    bool QueryFormFlagA() override { return m_HurtKind != 0; }
    KaMotion* GetActionMotion(int32_t kind, float direction, int32_t variant, int32_t pose) override;
    // The pose adjustments run from Main.
    void AdjustPose() override {}
    bool IsInjured() const { return m_HurtKind != 0; }

    // EnemyForm operations.
    void StartFeignAttack() override;
    void Attack(int32_t type) override;
    void StopFeignAttack() override;
    void SetState(int32_t state) override;
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_E02; }
    void TransformIn(int32_t pose) override;
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override;
    float GetAttackOutMotionLength() override;
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t kind) override;
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void OnDamaged(float damage) override;
    void OnDefeated() override;
    void CallProc(int32_t proc) override;

    // Equipment steps.
    void CreateGroundEffectGenerator();
    void CreateEyeEffects();

    // Sword effects on the knife arm (e02_behaviour.cpp).
    void CreateSwordEffect();
    void CreateSwordEffect2();
    void SwitchToSwordEffect2();

    // Pose steps (e02_main.cpp).
    void UpdateSteerBlend(float turn);
    void UpdateSlope();
    void UpdateHeadAim();
    void UpdateWheelSpin();
    // The roll of the path's node 0 about its forward axis against the world's up, radians.
    float PathBankAngle() const;

    // Hits and death (e02_hits.cpp).
    void PlayHurtMotion(int32_t kind);
    void PlayLandingShake();
    void SetRagdollEnabled(bool on);
    RigidBody* FindRagdollBody(int32_t part) const;
    // Hurt kind of a hit on `part` at the contact (0: no hurt).
    static int32_t HurtKindOfHit(int32_t part, const Contact& contact);

    // The charge's mirror of its phase; hurt reactions only while it is 1.
    int32_t GetPathPhase() const { return m_PathPhase; }
    void SetPathPhase(int32_t phase) { m_PathPhase = phase; }

    // Read-outs.
    int32_t GetAttackType() const { return m_AttackType; }
    bool IsAttackReady() const { return m_AttackReady != 0; }
    bool IsAttackPending() const { return m_AttackPending != 0; }
    bool IsFeignPending() const { return m_FeignPending != 0; }
    bool IsAttackFired() const { return m_AttackFired != 0; }
    int32_t GetHurtKind() const { return m_HurtKind; }
    int32_t GetFeignKind() const { return m_FeignKind; }
    bool GetSideFlag() const { return m_SideFlag != 0; }
    bool IsAimOn() const { return m_AimEnabled != 0; }
    float GetAimRampIn() const { return m_AimRampIn; }
    float GetAimRampOut() const { return m_AimRampOut; }
    float GetAimAngle() const { return m_AimAngle; }
    PlixEffect* GetSwordEffect() const { return m_SwordEffect; }
    int32_t GetSwordEffectKind() const { return m_SwordEffectKind; }
    float GetSwordTimer() const { return m_SwordTimer; }
    float GetRollAngle() const { return m_RollAngle; }
    float GetRollStep() const { return m_RollStep; }
    int32_t GetWheelAngle() const { return m_WheelAngle; }
    float GetWheelRadius() const { return m_WheelRadius; }
    float GetSlopeMax() const { return m_SlopeMax; }
    float GetSlopeStartSpeed() const { return m_SlopeStartSpeed; }
    const float* GetExplodeVelocity() const { return m_ExplodeVelocity; }
    const float* GetFallVelocity() const { return m_FallVelocity; }
    bool IsGroundClampOff() const { return m_GroundClampOff != 0; }
    float GetFadeTimer() const { return m_FadeTimer; }
    int32_t GetLastShotPart() const { return m_LastShotPart; }
    bool IsRagdollEnabled() const { return m_RagdollEnabled != 0; }
    const PartBodyMap& GetRagdollBodies() const { return m_RagdollBodies; }
    btTypedConstraint* GetRagdollJoint(int32_t slot) const {
        return slot >= 0 && slot < kE02JointSlots ? m_RagdollJoints[slot] : nullptr;
    }

protected:
    // Plays a motion on base slot 0 with the current pose frozen as the fade-out.
    void PlayWithFade(KaMotion* motion, bool loop, bool fromFrameZero, float blendFrames);
    KaMotion* Motion(int32_t index) const;
    // Camera-space X of a world point.
    static float CameraSpaceX(const KaVector& world);

    // Behaviour steps (e02_behaviour.cpp).
    void UpdateTransformIn();
    void UpdateMoving();
    void UpdateAttackIn();
    void UpdateAttacking();
    void UpdateAttackOut();
    void UpdateFallingDown();
    void UpdateFallen();
    // Back to `motion` once the hurt motion is one frame from its end.
    void RecoverFromHurt(KaMotion* motion, bool loop);
    // The knife hit of the current swing when its frame is reached; true when it hit.
    bool TryKnifeHit();
    void DealKnifeHit();
    void StartSwing();
    void StartCharge(int32_t type);
    // A new effect of the common bank on the knife arm's node, held in swordEffect.
    void AttachSwordEffect(int32_t effect);

    // Death steps (e02_hits.cpp).
    void FallStep();
    void BuildRagdoll();
    void DestroyRagdoll();
    void ApplyRagdollPose();
    // The collision mask of every hit volume and ragdoll body.
    void SetBodiesMask(uint32_t mask);

    float m_ExplodeVelocity[3] = {0.0f, 0.0f, 0.0f};
    float m_FallVelocity[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_GroundClampOff = 0;
    float m_FadeTimer = 0.0f;
    float m_SlopeMax = 0.0f;
    float m_SlopeStartSpeed = 0.0f;
    int32_t m_WheelAngle = 0;
    float m_WheelRadius = 0.8f;
    int32_t m_RagdollEnabled = 0;
    PartBodyMap m_RagdollBodies;
    btTypedConstraint* m_RagdollJoints[kE02JointSlots] = {};
    int32_t m_LastShotPart = -1;
    int32_t m_HurtKind = 0;
    int32_t m_AttackReady = 0;
    int32_t m_FeignPending = 0;
    int32_t m_AttackPending = 0;
    int32_t m_AttackFired = 0;
    int32_t m_AttackType = 0;
    int32_t m_AimEnabled = 0;
    float m_AimRampIn = -1.0f;
    float m_AimRampOut = -1.0f;
    float m_AimAngle = 0.0f;
    int32_t m_DamageGuard = 0;
    int32_t m_SideFlag = 0;
    int32_t m_SwordShownAtFrame12 = 0;
    int32_t m_SwordEffectKind = 0;
    float m_SwordTimer = 0.0f;
    PlixEffect* m_SwordEffect = nullptr;
    int32_t m_FeignKind = 0;
    int32_t m_PathPhase = 1;
    float m_RollAngle = 0.0f;
    float m_RollStep = 0.05f;
};

// The factory's constructor of type 2.
EnemyForm* EnemyForm_E02_Create(Enemy* owner);
