// EnemyForm_E06: the twin light-gun soldier robot (type 5, model and motions of bank 20) on the
// humanoid base. Scripts walk or run it in place while the form carries its placeholder along a
// straight line or an arc; its motions carry their own travel, which the form adds to the
// placeholder whenever a motion is replaced. It turns its head toward the aim target, feigns with
// a light gun on each arm and hurts a player directly with its real shot. When defeated it falls,
// explodes and lies as a ragdoll whose head is the separate model 1.
// Units: e06_form.cpp (form, table, frame, head aim, footsteps), e06_weapons.cpp (guns, eye, real
// shot), e06_motion.cpp (motions and states), e06_procs.cpp (script procedures and scripted
// moves), e06_hits.cpp (hits, defeat, blast, death states), e06_ragdoll.cpp (ragdoll).
#pragma once

#include <cstdint>
#include <map>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "platform/d3d9/d3dx_math.h"
#include "sound/sound_ids.h"

class btTypedConstraint;
class PlixEffect;
class RigidBody;
class WeaponEnemyLightGun;

inline constexpr int32_t ENEMY_FORM_TYPE_E06 = 5;
inline constexpr int32_t kE06Bank = 20;
inline constexpr int32_t kE06BodyModel = 0;
inline constexpr int32_t kE06HeadModel = 1;
inline constexpr int32_t kE06JointSlots = 10;
inline constexpr int32_t kE06FootCount = 4;
inline constexpr int32_t kE06NeckNode = 10;
inline constexpr int32_t kE06MuzzleNode = 13;
// Body parts the form code names.
inline constexpr int32_t kE06PartSpine = 1;
inline constexpr int32_t kE06PartHead = 2;
inline constexpr int32_t kE06PartEye = 3;
// Motions of bank 20 the form plays by index.
inline constexpr int32_t kE06MotionFallRight = 4;
inline constexpr int32_t kE06MotionFallLeft = 5;
inline constexpr int32_t kE06MotionHeadWound = 14;
inline constexpr int32_t kE06MotionLeftWound = 15;
inline constexpr int32_t kE06MotionRightWound = 16;
inline constexpr int32_t kE06MotionRunInPlace = 43;
inline constexpr int32_t kE06MotionWalkInPlace = 46;
// The form's cues.
inline constexpr int32_t SND_SE_ENVIRONMENT_WALK_E06_01 = SoundId(6, 0x60);
inline constexpr int32_t SND_SE_ENVIRONMENT_WALK_E06_02 = SoundId(6, 0x61);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_01 = SoundId(4, 0x60);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_02 = SoundId(4, 0x61);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_03 = SoundId(4, 0x62);

class EnemyForm_E06_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_E06_BodyPart();
};
using E06BodyPartTable = SoldierBodyPartTable<EnemyForm_E06_BodyPart>;

// True for the motions that stay in place (idles, and the run and walk loops of the scripted
// moves); every other motion, and no motion, moves the root.
bool E06IsInPlaceMotion(const KaMotion* motion);
// The placeholder move, in the placeholder's own frame, that the travel of `old` adds when it is
// replaced; the identity for motions without travel. Sets `turnInPlace` for the walking turns,
// whose replacement starts from the in-place run.
D3DXMATRIX E06CatchUpMove(const KaMotion* old, bool* turnInPlace);
// The base-slot filter that keeps a fading motion off the root nodes 0 and 1.
MotionSlotFilter E06RootFilter();

class EnemyForm_E06 : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_E06(Enemy* enemy);
    ~EnemyForm_E06() override;

    // Scene phases: the form's own frame (it replaces the humanoid's) and the head entity's look.
    void Main() override;
    void PostMain() override;

    // Humanoid operations.
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    // The form never uses the humanoid's motion selection.
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }
    void AdjustPose() override { UpdateHeadAim(); }
    // Both arguments are ignored: the blast sits on the spine.
    void SpawnExplosion(float scale, const KaVector& offset) override;
    virtual void AttachLaserSightEffect();

    // EnemyForm operations.
    void Attack(int32_t kind) override;
    void SetState(int32_t state) override;
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_E06; }
    void TransformIn(int32_t pose) override;
    void TransformOut(int32_t pose) override;
    void OnBrokenIntoFragments() override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void SetMotion(KaMotion* motion, int32_t blendFrames) override;
    void SetMotionLoop(KaMotion* motion, int32_t blendFrames) override;
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t kind) override;
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void OnDamaged(float damage) override;
    void OnDefeated() override;
    void CallProc(int32_t proc) override;

    // Head aim: `snap` sets the weight to its end at once.
    void SetHeadAim(bool on, bool snap);
    // Reactions 1 head, 2 left, 3 right play their wound overlay; 0 only restarts the gate.
    void PlayHitReaction(int32_t reaction);
    void SetRagdoll(bool on);
    RigidBody* GetRagdollBody(int32_t part) const;
    // Each listed slot holding a joint gets the breaking threshold; others are skipped.
    void BreakJoints(const int32_t* slots, int32_t count, float threshold);

    // Read-outs.
    bool IsHeadAimOn() const { return m_HeadAim != 0; }
    float GetHeadAimWeight() const { return m_HeadAimWeight; }
    const D3DXQUATERNION& GetHeadAimRotation() const { return m_HeadAimRotation; }
    float GetLastReactionTime() const { return m_LastReactionTime; }
    float GetMoveTimer() const { return m_MoveTimer; }
    float GetMoveDuration() const { return m_MoveDuration; }
    const D3DXMATRIX& GetMoveTargetMatrix() const { return m_MoveTargetMatrix; }
    bool IsArcMove() const { return m_MoveArc != 0; }
    float GetArcRadius() const { return m_ArcRadius; }
    const D3DXVECTOR3& GetArcCentre() const { return m_ArcCentre; }
    const D3DXVECTOR3& GetArcTangent() const { return m_ArcTangent; }
    bool IsWoundVoicePlayed() const { return m_WoundVoicePlayed != 0; }
    bool IsLaserSightKill() const { return m_LaserSightKill != 0; }
    PlixEffect* GetLaserSightEffect() const { return m_LaserSightEffect; }
    bool IsLoopMotion() const { return m_LoopMotion != 0; }
    float GetMoveSpeed() const { return m_MoveSpeed; }
    const D3DXVECTOR3& GetAttackLinePoint() const { return m_AttackLinePoint; }
    float GetDeathTimer() const { return m_DeathTimer; }
    int32_t GetSubstate() const { return m_Substate; }
    bool IsRagdollOn() const { return m_RagdollOn != 0; }
    const PartBodyMap& GetRagdollBodies() const { return m_RagdollBodies; }
    btTypedConstraint* GetRagdollJoint(int32_t slot) const {
        return slot >= 0 && slot < kE06JointSlots ? m_RagdollJoints[slot] : nullptr;
    }
    bool IsDefeatImpulse() const { return m_DefeatImpulse != 0; }
    int32_t GetLastHitKind() const { return m_LastHitKind; }
    int32_t GetLastHitPart() const { return m_LastHitPart; }
    const D3DXVECTOR3& GetLastShotDirection() const { return m_LastShotDirection; }
    EntityObj* GetHeadEntity() const { return m_HeadEntity; }
    int32_t GetEyeMountId() const { return m_EyeMountId; }
    int32_t GetFootDownFrames(int32_t foot) const {
        return foot >= 0 && foot < kE06FootCount ? m_FootDownFrames[foot] : 0;
    }
    WeaponEnemyLightGun* GetGun(int32_t i) const { return i == 0 || i == 1 ? m_Guns[i] : nullptr; }

protected:
    // Frame steps.
    void RestartFinishedLoop();
    void UpdateFootsteps();
    void UpdateHeadAim();
    void UpdateScriptedMove();
    void RideLaserSightOnHead();
    // The placeholder's node; null without an enemy or placeholder.
    SceneNode* PlaceholderNode() const;
    // The placeholder's new local matrix = move x its world matrix.
    void MovePlaceholder(const D3DXMATRIX& move);
    // The form node's world matrix (identity without a node).
    D3DXMATRIX FormWorld() const;
    // Weapons.
    void CreateWeapons();
    // Procedures and scripted moves (e06_procs.cpp).
    void MoveByOffset(int32_t motion);
    void MoveToPose(int32_t motion);
    void StartScriptedMove(const D3DXMATRIX& target, float frames, bool arc);
    void SetWorldTransform();
    void AnswerAttackLineRotation();
    void AnswerOwnerNodePosition();
    // Defeat (e06_hits.cpp).
    bool IsFacingCamera() const;
    void PlayWoundOverlay(int32_t motion);
    void UpdateFallen(float dt);
    void UpdateImpact(float dt);
    // Ragdoll (e06_ragdoll.cpp).
    void BuildRagdoll();
    void DestroyRagdoll();
    void SyncRagdollPose();
    void BuildLoosePieces();
    void BuildJointedRagdoll();
    void CreateHeadEntity();
    RigidBody* NewRagdollBody(int32_t part, RigidBody* hitVolume, float gravityScale);

    int32_t m_HeadAim = 0;
    float m_HeadAimWeight = 0.0f;
    D3DXQUATERNION m_HeadAimRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_LastReactionTime = 0.0f;
    float m_MoveTimer = 0.0f;
    float m_MoveDuration = 0.0f;
    D3DXVECTOR3 m_MoveStartPosition{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION m_MoveStartRotation{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXMATRIX m_MoveTargetMatrix;
    D3DXVECTOR3 m_MoveEndPosition{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION m_MoveEndRotation{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_InOnDamaged = 0;
    int32_t m_WoundVoicePlayed = 0;
    int32_t m_MoveArc = 0;
    float m_ArcRadius = 0.0f;
    D3DXVECTOR3 m_ArcCentre{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_ArcTangent{0.0f, 0.0f, 0.0f};
    int32_t m_LaserSightKill = 0;
    PlixEffect* m_LaserSightEffect = nullptr;
    int32_t m_LoopMotion = 0;
    float m_MoveSpeed = 1.0f;
    D3DXVECTOR3 m_AttackLinePoint{0.0f, 0.0f, 0.0f};
    float m_DeathTimer = 0.0f;
    int32_t m_Substate = 0;
    int32_t m_RagdollOn = 0;
    PartBodyMap m_RagdollBodies;
    btTypedConstraint* m_RagdollJoints[kE06JointSlots] = {};
    int32_t m_DefeatImpulse = 0;
    int32_t m_LastHitKind = 0;
    int32_t m_LastHitPart = -1;
    D3DXVECTOR3 m_LastShotDirection{0.0f, 0.0f, 0.0f};
    EntityObj* m_HeadEntity = nullptr;
    int32_t m_EyeMountId = 0;
    int32_t m_FootDownFrames[kE06FootCount] = {0, 0, 0, 0};
    // Frames since the impact began.
    float m_ImpactTime = 0.0f;
    // The compound's guns, for the read-outs; the compound releases them.
    WeaponEnemyLightGun* m_Guns[2] = {nullptr, nullptr};
};

// The factory's constructor of type 5.
EnemyForm* EnemyForm_E06_Create(Enemy* owner);
