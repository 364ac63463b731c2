// EnemyForm_E07: the small flying diver (type 6, model and motions of bank 21). It comes in on its
// path, attaches itself to the camera and drifts in front of it on random Hermite segments, dives
// once at a player with a claw or a nib strike that ends just before the near plane, pulls out
// and disappears. Shot down it falls with the shot arm torn off as a physics fragment.
// This unit holds the form's fields, body-part table, equipment, motion table and procedures;
// e07_flight.cpp the per-frame update, the camera attachment, the hover and the dive;
// e07_hits.cpp the shot reactions, the explosion, the torn-off arm and the fall.
#pragma once

#include <cstdint>
#include <map>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "platform/d3d9/d3dx_math.h"
#include "sound/sound_ids.h"

class btTypedConstraint;

inline constexpr int32_t ENEMY_FORM_TYPE_E07 = 6;
inline constexpr int32_t kE07Bank = 21;
inline constexpr int32_t kE07JointSlots = 10;

// Body parts of the E07 table.
inline constexpr int32_t kE07PartSpine = 1;
inline constexpr int32_t kE07PartHead = 2;
inline constexpr int32_t kE07PartLeftEye = 3;
inline constexpr int32_t kE07PartRightEye = 4;
inline constexpr int32_t kE07PartLeftUpperArm = 11;
inline constexpr int32_t kE07PartRightUpperArm = 12;
inline constexpr int32_t kE07PartLeftLowerArm = 15;
inline constexpr int32_t kE07PartRightLowerArm = 16;

// Dive kinds.
inline constexpr int32_t kE07ClawLeft = 15;
inline constexpr int32_t kE07ClawRight = 16;
inline constexpr int32_t kE07NibLeft = 17;
inline constexpr int32_t kE07NibRight = 18;
inline constexpr int32_t kE07FireGun = 23;

// The E07's cues.
inline constexpr int32_t SND_SE_ENVIRONMENT_ESC_CLAW_E07 = SoundId(5, 0x70);
inline constexpr int32_t SND_SE_ENVIRONMENT_ESC_NIB_E07 = SoundId(5, 0x71);

class EnemyForm_E07 : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_E07(Enemy* enemy);
    ~EnemyForm_E07() override;

    void Main() override;

    // Humanoid operations.
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    // By motion kind only (direction, variant and pose are ignored).
    KaMotion* GetActionMotion(int32_t kind, float direction, int32_t variant, int32_t pose) override;
    void AdjustPose() override {}
    // The blast at the spine with a copy bound to the spine that does not turn with it.
    void SpawnExplosion(float scale, const KaVector& offset) override;
    virtual void AttachLaserSightEffect();

    // EnemyForm operations.
    void Attack(int32_t kind) override;
    // From the explosion-wave state only the falling state is taken; the current state is ignored.
    void SetState(int32_t state) override;
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_E07; }
    void TransformIn(int32_t pose) override;
    void TransformOut(int32_t pose) override;
    void OnBrokenIntoFragments() override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t kind) override;
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void OnDamaged(float damage) override;
    void OnDefeated() override;
    void CallProc(int32_t proc) override;

    // Flight (e07_flight.cpp).
    // Moves the enemy under the camera-following node once, keeping its world place as a
    // camera-space one.
    void AttachToCamera();
    void UpdateHover();
    int32_t GetMoveKind();
    void HitPlayer();

    // Hits and fall (e07_hits.cpp).
    void PlayHurtMotion(int32_t kind);
    void SetArmDetached(int32_t on);
    void SyncDetachedArm();

    // Read-outs.
    int32_t GetAttackKind() const { return m_AttackKind; }
    int32_t GetMoveKindField() const { return m_MoveKind; }
    float GetAttackTimer() const { return m_AttackTimer; }
    bool IsHitDealt() const { return m_HitDealt != 0; }
    bool IsStrikeSoundPlayed() const { return m_StrikeSoundPlayed != 0; }
    bool IsWorldToCamera() const { return m_WorldToCamera != 0; }
    bool IsArmDetached() const { return m_ArmDetached != 0; }
    bool IsLaserSightKill() const { return m_LaserSightKill != 0; }
    int32_t GetLastShooterKind() const { return m_LastShooterKind; }
    int32_t GetLastShotPart() const { return m_LastShotPart; }
    const D3DXVECTOR3& GetLastShotDir() const { return m_LastShotDir; }
    float GetLastHurtTime() const { return m_LastHurtTime; }
    const D3DXVECTOR3& GetPathStart() const { return m_PathStart; }
    const D3DXVECTOR3& GetPathStartTangent() const { return m_PathStartTangent; }
    const D3DXVECTOR3& GetPathEnd() const { return m_PathEnd; }
    const D3DXVECTOR3& GetPathEndTangent() const { return m_PathEndTangent; }
    const D3DXVECTOR3& GetNearPlaneTarget() const { return m_NearPlaneTarget; }
    const D3DXQUATERNION& GetSavedRotation() const { return m_SavedRotation; }
    const D3DXVECTOR3& GetHoverCentre() const { return m_HoverCentre; }
    const D3DXVECTOR3& GetHoverStart() const { return m_HoverStart; }
    const D3DXVECTOR3& GetHoverEnd() const { return m_HoverEnd; }
    const D3DXVECTOR3& GetHoverEndTangent() const { return m_HoverEndTangent; }
    float GetHoverT() const { return m_HoverT; }
    const D3DXVECTOR3& GetHoverRadiusMin() const { return m_HoverRadiusMin; }
    const D3DXVECTOR3& GetHoverRadiusMax() const { return m_HoverRadiusMax; }
    float GetHoverRate() const { return m_HoverRate; }
    const D3DXVECTOR3& GetFallOffset() const { return m_FallOffset; }
    float GetFallSpeed() const { return m_FallSpeed; }
    const D3DXVECTOR3& GetFallImpulse() const { return m_FallImpulse; }
    const std::map<int32_t, RigidBody*>& GetDetachedBodies() const { return m_DetachedBodies; }

protected:
    // Behaviour steps (e07_flight.cpp).
    void UpdateTransformIn();
    void UpdateGlide(float gs);
    void UpdateStrike(float gs);
    void UpdateAttackOut(float gs);
    void UpdateWithdraw(float gs);
    void StartWithdraw();
    // Hits and fall steps (e07_hits.cpp).
    void UpdateFall(float gs);
    void UpdateExplosionWave();
    void DetachShotArm();
    void ReleaseDetachedArm();

    bool IsClawKind() const { return m_AttackKind == kE07ClawLeft || m_AttackKind == kE07ClawRight; }
    bool IsNibKind() const { return m_AttackKind == kE07NibLeft || m_AttackKind == kE07NibRight; }
    // Frames of the strike ("AtkClawTiming" or "AtkNibTiming") and of the glide before it.
    float StrikeFrames() const;
    float GlideFrames() const;
    float Ease(float u) const;
    // The enemy's node position on the current flight curve.
    void PlaceOnCurve(float s);
    void SetNodePosition(const D3DXVECTOR3& at);
    D3DXVECTOR3 GetEnemyPosition() const;
    void SetEnemyPosition(const D3DXVECTOR3& at);
    void RemoveEnemy();
    // The placeholder's scene node: the node that carries the enemy along its path.
    SceneNode* EnemyNode() const;

    int32_t m_ArmDetached = 0;
    std::map<int32_t, RigidBody*> m_DetachedBodies;
    btTypedConstraint* m_Joints[kE07JointSlots] = {};
    int32_t m_LastShooterKind = 0;
    int32_t m_LastShotPart = -1;
    D3DXVECTOR3 m_LastShotDir{0.0f, 0.0f, 0.0f};
    float m_LastHurtTime = 0.0f;
    int32_t m_HitDealt = 0;
    D3DXVECTOR3 m_PathStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_PathStartTangent{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_PathEnd{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_PathEndTangent{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_NearPlaneTarget{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION m_SavedRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_AttackTimer = 0.0f;
    int32_t m_AttackKind = kE07ClawLeft;
    int32_t m_MoveKind = 0;
    D3DXVECTOR3 m_FallOffset{0.0f, 0.0f, 0.0f};
    float m_FallSpeed = 0.0f;
    D3DXVECTOR3 m_FallImpulse{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_HoverCentre{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_HoverStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_HoverStartTangent{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_HoverEnd{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_HoverEndTangent{0.0f, 0.0f, 0.0f};
    float m_HoverT = 1.0f;
    D3DXVECTOR3 m_HoverRadiusMin{2.0f, 2.0f, 2.0f};
    D3DXVECTOR3 m_HoverRadiusMax{2.5f, 2.5f, 2.5f};
    float m_HoverRate = 0.015f;
    int32_t m_WorldToCamera = 0;
    int32_t m_StrikeSoundPlayed = 0;
    int32_t m_LaserSightKill = 0;
    int32_t m_InOnDamaged = 0;
};

// The E07 body-part table, built on its first use and kept for the run.
const EnemyForm_Humanoid_BodyPart& E07BodyPartTable();
bool IsE07BodyPartTableBuilt();

EnemyForm* EnemyForm_E07_Create(Enemy* owner);
