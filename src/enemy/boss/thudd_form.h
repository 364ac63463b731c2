// EnemyForm_THUDD: the walking robot form of the tank-and-robot boss (enemy type 12, bank 42).
// The stage script plays its authored motions and keeps node 1 continuous from one motion to the
// next by re-basing the path node, measures how far it walked, drops it to the ground, flies the
// game camera to it, breaks parts off as physics fragments, hides its launchers and left arm,
// fires missiles and moves HP to and from the tank form.
#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "enemy/boss/thudd_shared.h"
#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "scene/node/scene_node.h"

class CustomMissile;
class FragmentRigidBody;

inline constexpr int32_t kThuddBank = 42;
inline constexpr int32_t kThuddGunPart = 168;
inline constexpr int32_t kThuddLeftLauncherPart = 153;
inline constexpr int32_t kThuddRightLauncherPart = 159;
inline constexpr int32_t kThuddLeftLauncherNode = 5;
inline constexpr int32_t kThuddRightLauncherNode = 49;
inline constexpr int32_t kThuddLeftArmNode = 8;
inline constexpr int32_t kThuddBaseNode = 1;
// Camera control mode in which the robot keeps the game camera free of roll.
inline constexpr int32_t kThuddCameraControlMode = 3;
// Height given by the ground probe when it meets nothing.
inline constexpr float kThuddGroundFallback = 1.76f;
inline constexpr float kThuddFallDrop = 6.144f;
inline constexpr float kThuddFallGravity = -0.02f;
inline constexpr float kThuddFallDamping = 15.0f;
inline constexpr float kThuddFragmentMass = 500.0f;
// The caterpillar boxes' x tilt in 16-bit angle units (40 degrees).
inline constexpr int32_t kThuddCaterpillarTilt = 7281;

class EnemyForm_THUDD_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_THUDD_BodyPart();
    // Built on first use and kept for the process.
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_THUDD : public EnemyForm_Humanoid {
public:
    using FragmentMap = std::map<int32_t, FragmentRigidBody*>;

    explicit EnemyForm_THUDD(Enemy* enemy);
    ~EnemyForm_THUDD() override;

    // Scene phases.
    void Pre() override;
    void Main() override;
    void Draw() override;

    // EnemyForm.
    int32_t GetTypeId() const override { return kThuddTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t kind) override;
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;
    void CallProc(int32_t proc) override;
    void SetEnableCollision(int32_t on) override;

    // Humanoid hooks.
    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    // Script operations.
    void BodyPartBreak(int32_t part, float vx, float vy, float vz);
    float GetDistanceToCamera() const;
    float GetTotalWalkedLength() const { return HorizontalDistance(m_BasePosition, m_WalkOrigin); }
    float GetWalkedLength() const { return HorizontalDistance(m_BasePosition, m_RoundStart); }
    void Hide() { m_Hidden = 1; }
    void Show() { m_Hidden = 0; }
    void HideLeftArm() { m_LeftArmHidden = 1; }
    // 0 left, 1 right; other values do nothing.
    void HideMissileLauncher(int32_t which);
    void ResetInjure() { StopOverlayMotions(); }
    void IntelligentSetMotion(int32_t bank, int32_t motion);
    bool IsCameraMoveToEnd() const { return m_CameraMove == 0; }
    bool IsFallEnd() const { return m_Falling == 0; }
    void RefreshPosition();
    void SetWorldTrans();
    void SetRoundStartPos() { m_RoundStart = m_Position; }
    // Frames at or below 0 (or not a number) jump the camera to the goal at once.
    void StartCameraMoveTo(float distance, float frames);
    void StartFall();

    // Per-frame steps, in the order Main runs them around the humanoid update.
    void FollowFragments();
    void UpdateFall(float delta);
    void UpdateCameraMove(float delta);
    void CollapseHiddenNodes();
    // Node 1's posed translation placed by the stored position and angles.
    KaVector ComputeBasePosition() const;

    // The ground under a point: the probe's hit y, 1.76 when it meets nothing.
    static float GroundHeight(const KaVector& at);
    static float HorizontalDistance(const KaVector& a, const KaVector& b);

    bool IsHidden() const { return m_Hidden != 0; }
    bool IsLeftLauncherHidden() const { return m_LeftLauncherHidden != 0; }
    bool IsRightLauncherHidden() const { return m_RightLauncherHidden != 0; }
    bool IsLeftArmHidden() const { return m_LeftArmHidden != 0; }
    const KaVector& GetStoredPosition() const { return m_Position; }
    const SceneNodeRotation& GetStoredAngles() const { return m_Angles; }
    const KaVector& GetWalkOrigin() const { return m_WalkOrigin; }
    const KaVector& GetRoundStart() const { return m_RoundStart; }
    const KaVector& GetBasePosition() const { return m_BasePosition; }
    const KaVector& GetPreviousBasePosition() const { return m_PreviousBasePosition; }
    const KaVector& GetFallVelocity() const { return m_FallVelocity; }
    const KaVector& GetFallAcceleration() const { return m_FallAcceleration; }
    float GetCameraMoveTimeLeft() const { return m_CameraMoveTime; }
    const KaVector& GetCameraMovePosition() const { return m_CameraPosition; }
    const KaVector& GetCameraMoveTarget() const { return m_CameraTarget; }
    const FragmentMap& GetFragments() const { return m_Fragments; }
    const std::list<CustomMissile*>& GetMissiles() const { return m_Missiles; }

private:
    void FireMissile();
    void ToggleGunPattern();

    int32_t m_Hidden = 0;
    FragmentMap m_Fragments;
    KaVector m_Position{0.0f, 0.0f, 0.0f, 0.0f};
    SceneNodeRotation m_Angles{};
    KaVector m_WalkOrigin{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_RoundStart{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_LeftLauncherHidden = 0;
    int32_t m_RightLauncherHidden = 0;
    int32_t m_LeftArmHidden = 0;
    KaVector m_PreviousBasePosition{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_BasePosition{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_Falling = 0;
    KaVector m_FallVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_FallAcceleration{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_CameraMove = 0;
    float m_CameraMoveTime = 0.0f;
    KaVector m_CameraPosition{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_CameraTarget{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_CameraPositionVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_CameraTargetVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    std::list<CustomMissile*> m_Missiles;
};

// The live robot form: set by its constructor, cleared by its destructor.
extern EnemyForm_THUDD* g_ThuddForm;

EnemyForm* EnemyForm_THUDD_Create(Enemy* owner);
