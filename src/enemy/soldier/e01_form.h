// EnemyForm_E01: the rifle soldier (type 1, model and motions of bank 16) on the humanoid base, and
// the code of its twin EnemyForm_E03, which differs only by the traits record it is built with.
// This unit holds what the soldier is made of: its fields, construction and teardown, the light
// gun on the -X forearm, the mounted eye effects, the hit bodies of its body-part table, the
// transform operations, the attack and feign-attack entry points, the attack-mark anchor, the scar
// draw hooks, the motion table (e01_motion_select.cpp), the walk steps (e01_footsteps.cpp), the
// behaviour (e01_behaviour.cpp), the shot reactions (e01_hits.cpp), the hurt performers
// (e01_hurts.cpp), the script procedures (e01_procs.cpp) and the death blow (e01_explode.cpp).
#pragma once

#include <cstdint>
#include <map>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/shot_record.h"
#include "enemy/soldier/e01_fire_enable.h"
#include "enemy/soldier/e01_script.h"
#include "enemy/soldier/soldier_ragdoll_rest.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/callback_thunk.h"
#include "platform/d3d9/d3dx_math.h"

class EnemyShield;
class btTypedConstraint;
struct XwDrawState;
struct XwObject;
struct XwSubMesh;

inline constexpr int32_t ENEMY_FORM_TYPE_E01 = 1;
inline constexpr int32_t ENEMY_FORM_TYPE_E03 = 3;
// Both soldiers take their motions from the E01 bank.
inline constexpr int32_t kE01MotionBank = 16;
inline constexpr int32_t kE01ModelBank = 16;
inline constexpr int32_t kE03ModelBank = 18;
inline constexpr int32_t kE01JointCount = 10;
inline constexpr int32_t kSoldierMaxEyes = 4;
// Body parts the form code names.
inline constexpr int32_t kE01PartHips = 0;
inline constexpr int32_t kE01PartChest = 1;
inline constexpr int32_t kE01PartGunArm = 16;
inline constexpr int32_t kE01PartEyeA = 3;
// Meshes with a scarred variant (material index + 8).
inline constexpr int32_t kE01FirstScar = 23;
inline constexpr int32_t kE01LastScar = 33;
inline constexpr int32_t kE01ScarMaterialShift = 8;

// The three ragdolls: at death, after an impact, and pinned by a stage script.
enum class E01RagdollKind : int32_t { Death, Impact, Pinned };

// What sets the two soldiers apart.
struct SoldierFormTraits {
    int32_t typeId;
    int32_t modelBank;
    BodyPartTableGetter table;
    int32_t eyeEffect;  // common effect mounted on each eye point
    int32_t eyeCount;
    int32_t eyeParts[kSoldierMaxEyes];
    int32_t dpTexGroup;   // stage texture variant the entity is registered for
    bool dpTexLast;       // registered as the last step of construction
    bool hidesHeadCover;  // attacks and feign attacks hide node 13
    bool ignoresDamageOnAttack;
    bool hasShotReactionSwitch;  // OnShot can be switched off
    bool hasExplosionDeathFlag;
    const char* shieldKeyForm;  // "E01" / "E03": the form name in the shield keys
    // Landing footsteps: volume scale and floor; explosion sound: volume scale and near volume.
    float landingVolumeScale;
    float landingVolumeFloor;
    float explodeVolumeScale;
    float bodyShotDamageBonus;  // added to the body-shot damage
    bool quietExplosionScene;   // stage 1, scene 4 plays the explosion at 0.35
    bool notifiesWeaponKills;   // stage 1, scene 4 kills reach both players' weapons
    bool raisesKillAchievement;
    bool laserSightFalls;    // laser-sight kills fall with their own motions into the fallen state
    bool shieldBlocksHurts;  // a bound shield switches hurts off until it is unbound
    int32_t laserSightBlastEffect;  // the blast of a laser-sight kill
    bool ragdollPoseByExplosionDeath;  // the pose follows the form's node unless an explosion killed
    bool deathHeadSkippedInStage2Scene5;
};

const SoldierFormTraits& E01Traits();
const SoldierFormTraits& E03Traits();

class EnemyForm_E01 : public EnemyForm_Humanoid, public E01FireEnable, public E01ScriptControls {
public:
    explicit EnemyForm_E01(Enemy* enemy);
    ~EnemyForm_E01() override;

    const SoldierFormTraits& Traits() const { return m_Traits; }

    // Scene phases.
    void Main() override;
    // A detached head (ragdoll or flying) fades and hides with the body.
    void PostMain() override;

    // Humanoid operations.
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    // (motion kind, direction, aim variant, pose); see e01_motion_select.cpp.
    KaMotion* GetActionMotion(int32_t kind, float direction, int32_t aim, int32_t pose) override;
    // The blast at the chest moved by `offset` (e01_blast.cpp).
    void SpawnExplosion(float scale, const KaVector& offset) override;
    // True while a hurt runs (e01_hits.cpp).
    bool QueryFormFlagA() override;
    void PlayExplodeSe() override;
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void OnDefeated() override;
    void CallProc(int32_t proc) override;
    bool IsHighLightFinished() override;
    bool IsHurtPlayEnded() override;
    void BreakEnemy() override;
    // Footstep cues of the walk cycle; the behaviour calls it in its walking states.
    virtual void UpdateFootstepSound();
    // The body part a scar mesh belongs to, as a node.
    virtual int32_t GetAliasedBodyPartNode(int32_t scar);

    // EnemyForm operations.
    void StartFeignAttack() override;
    void Attack(int32_t kind) override;
    void StopFeignAttack() override;
    int32_t GetTypeId() const override { return m_Traits.typeId; }
    void TransformIn(int32_t pose) override;
    void TransformOut(int32_t pose) override;
    void OnBrokenIntoFragments() override;
    float GetAttackInMotionLength() override;
    float GetAttackOutMotionLength() override;
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t kind) override;

    // Fire enable and the script controls.
    bool IsFireEnabled() const override { return m_BulletEmission != 0; }
    void SetThrowPivot(float x, float y, float z) override;
    void EnableRagdoll(bool enable, float mass, float threshold) override {
        SetPinnedRagdoll(enable, mass, threshold);
    }

    // Members of the form used across its units.
    void SetHeadShoulderWaistLink(int32_t on, int32_t snap);
    void SetHeadLookAt(int32_t on, int32_t snap);
    void SetShoulderAim(int32_t on, int32_t snap);
    // Stores the mass and the script breaking threshold, then switches the pinned ragdoll.
    void SetPinnedRagdoll(bool on, float mass, float threshold);
    // Speed class of the enemy's velocity against the class stored at the last sync.
    int32_t GetSpeedClass() const;
    void UnmountEyeEffects();
    // Keeps the walk phase when the speed class changes in the moving and attacking states.
    void SyncMoveMotion();
    // Foot dust where a foot lands after moving down.
    void UpdateFootstepEffects();
    static D3DXMATRIX* GetBoneMatrixFromQuaternion(D3DXMATRIX* out, const D3DXQUATERNION& q);
    // Aim pose (e01_aim_pose.cpp): the aim-motion blend with the waist pitch, then the head and the
    // gun shoulder turned toward the aim target.
    void AdjustPose() override;
    void UpdateAimMotionBlend();
    void UpdateHeadLookAt();
    void UpdateShoulderAim();
    float GetAimBlendValue() const { return m_AimBlend; }
    const D3DXQUATERNION& GetHeadLookAtState() const { return m_LookAtState; }
    const D3DXQUATERNION& GetShoulderAimRotation() const { return m_ShoulderAimRotation; }

    // Hurt performers (e01_hurts.cpp). Types 0..5; any other type only keeps the bookkeeping.
    void PerformHurt(int32_t type);
    void PerformHurtSnipe(int32_t type);
    void PerformAttackHurt();
    // The current hurt cool-down; the stored one then grows by its delta up to its maximum.
    float GrowHurtCoolDown();
    // Landing footsteps on the landing motions (e01_behaviour.cpp).
    void UpdateLandingSound();
    // The attribute word of every hit body and ragdoll body.
    void SetBodiesAttribute(uint32_t attribute);
    // Ragdolls (e01_ragdoll.cpp): a switch that equals the ragdoll-on flag does nothing; on
    // builds the death or impact ragdoll, off tears the ragdoll down.
    virtual void SetRagdoll(bool on);
    virtual void SetImpactRagdoll(bool on);
    // Every frame while a ragdoll is on: the bodies drive the model's nodes.
    virtual void SyncRagdollPose();
    // Joints, bodies, the ragdoll head and the pivot joint go; the hit volumes stay off.
    void DestroyRagdoll();
    // The ragdoll body of a part; null when there is none.
    RigidBody* GetRagdollBody(int32_t part) const;
    // The small effect on the chest of a laser-sight kill (e01_blast.cpp).
    virtual void AttachLaserSightEffect();
    // The head shot off on a body of its own (e01_flying_head.cpp).
    virtual void SpawnFlyingHead();
    // Puts the world's gravity back when an impact lowered it and has not restored it yet.
    void RestoreImpactGravity();

    // Read-outs.
    int32_t GetStoredSpeedClass() const { return m_SpeedClass; }
    float GetLastWalkFrame() const { return m_LastWalkFrame; }
    int32_t GetFootstepCounter(int32_t foot) const { return foot == 0 || foot == 1 ? m_FootDown[foot] : 0; }
    int32_t GetEyeMount(int32_t i) const { return i >= 0 && i < kSoldierMaxEyes ? m_EyeMounts[i] : -1; }
    const std::map<int32_t, int32_t>& GetScars() const { return m_Scars; }
    // Marks a scar mesh (false when it is no scar id or already marked); scars stay marked.
    bool MarkScar(int32_t scar);
    int32_t GetScarCount() const { return m_ScarCount; }
    int32_t GetHurtType() const { return m_HurtType; }
    float GetHurtMotionCooldown() const { return m_HurtMotionCooldown; }
    bool IsFeignStartRequested() const { return m_FeignStartRequest != 0; }
    bool IsFeignStopRequested() const { return m_FeignStopRequest != 0; }
    bool IsFeignAttackActive() const { return m_FeignAttackActive != 0; }
    bool IsDebutFromParent() const { return m_DebutFromParent != 0; }
    const D3DXQUATERNION& GetDebutRotation() const { return m_DebutRotation; }
    const D3DXQUATERNION& GetDebutTurn() const { return m_DebutTurn; }
    const float* GetThrowPivot() const { return m_ThrowPivot; }
    float GetRagdollMass() const { return m_RagdollMass; }
    float GetDeathBreakingThreshold() const { return m_DeathBreakingThreshold; }
    float GetScriptBreakingThreshold() const { return m_ScriptBreakingThreshold; }
    float GetFadeOutTimer() const { return m_FadeOutTimer; }
    int32_t GetPreviousHurtType() const { return m_PreviousHurtType; }
    int32_t GetHurtCounter() const { return m_HurtCounter; }
    float GetHurtEndTime() const { return m_HurtEndTime; }
    float GetHurtFrameLength() const { return m_HurtFrameLength; }
    KaMotion* GetHurtMotion() const { return m_HurtMotion; }
    bool IsHurtEnabled() const { return m_HurtEnabled != 0; }
    bool IsLegHurtEnabled() const { return m_LegHurtEnabled != 0; }
    bool IsWholeBodyHurtEnabled() const { return m_WholeBodyHurtEnabled != 0; }
    bool IsWeaponFeignRunning() const { return m_WeaponFeignRunning != 0; }
    bool IsRagdollOn() const { return m_RagdollOn != 0; }
    bool AreShotReactionsEnabled() const { return m_ShotReactions != 0; }
    bool IsLaserSightKill() const { return m_LaserSightKill != 0; }
    bool IsExplosionDeath() const { return m_ExplosionDeath != 0; }
    bool IsFallingSkipped() const { return m_FallingSkip != 0; }
    bool IsExplodeSeEnabled() const { return m_ExplodeSeEnabled != 0; }
    bool IsLandingSoundPending() const { return m_LandingSoundPending != 0; }
    bool HasDeadMotionLimit() const { return m_DeadMotionLimit != 0; }
    KaMotion* GetDeadMotionLimitMotion() const { return m_DeadMotionLimitMotion; }
    float GetFallingStartFrame() const { return m_FallingStartFrame; }
    const D3DXVECTOR3& GetFallVelocity(int32_t i) const { return m_FallVelocity[i == 1 ? 1 : 0]; }
    const float* GetLastHitOffset() const { return m_LastHitOffset; }
    int32_t GetLastHitPart() const { return m_LastHitPart; }
    int32_t GetLastShooterKind() const { return m_LastShooterKind; }
    const float* GetLastShotDirection() const { return m_LastShotDirection; }
    EnemyShield* GetEnemyShield() const { return m_EnemyShield; }
    float GetImpactElapsed() const { return m_ImpactElapsed; }
    bool IsImpactGravityLowered() const { return m_ImpactGravityLowered != 0; }
    int32_t GetHeadShoulderWaistLink() const { return m_LinkOn; }
    float GetHeadShoulderWaistWeight() const { return m_LinkWeight; }
    int32_t GetHeadLookAt() const { return m_LookAtOn; }
    float GetHeadLookAtWeight() const { return m_LookAtWeight; }
    int32_t GetShoulderAim() const { return m_ShoulderAimOn; }
    float GetShoulderAimWeight() const { return m_ShoulderAimWeight; }

    // The two draw hooks of the extra pass: the first shows or hides each scar mesh, the second
    // restores the mesh's own material.
    static int32_t ScarDrawHook(void* form, const XwObject* object, const XwSubMesh* subMesh,
                                XwDrawState* draw);
    static int32_t ScarRestoreHook(void* form, const XwObject* object, const XwSubMesh* subMesh,
                                   XwDrawState* draw);

protected:
    EnemyForm_E01(Enemy* enemy, const SoldierFormTraits& traits);

    // The zero scale on node 13 that hides the E03's head cover while it shoots.
    void HideHeadCover();
    // Visibility, alpha, colour and the layer override of the body onto a detached part.
    void CopyLookTo(EntityObj* target) const;
    void PlayBaseMotion(KaMotion* motion);
    // A dust emitter of the common effect on the foot's node.
    void SpawnFootDust(int32_t foot, int32_t effect);

    // Behaviour steps (e01_behaviour.cpp).
    void UpdateTransformIn();
    void UpdateMoving();
    void UpdateAttackIn();
    void UpdateAttacking();
    void UpdateAttackOut();
    void UpdateFallingDown();
    void UpdateFallen();
    void UpdateTransformDead();
    void UpdateExplosionWave();
    void UpdateImpact();
    // The fade of the last 50 frames of t, with the attribute change when it crosses half alpha.
    void FadeStep(float t, float step);
    // The darkening between t = 80 and t = 50.
    void DarkenStep(float t);
    void RotationsOff();
    void RestartWeaponFeign();
    // Distance from the camera to the hips in the world.
    float DistanceFromCameraToHips();
    // The random part of a hurt length and the cool-down rule (e01_hurts.cpp).
    float UpBodyHurtLength(KaMotion* motion, MotionSlot* slot);
    float ApplyHurtCoolDown(float length);
    bool InAttackStates() const;
    // Overlay records: the delayed upper-body blend and the short leg or arm hurt.
    MotionSlot HurtBlendSlot(KaMotion* motion) const;
    MotionSlot HurtShortSlot(KaMotion* motion) const;
    void PlayBaseSlotHurt(KaMotion* motion);
    void StartWholeBodyHurt(int32_t type, bool randomLength);
    void PerformLegHurt(int32_t type);
    void PerformRunningHurt(int32_t type, int32_t motionIndex);
    // The camera lies on the soldier's -X side, more than `angleLimit` off its front.
    bool IsCameraOnMinusSide(float angleLimit) const;
    void PlaceScarEffect(int32_t scar);
    // Shot reaction steps (e01_hits.cpp).
    void ReactToShot(const Contact& contact, ShotRecord* shot);
    int32_t ChooseHurtType(int32_t sideType);
    // Procedures (e01_procs.cpp).
    void MoveByScriptOffset();
    void UnbindCameraNode();
    void BindShield();
    void UnbindShield();
    // Explode steps (e01_explode.cpp).
    void StartFall(KaMotion* current, bool special);
    // Ragdoll builders (e01_ragdoll.cpp).
    void BuildRagdoll() { BuildRagdollOf(E01RagdollKind::Death); }
    void BuildImpactRagdoll() { BuildRagdollOf(E01RagdollKind::Impact); }
    void BuildPinnedRagdoll() { BuildRagdollOf(E01RagdollKind::Pinned); }
    void BuildRagdollOf(E01RagdollKind kind);
    void SwitchRagdoll(bool on, E01RagdollKind kind);
    void CreateRagdollHead();
    void CreatePivotJoint();

    using DrawThunk = CallbackThunk<int32_t(const XwObject*, const XwSubMesh*, XwDrawState*)>;

    const SoldierFormTraits& m_Traits;

    // Aim and pose rotations.
    int32_t m_LinkOn = 0;
    float m_LinkWeight = 0.0f;
    float m_AimBlend = 0.0f;
    int32_t m_LookAtOn = 0;
    float m_LookAtWeight = 0.0f;
    D3DXQUATERNION m_LookAtState{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_ShoulderAimOn = 0;
    float m_ShoulderAimWeight = 0.0f;
    D3DXQUATERNION m_ShoulderAimRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Switches of the script procedures.
    int32_t m_BulletEmission = 1;
    int32_t m_HurtEnabled = 1;
    int32_t m_LegHurtEnabled = 1;
    int32_t m_WholeBodyHurtEnabled = 1;
    // Walk.
    int32_t m_SpeedClass = 0;
    int32_t m_FootDown[2] = {0, 0};
    int32_t m_FeignStartRequest = 0;
    int32_t m_FeignStopRequest = 0;
    float m_LastWalkFrame = 0.0f;
    D3DXVECTOR3 m_FallVelocity[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float m_FadeOutTimer = 0.0f;
    // Hurts.
    float m_HurtEndTime = 0.0f;
    float m_HurtMotionCooldown = 0.0f;
    int32_t m_HurtType = -1;
    float m_HurtFrameLength = 0.0f;
    int32_t m_HurtCounter = 0;
    int32_t m_PreviousHurtType = -1;
    KaMotion* m_HurtMotion = nullptr;
    // Debut.
    int32_t m_DebutFromParent = 0;
    D3DXQUATERNION m_DebutRotation{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXQUATERNION m_DebutTurn{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_FeignAttackActive = 0;
    int32_t m_WeaponFeignRunning = 1;
    // Ragdoll and detached head.
    int32_t m_RagdollOn = 0;
    PartBodyMap m_RagdollBodies;
    btTypedConstraint* m_Joints[kE01JointCount] = {};
    int32_t m_LastShooterKind = 0;
    int32_t m_LastHitPart = -1;
    float m_LastShotDirection[3] = {0.0f, 0.0f, 0.0f};
    EntityObj* m_RagdollHead = nullptr;
    EntityObj* m_FlyingHead = nullptr;
    RigidBody* m_FlyingHeadBody = nullptr;
    float m_DeathBreakingThreshold = 0.0f;
    float m_RagdollMass = 0.0f;
    float m_ScriptBreakingThreshold = 1000.0f;
    btTypedConstraint* m_PivotJoint = nullptr;
    float m_ThrowPivot[3] = {0.0f, 0.0f, 0.0f};
    SoldierRagdollRestLog m_RagdollRest;
    float m_FallingStartFrame = 0.0f;
    // Scars and their draw hooks.
    DrawThunk m_DrawHook;
    DrawThunk m_RestoreHook;
    std::map<int32_t, int32_t> m_Scars;
    int32_t m_ScarCount = 0;
    float m_LastHitOffset[3] = {0.0f, 0.0f, 0.0f};
    // Death.
    int32_t m_DeadMotionLimit = 0;
    KaMotion* m_DeadMotionLimitMotion = nullptr;
    int32_t m_LaserSightKill = 0;
    int32_t m_ExplodeSeEnabled = 1;
    int32_t m_ExplosionDeath = 0;  // E01 only
    int32_t m_LandingSoundPending = 0;
    KaMotion* m_LastLandingMotion = nullptr;
    EnemyShield* m_EnemyShield = nullptr;
    int32_t m_ShotReactions = 1;  // E01 only
    int32_t m_FallingSkip = 0;
    float m_ImpactElapsed = 0.0f;
    int32_t m_ImpactGravityLowered = 0;
    float m_ImpactGravityDrop = 0.0f;
    int32_t m_EyeMounts[kSoldierMaxEyes] = {-1, -1, -1, -1};
};

// The common effect of the foot dust for a ground attribute (bits 4..7); -1 for none.
int32_t E01FootDustEffect(uint32_t attribute);

// The factory's constructor of type 1, and the registration the factory makes when it is built.
EnemyForm* EnemyForm_E01_Create(Enemy* owner);
void EnemyForm_E01_Register();
