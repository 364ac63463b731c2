// EnemyForm_E08: the robot of enemy type 7 that flies as a small aircraft (model and motions of bank
// 22) on the humanoid base. Stage scripts drive it through its procedures: a debut slide, an
// approach and an escape along Hermite curves, camera-space placement, feign attacks with two
// light guns held by one pick-one weapon compound, body and cannon aims at the camera. Defeat
// explodes it at once or after a crash fall; its parts then fly apart as jointed bodies.
// This unit holds the form's data, construction, body parts and per-frame aims (e08_form.cpp);
// the weapons and engine flames are in e08_weapons.cpp, the procedures and the living behaviour
// in e08_script.cpp, hits, defeat and fade in e08_hits.cpp, the blast and ragdoll in e08_ragdoll.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "platform/d3d9/d3dx_math.h"

class btTypedConstraint;
class EntityObj;
class PlixEffect;
class SceneNode;
class WeaponCompound;

inline constexpr int32_t ENEMY_FORM_TYPE_E08 = 7;
inline constexpr int32_t kE08Bank = 22;
inline constexpr int32_t kE08Model = 0;
inline constexpr int32_t kE08Stage4Model = 3;
inline constexpr int32_t kE08JointSlots = 10;
inline constexpr int32_t kE08TextureCode = 14;

// Body-part ids of the aircraft (the head and spine use the common ids 2 and 1).
inline constexpr int32_t kE08PartSpine = 1;
inline constexpr int32_t kE08PartHead = 2;
inline constexpr int32_t kE08PartBody = 289;
inline constexpr int32_t kE08PartLeftEngine = 290;
inline constexpr int32_t kE08PartRightEngine = 291;
inline constexpr int32_t kE08PartLeftCannon = 292;
inline constexpr int32_t kE08PartRightCannon = 293;
inline constexpr int32_t kE08PartLeftSubCannon = 294;
inline constexpr int32_t kE08PartRightSubCannon = 295;

// Motions of bank 22 the form plays.
inline constexpr int32_t kE08MotionHitBC = 8;
inline constexpr int32_t kE08MotionDebutIdleMode1 = 45;
inline constexpr int32_t kE08MotionIdle = 47;
inline constexpr int32_t kE08MotionWallFly = 49;
inline constexpr int32_t kE08MotionAttackCancel = 50;
inline constexpr int32_t kE08MotionAttackReady = 51;
inline constexpr int32_t kE08MotionAttacking = 52;
inline constexpr int32_t kE08MotionDie = 53;

class EnemyForm_E08_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_E08_BodyPart();
};

using E08BodyPartTable = SoldierBodyPartTable<EnemyForm_E08_BodyPart>;

// The bank-22 motion of a hit reaction 1..10; null for any other number.
KaMotion* E08ReactionMotion(int32_t reaction);
// The reaction a hit on `part` at the local point (x, z) of its body asks for; 0 for none.
int32_t E08ReactionForHit(int32_t part, float localX, float localZ);
// The achievement event a defeat raises besides event 27 in (stage, scene) for `enemyId`; -1 for none.
int32_t E08DefeatEvent(int32_t stage, int32_t scene, int32_t enemyId);

class EnemyForm_E08 : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_E08(Enemy* enemy);
    ~EnemyForm_E08() override;

    // Scene phase: the humanoid's update, the substate work, the aims, the body tracking and the
    // ragdoll pose.
    void Main() override;

    // Humanoid operations.
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    bool QueryFormFlagA() override { return false; }
    bool IsCriticalHit(const Contact& contact, const ShotRecord& shot) override;
    KaMotion* GetActionMotion(int32_t kind, float direction, int32_t aim, int32_t pose) override;
    void SpawnExplosion(float scale, const KaVector& offset) override;
    void SpawnHitEffect(int32_t type, const Contact& contact) override;

    // EnemyForm operations.
    void StartFeignAttack() override;
    void Attack(int32_t kind) override;
    void StopFeignAttack() override;
    void SetState(int32_t state) override;
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_E08; }
    void TransformIn(int32_t pose) override;
    void TransformOut(int32_t pose) override;
    void OnBrokenIntoFragments() override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t kind) override;
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void OnDamaged(float /*damage*/) override {}
    void OnDefeated() override;
    void CallProc(int32_t proc) override;

    // Weapons and engine flames (e08_weapons.cpp).
    void BindEngineEffects();
    void UnbindEngineEffects();
    void SetBodyAim(bool on) { m_BodyAim = on ? 1 : 0; }
    void SetCannonAim(bool on) { m_CannonAim = on ? 1 : 0; }
    WeaponCompound* GetCompound() const { return m_Compound; }
    const std::vector<PlixEffect*>& GetEngineEffects() const { return m_EngineEffects; }

    // Placement (e08_script.cpp).
    void MoveToCameraSpace();

    // Ragdoll (e08_ragdoll.cpp).
    void SetRagdoll(bool on);

    // Read-outs.
    int32_t GetSubstate() const { return m_Substate; }
    int32_t GetPerformMode() const { return m_PerformMode; }
    int32_t GetDeathType() const { return m_DeathType; }
    bool IsGodMode() const { return m_GodMode != 0; }
    bool IsExplodeWithWave() const { return m_ExplodeWithWave != 0; }
    bool IsRotateToCamera() const { return m_RotateToCamera != 0; }
    float GetRotateToCameraFrames() const { return m_RotateToCameraFrames; }
    float GetRotateToCameraElapsed() const { return m_RotateToCameraElapsed; }
    float GetPathTimer() const { return m_PathTimer; }
    float GetPathDuration() const { return m_PathDuration; }
    float GetApproachDuration() const { return m_ApproachDuration; }
    const D3DXVECTOR3& GetPathStart() const { return m_PathStart; }
    const D3DXVECTOR3& GetPathStartTangent() const { return m_PathStartTangent; }
    const D3DXVECTOR3& GetPathEnd() const { return m_PathEnd; }
    const D3DXVECTOR3& GetPathEndTangent() const { return m_PathEndTangent; }
    const D3DXQUATERNION& GetPathStartRotation() const { return m_PathStartRotation; }
    const D3DXVECTOR3& GetDebutOffset() const { return m_DebutOffset; }
    const D3DXVECTOR3& GetDebutVelocity() const { return m_DebutVelocity; }
    float GetDebutFrames() const { return m_DebutFrames; }
    bool GetBodyAim() const { return m_BodyAim != 0; }
    bool GetCannonAim() const { return m_CannonAim != 0; }
    float GetBodyAimWeight() const { return m_BodyAimWeight; }
    float GetLeftCannonAimWeight() const { return m_LeftCannonAimWeight; }
    float GetRightCannonAimWeight() const { return m_RightCannonAimWeight; }
    const D3DXQUATERNION& GetBodyAimRotation() const { return m_BodyAimRotation; }
    const D3DXQUATERNION& GetLeftCannonAimRotation() const { return m_LeftCannonAimRotation; }
    const D3DXQUATERNION& GetRightCannonAimRotation() const { return m_RightCannonAimRotation; }
    float GetLastReactionTime() const { return m_LastReactionTime; }
    int32_t GetLastHitKind() const { return m_LastHitKind; }
    int32_t GetLastHitPart() const { return m_LastHitPart; }
    const D3DXVECTOR3& GetLastShotDirection() const { return m_LastShotDirection; }
    const D3DXVECTOR3& GetMoveVelocity() const { return m_MoveVelocity; }
    const D3DXVECTOR3& GetFallVelocity() const { return m_FallVelocity; }
    const D3DXVECTOR3& GetBodyPosition() const { return m_BodyPosition; }
    const D3DXVECTOR3& GetPrevBodyPosition() const { return m_PrevBodyPosition; }
    float GetFrameSeconds() const { return m_FrameSeconds; }
    bool IsBodyPositionValid() const { return m_BodyPositionValid != 0; }
    float GetFadeCountdown() const { return m_FadeCountdown; }
    float GetFadeDelayFrames() const { return m_FadeDelayFrames; }
    float GetDarkenFrames() const { return m_DarkenFrames; }
    float GetFadeOutFrames() const { return m_FadeOutFrames; }
    bool IsRagdollOn() const { return m_RagdollOn != 0; }
    bool IsBlastPending() const { return m_BlastPending != 0; }
    const PartBodyMap& GetRagdollBodies() const { return m_RagdollBodies; }
    btTypedConstraint* GetRagdollJoint(int32_t slot) const {
        return slot >= 0 && slot < kE08JointSlots ? m_RagdollJoints[slot] : nullptr;
    }
    const KaMatrix& GetRagdollReferenceMatrix() const { return m_RagdollReferenceMatrix; }

protected:
    // Per-frame steps (e08_form.cpp).
    void TrackBodyPosition();
    void UpdateBodyAim();
    void UpdateCannonAim();
    void UpdateRotateToCamera();
    // Turns `node` toward the camera by the weight (slerp from the identity); stores the turn.
    void AimNodeAtCamera(int32_t node, float weight, D3DXQUATERNION* stored);
    // Procedures and movement (e08_script.cpp).
    void SetUpDebut();
    void StartApproach();
    void StepApproach();
    void StartEscape();
    void StepEscape();
    void SetSubstateByScript();
    // The node the escape and the crash fall move: the form's own in mode 4, else the placeholder's.
    SceneNode* MovingNode() const;
    SceneNode* PlaceholderNode() const;
    // Hits and defeat (e08_hits.cpp).
    void PlayHitReaction(int32_t reaction);
    void StartCrash();
    void UpdateFallingDown();
    void UpdateFallen();
    void SetAllBodyMasks(uint32_t mask);
    void SetAllBodyGroups(uint32_t group);
    void StartExplosionWave();
    // Ragdoll (e08_ragdoll.cpp).
    void BuildRagdoll();
    void DestroyRagdoll();
    void UpdateRagdoll();
    void FinalBlast();

    D3DXVECTOR3 m_PathStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_PathStartTangent{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_PathEnd{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_PathEndTangent{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION m_PathStartRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_PathTimer = 0.0f;
    float m_PathDuration = 0.0f;
    D3DXVECTOR3 m_DebutOffset{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_DebutVelocity{0.0f, 0.0f, 0.0f};
    float m_DebutFrames = 0.0f;
    int32_t m_Substate = 0;
    int32_t m_ExplodeWithWave = 0;
    float m_ApproachDuration = 0.0f;
    float m_LastReactionTime = 0.0f;
    int32_t m_LastHitKind = 0;
    int32_t m_LastHitPart = -1;
    D3DXVECTOR3 m_LastShotDirection{0.0f, 0.0f, 0.0f};
    int32_t m_CannonAim = 0;
    float m_LeftCannonAimWeight = 0.0f;
    D3DXQUATERNION m_LeftCannonAimRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_RightCannonAimWeight = 0.0f;
    D3DXQUATERNION m_RightCannonAimRotation{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_BodyAim = 0;
    float m_BodyAimWeight = 0.0f;
    D3DXQUATERNION m_BodyAimRotation{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_RagdollOn = 0;
    PartBodyMap m_RagdollBodies;
    btTypedConstraint* m_RagdollJoints[kE08JointSlots] = {};
    D3DXVECTOR3 m_MoveVelocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_FallVelocity{0.0f, 0.0f, 0.0f};
    float m_FadeCountdown = 0.0f;
    int32_t m_DeathType = 0;
    D3DXVECTOR3 m_PrevBodyPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_BodyPosition{0.0f, 0.0f, 0.0f};
    float m_FrameSeconds = 0.0f;
    int32_t m_BodyPositionValid = 0;
    int32_t m_BlastPending = 0;
    int32_t m_PerformMode = 0;
    std::vector<PlixEffect*> m_EngineEffects;
    int32_t m_GodMode = 0;
    float m_RotateToCameraFrames = 0.0f;
    float m_RotateToCameraElapsed = 0.0f;
    int32_t m_RotateToCamera = 0;
    float m_DarkenFrames = 60.0f;
    float m_FadeOutFrames = 60.0f;
    float m_FadeDelayFrames = 30.0f;
    KaMatrix m_RagdollReferenceMatrix{};
    WeaponCompound* m_Compound = nullptr;
    // The last travel facing of the approach, kept while the node does not move.
    D3DXQUATERNION m_ApproachFacing{0.0f, 0.0f, 0.0f, 1.0f};
};

// The factory's constructor of type 7.
EnemyForm* EnemyForm_E08_Create(Enemy* owner);
