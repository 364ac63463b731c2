// EnemyForm_E05: the jump-attacking soldier (type 4, model and motions of bank 19) on the humanoid
// base. It walks or runs along its path (or a reference path a stage script gives it), hides
// under the ground or raises a guard, leaps at the camera on a camera-space curve when told to
// attack, trails ground dust while it moves, and on death slides, darkens, fades and sheds its
// head and forearms as physics fragments. This unit holds the fields, construction, body parts,
// motion table and gait; the behaviour and jump attack are in e05_behaviour.cpp, hits and death in
// e05_hits.cpp, the dust in e05_ground_effect.cpp and the placement and script procedures in
// e05_procs.cpp.
#pragma once

#include <cstdint>
#include <map>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/shot_record.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/soldier/soldier_enums.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "platform/d3d9/d3dx_math.h"

class FragmentRigidBody;
class GroundEffectGenerator_E05;
class KaMotion;

inline constexpr int32_t ENEMY_FORM_TYPE_E05 = 4;
inline constexpr int32_t kE05Bank = 19;

// Motions of bank 19 with a fixed role.
inline constexpr int32_t kE05IdleLoopMotion = 20;
inline constexpr int32_t kE05GuardAfterAttackMotion = 32;
inline constexpr int32_t kE05WalkMotion = 53;
inline constexpr int32_t kE05HurtMotion = 24;
inline constexpr int32_t kE05HurtHeadMotion = 18;
inline constexpr int32_t kE05HurtBodyMotion = 19;
inline constexpr int32_t kE05DeathMotion = 48;

// Attack kinds of Attack.
inline constexpr int32_t kE05AttackJumpA = 19;
inline constexpr int32_t kE05AttackJumpB = 20;
inline constexpr int32_t kE05AttackJumpC = 21;
inline constexpr int32_t kE05AttackDirect = 22;

inline constexpr float kE05MotionSpeed = 3.0f;
inline constexpr float kE05RunSpeed = 8.333334f;
inline constexpr float kE05DeathFrames = 75.0f;

// Common effects of the dust.
inline constexpr int32_t kE05DustEffect = 306;
inline constexpr int32_t kE05DustEffectPhase3 = 307;
inline constexpr int32_t kE05LandingDustEffect = 303;
inline constexpr int32_t kE05LandingDustEffectPhase3 = 304;
inline constexpr int32_t kE05BlastEffect = 253;

// Sound cues of the form (package 6 environment, package 2 enemy attacks).
inline constexpr int32_t SND_SE_ENVIRONMENT_FEET_E05 = 6 * 65536 + 210;
inline constexpr int32_t SND_SE_ENVIRONMENT_DRILLING_E05 = 6 * 65536 + 211;
inline constexpr int32_t SND_SE_ENEMYATTACK_ATTACK_E05 = 2 * 65536 + 0x30;
inline constexpr int32_t SND_SE_ENEMYATTACK_JUMPATTACK_E05 = 2 * 65536 + 0x31;

// Sub-state groups of the form.
bool E05IsMovingSubState(int32_t subState);   // 4, 5, 6, 8, 10, 12, 14: footsteps, dust, travel
bool E05IsGaitSubState(int32_t subState);     // 4, 8, 10, 12, 14: gait swap, hurt overlay 24
bool E05IsHiddenSubState(int32_t subState);   // 1, 7, 9, 11, 13, 15: under the ground

class EnemyForm_E05_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_E05_BodyPart();
};
using E05BodyPartTable = SoldierBodyPartTable<EnemyForm_E05_BodyPart>;

class EnemyForm_E05 : public EnemyForm_Humanoid {
public:
    using FragmentMap = std::map<int32_t, FragmentRigidBody*>;

    explicit EnemyForm_E05(Enemy* enemy);
    ~EnemyForm_E05() override;

    // Scene phase.
    void Main() override;

    // Humanoid operations.
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    bool UsesHeavyHitEffect() override { return m_Guard; }
    bool IsCriticalHit(const Contact& contact, const ShotRecord& shot) override;
    KaMotion* GetActionMotion(int32_t state, float direction, int32_t aim, int32_t pose) override;
    void SpawnExplosion(float scale, const KaVector& offset) override;

    // EnemyForm operations.
    void Attack(int32_t kind) override;
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_E05; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t kind) override;
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void OnDefeated() override;
    void CallProc(int32_t proc) override;

    // The motion of a form state (SelectMotion of the motion table).
    KaMotion* SelectMotion(int32_t state);
    // 0 walk, 1 run by the enemy's speed, with hysteresis at the run threshold.
    int32_t ComputeGait() const;
    void UpdateGait();

    // Dust delegates.
    bool ShouldEmitGroundEffect();
    E_GROUND_EFFECT_TYPE GetGroundEffectType();

    // A hurt overlay for a hit part (0: none) when the hurt interval has passed.
    void PlayHurt(int32_t part);
    void SetBroken(bool on);
    void ClearFragments();
    void SyncFragmentNodes();

    // Placement.
    // The node-0 matrix of the reference motion at the frame clamped to the motion's frames.
    void GetReferenceMatrix(float frame, KaMatrix* out) const;
    void FollowReferencePath();
    void SnapToGround();
    // Rays of reach 1, 2, 4, 8, 16 and 32 along -direction, each from `reach` above the point to
    // `reach` below it; the first hit.
    static bool ProbeGroundBelow(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, uint32_t groups,
                                 Contact* out);

    // Read-outs.
    float GetLastHurtTime() const { return m_LastHurtTime; }
    int32_t GetPhaseState() const { return m_PhaseState; }
    int32_t GetSubState() const { return m_SubState; }
    bool IsOnGround() const { return m_OnGround; }
    bool IsAttackHitDone() const { return m_AttackHitDone; }
    const D3DXVECTOR3& GetGroundPoint() const { return m_GroundPoint; }
    int32_t GetHurtPart() const { return m_HurtPart; }
    bool IsHidden() const { return m_Hidden; }
    bool IsGuarding() const { return m_Guard; }
    float GetFootstepTimer() const { return m_FootstepTimer; }
    int32_t GetAttackKind() const { return m_AttackKind; }
    int32_t GetGait() const { return m_Gait; }
    int32_t GetAttackOutVariant() const { return m_AttackOutVariant; }
    float GetRemainingTime() const { return m_RemainingTime; }
    float GetTotalTime() const { return m_TotalTime; }
    const D3DXVECTOR3& GetAttackPosition() const { return m_AttackPosition; }
    const D3DXVECTOR3& GetCurveStart() const { return m_CurveStart; }
    const D3DXVECTOR3& GetCurveEnd() const { return m_CurveEnd; }
    const D3DXVECTOR3& GetDropStart() const { return m_DropStart; }
    const D3DXVECTOR3& GetDropEnd() const { return m_DropEnd; }
    float GetDeathTimer() const { return m_DeathTimer; }
    const D3DXVECTOR3& GetDriftVelocity() const { return m_DriftVelocity; }
    const D3DXVECTOR3& GetFallVelocity() const { return m_FallVelocity; }
    bool IsBroken() const { return m_Broken; }
    const FragmentMap& GetFragments() const { return m_Fragments; }
    bool HasBreakRecord() const { return m_HasBreakRecord; }
    int32_t GetBreakMode() const { return m_BreakMode; }
    int32_t GetBreakPart() const { return m_BreakPart; }
    EntityObj* GetReferenceEntity() const { return m_ReferenceEntity; }
    const KaVector& GetReferenceOffset() const { return m_ReferenceOffset; }
    int32_t GetPreviousYaw() const { return m_PreviousYaw; }
    float GetReferencePathFrame() const { return m_ReferencePathFrame; }
    float GetReferencePathSpeed() const { return m_ReferencePathSpeed; }
    float GetDustDistance() const { return m_DustDistance; }
    GroundEffectGenerator_E05* GetGroundEffect() const { return m_GroundEffect; }

protected:
    // Behaviour states (e05_behaviour.cpp).
    void UpdateMoving(float t);
    void UpdateAttackIn(float t);
    void UpdateAttacking();
    void UpdateAttackOut(float t);
    void UpdateFallingDown(float t);
    // Places the E05 at a camera-space point: the placeholder (or the reference offset) and the
    // form node's turn toward the camera frame's forward.
    void PlaceAtCameraPoint(const D3DXVECTOR3& p);
    // The level camera frame: x right, y world up, z the view's forward on the level, at the eye.
    static void LevelCameraFrame(KaMatrix* out);
    // The node-0 matrix of the placeholder's current motion at its current frame.
    void GetPlaceholderMotionMatrix(KaMatrix* out) const;
    void RaiseLandingDust();
    void BreakParts();
    void DisableHitVolume(RigidBody* body);
    // A fragment of the part at the hit volume's world transform, added to the world.
    FragmentRigidBody* AddFragment(int32_t part, RigidBody* volume);
    void ReturnAnswer(const float values[3]);
    void SetReferencePath(int32_t bank, int32_t motion, float frame);
    void AnswerWorldPos();
    void AnswerPathPos();
    void AnswerPathPosOffset();

    float m_LastHurtTime = 0.0f;
    int32_t m_PhaseState = 0;
    int32_t m_SubState = 0;
    bool m_OnGround = true;
    bool m_AttackHitDone = false;
    D3DXVECTOR3 m_GroundPoint{0.0f, 0.0f, 0.0f};
    int32_t m_HurtPart = 0;
    bool m_Hidden = false;
    bool m_Guard = false;
    float m_FootstepTimer = -1.0f;
    int32_t m_AttackKind = kE05AttackJumpA;
    int32_t m_Gait = 0;
    int32_t m_AttackOutVariant = 1;
    float m_PreviousAttackInFrame = 0.0f;
    float m_RemainingTime = 0.0f;
    float m_TotalTime = 0.0f;
    D3DXVECTOR3 m_AttackPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_CurveStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_CurveEnd{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_DropStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_DropEnd{0.0f, 0.0f, 0.0f};
    float m_DeathTimer = 0.0f;
    D3DXVECTOR3 m_DriftVelocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_FallVelocity{0.0f, 0.0f, 0.0f};
    bool m_Broken = false;
    FragmentMap m_Fragments;
    bool m_HasBreakRecord = false;
    int32_t m_BreakMode = -1;
    int32_t m_BreakPart = -1;
    D3DXVECTOR3 m_BreakDirection{0.0f, 0.0f, 0.0f};
    EntityObj* m_ReferenceEntity = nullptr;
    KaVector m_ReferenceOffset{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_PreviousReferencePosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_PreviousYaw = -1;
    float m_ReferencePathFrame = 0.0f;
    float m_ReferencePathSpeed = 1.0f;
    float m_DustDistance = 0.0f;
    // Held by the scene on its node; the form only points at it.
    GroundEffectGenerator_E05* m_GroundEffect = nullptr;
};

EnemyForm* EnemyForm_E05_Create(Enemy* owner);
