// Enemy: one script-created enemy. A scene object on its own node that owns the hit points and the
// damage rule, an undrawn placeholder entity whose path motion places the enemy, the current form
// (and the previous one while a transformation plays out) and the explosion waves still pushing
// it. Transformation, following, mounts by kind, the B2C gauge, aim and the camera tests are
// declared here and built with the transformation code.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "app/delegate.h"
#include "enemy/entity_pose_prefetch.h"
#include "objects/attack_mark/attack_mark_info.h"
#include "scene/node/scene_node.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"

enum E_RAYCAST_TYPE : int32_t;
class CobotCollisionChecker;
class EnemyForm;
class EntityObj;
struct Contact;
class KaMotion;
class KaObject3D;

struct ExplosionHit {
    int32_t waveId;
    float energy;
    float energyLoss;
    float direction[3];
    int32_t kind;  // 0 oil drum, 1 missile, 2 shock wave
};

class Enemy : public SceneObj {
public:
    using DamageListener = K::UTILITY::Delegate1<float>;

    // Asks the factory first: an unknown or unregistered type prints a message naming it and
    // creates nothing (null). The enemy is on a new node under `parent`, which holds the
    // creator's reference.
    static Enemy* Create(int32_t id, int32_t type, SceneNode* parent, const KaVector& position,
                         const SceneNodeRotation& rotation, int32_t specialId);
    ~Enemy() override;
    // Enemies constructed and not yet destroyed, in the scene or not.
    static int64_t GetLiveCount();

    // Purges the spent explosion hits. With none held the hook notes itself empty (a purge would
    // do nothing) until RegisterExplosionHit adds one: most enemies are never in a wave.
    void Pre() override;
    void Main() override { Update(); }
    // Main reads its form's state first.
    void PrefetchHookState(uint16_t hooks) const override;

    // Record state the rest of the system reads.
    virtual int32_t GetScriptId() const { return m_Id; }
    virtual void GetMoveVelocity(KaVector* out) const;
    virtual void GetWorldMatrix(KaMatrix* out) const;
    virtual float GetHitPoints() const { return m_Hp; }
    virtual bool IsFinished() const { return m_Finished != 0; }
    // The manager, and a form that takes its enemy out, mark it; the first mark of an enemy that
    // was not defeated logs its removal.
    void SetFinished();

    // Damage and life.
    void ApplyDamage(float damage);
    void ApplyExplosionDamage(float damage);
    // Nothing when the maximum is 0 or less; never a negative damage below the floor.
    void ApplyDamagePercent(float percent, float floorPercent);
    // Damage, percents and forced percents that are not finite are ignored with a message; a
    // negative damage heals up to the maximum.
    void ForceReduceHpToPercent(float percent);
    void OnDamaged(float damage);
    void Die();
    bool RegisterExplosionHit(const float direction[3], int32_t kind, float energy, int32_t waveId);
    bool HasExplosionHits() const { return !m_ExplosionHits.empty(); }
    std::vector<ExplosionHit>& GetExplosionHits() { return m_ExplosionHits; }
    void HitByExplosionWave(int32_t player, const float direction[3], int32_t kind, float damage,
                            float energy, int32_t waveId, bool reaction);
    void Explode(int32_t kind);
    int32_t GetKillScore() const;
    void PurgeExplosionHits();
    void Update();

    // Position and path.
    void SetPath(KaObject3D* model, KaMotion* motion, int32_t pathNode);
    void SetPathMotion(KaMotion* motion);
    void SetPathFrame(float frame);
    void SetPathSpeed(float speed);
    float GetPathFrame() const;
    void SetPosition(const KaVector& position);
    void SetRotation(const SceneNodeRotation& angles);
    void GetPathPosition(KaVector* out) const;
    void GetPathAngles(SceneNodeRotation* out) const;
    void GetWorldPosition(KaVector* out) const;
    // Asks for what GetWorldMatrix reads for each of up to kPrefetchBatch enemies (null entries
    // skipped), one pointer level a pass over them all: the misses of a level overlap across the
    // enemies instead of following each enemy's chain one miss after another.
    static constexpr size_t kPrefetchBatch = kEntityPosePrefetchGroup;
    static void PrefetchWorldMatrices(Enemy* const* enemies, size_t count);
    // The same for what the walks over all enemies read first: each enemy's header and hot line,
    // then its form's header and state.
    static void PrefetchHotLines(Enemy* const* enemies, size_t count);
    // The enemy's own two of them, reading nothing of it.
    void PrefetchOwnLines() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_Id);
    }
    void SetFixSpeed(int32_t on, const KaVector& velocity);
    int32_t GetPose() const;
    void SetPose(int32_t pose) { m_ScriptPose = pose; }
    bool IsAttachedToCamera() const;

    // Forwarders to the current form.
    void StartFeignAttack();
    void Attack(int32_t kind);
    void StopFeignAttack();
    void SetState(int32_t state);
    int32_t GetState() const;
    void SetMotion(KaMotion* motion, int32_t value, int32_t loop);
    void ResetMotion();
    void ResetPath();
    void SetMotionFrame(float frame);
    float GetMotionFrame() const;
    float GetMaxMotionFrame() const;
    void SetMotionSpeed(float speed);
    bool IsMotionEnd() const;
    bool IsHumanoid() const;
    EntityObj* GetEntity(int32_t bodyPart) const;
    int32_t GetBodyPartNode(int32_t bodyPart) const;
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) const;
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) const;
    void SetEnableCollision(int32_t flag);
    void Unmount(int32_t id);
    void UnmountNotKill(int32_t id);
    void CallProc(int32_t proc);
    bool IsHighLightFinished() const;
    bool IsHurtPlayEnded() const;
    void Impact(float x, float y, float z, float parameter);
    void SetSpecialWeaponTag(int32_t kind, float carryTime, float extra);
    void SetTrackYOffset(float offset);
    void SetUseSpecialExplosionEffect(int32_t on);
    void SetEnableDraw(int32_t on);
    // Render switches of the current form's main entity (nothing without one).
    void SetRGBAddColor(float r, float g, float b);
    void EnableRGBAddForMaterialGlare(bool on);
    void EnableMaterialGlare(bool on);
    void SetSortGroup(int32_t group);
    // Keeps a copy of the description, then the form builds the mark on the body part.
    void CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float extra);
    const AttackMarkInfo& GetLastAttackMarkInfo() const { return m_LastAttackMark; }
    // The hit listener of the enemy's collision bodies: hands the hit to the current form.
    void OnShot(E_RAYCAST_TYPE type, const Contact& contact, void* shot);

    // Transformation, following, mounts, aim and the B2C gauge.
    // Nothing at 0 hit points or for a type the factory cannot make.
    void Transform(int32_t newType, int32_t pose);
    void TransformDead(int32_t newType);
    // Null changes nothing. The followed enemy is not counted: its destruction cancels following.
    void FollowEnemy(Enemy* enemy);
    void FollowCancel();
    // Only while following.
    void SetFollowPosOffset(const KaVector& offset);
    void SetFollowRotOffset(const SceneNodeRotation& offset);
    bool IsFollowing() const { return m_Following != 0; }
    Enemy* GetFollowedEnemy() const { return m_Followed; }
    const KaVector& GetFollowPosOffset() const { return m_FollowPosOffset; }
    const SceneNodeRotation& GetFollowRotOffset() const { return m_FollowRotOffset; }
    int32_t MountEffect(int32_t bank, int32_t index, int32_t bodyPart, float x, float y, float z,
                        const SceneNodeRotation& angles, float scale, int32_t realTime, float speed,
                        int32_t sortGroup, int32_t bulletMode, int32_t eye);
    int32_t MountLight(int32_t light, int32_t bodyPart, float x, float y, float z,
                       const SceneNodeRotation& angles);
    int32_t MountModel(int32_t bank, int32_t index, int32_t bodyPart, float x, float y, float z,
                       const SceneNodeRotation& angles, const KaVector& scale);
    // The checker on a new node under the scene root; a second bind replaces the first.
    void BindImpactor(const float halfExtents[3], const float offset[3]);
    void RemoveImpactor();
    CobotCollisionChecker* GetImpactor() const { return m_Impactor; }
    void SetAimAtPlayer(int32_t on);
    void SetAimAtEnemy(int32_t on, int32_t enemyId, int32_t bodyPart);
    void CreateB2CHpGauge();
    void RemoveB2CHpGauge();
    void DrawHpGauge();
    void Draw() override { DrawHpGauge(); }
    int32_t GetGaugeFrontSlot() const { return m_GaugeFront; }
    int32_t GetGaugeBackSlot() const { return m_GaugeBack; }
    bool IsGaugeShown() const { return m_GaugeShown != 0; }
    bool IsInCameraView() const;
    bool IsVisibleFromCamera() const;

    // Fields the forms and scripts switch.
    int32_t GetId() const { return m_Id; }
    int32_t GetTypeId() const { return m_TypeId; }
    int32_t GetSpecialId() const { return m_SpecialId; }
    float GetMaxHitPoints() const { return m_MaxHp; }
    void SetHitPoints(float hp) { m_Hp = hp; }
    void SetMaxHitPoints(float hp) { m_MaxHp = hp; }
    bool IsKillable() const { return m_Killable != 0; }
    void SetKillable(int32_t on) { m_Killable = on; }
    bool IsEnergyWaveDamageable() const { return m_EnergyWaveDamage != 0; }
    void SetEnergyWaveDamage(int32_t on) { m_EnergyWaveDamage = on; }
    int32_t GetBodyPartWaveDamage() const { return m_BodyPartWaveDamage; }
    void SetBodyPartWaveDamage(int32_t on) { m_BodyPartWaveDamage = on; }
    int32_t GetAttackMarkWaveDamage() const { return m_AttackMarkWaveDamage; }
    void SetAttackMarkWaveDamage(int32_t on) { m_AttackMarkWaveDamage = on; }
    int32_t GetViewCheck() const { return m_ViewCheck; }
    void SetViewCheck(int32_t on) { m_ViewCheck = on; }
    void SetNewStandPose(int32_t on) { m_NewStandPose = on; }
    EnemyForm* GetForm() const { return m_Form; }
    EnemyForm* GetPreviousForm() const { return m_PreviousForm; }
    // Hands `form` the previous slot; the transformation code uses it.
    void SetPreviousForm(EnemyForm* form) { m_PreviousForm = form; }
    EntityObj* GetPlaceholder() const { return m_Placeholder; }
    int32_t GetPathNodeIndex() const { return m_PathNode; }

    void AddDamagedListener(const DamageListener& listener) { m_Damaged.insert(listener); }
    K::UTILITY::Signal0& GetDefeatedSignal() { return m_Defeated; }
    K::UTILITY::Signal0& GetPathSetSignal() { return m_PathSet; }

    // The count of C01 forms that turned into E01s, less the E01 enemies destroyed; never negative.
    static int64_t GetTransformedE01Count();
    static void SetTransformedE01Count(int64_t count);

protected:
    // A record with no node, placeholder or form, for stand-ins of the record.
    Enemy();

private:
    Enemy(int32_t id, int32_t type, SceneNode* parent, const KaVector& position,
          const SceneNodeRotation& rotation, int32_t specialId);
    void RunDamageHooks(float damage);
    // True (with a message naming the enemy) when `value` is NaN or an infinity.
    bool RefuseNonFinite(const char* what, float value) const;
    void TakeHitPoints(float damage);
    void ReleasePreviousForm();
    // The automated-test mode's one line for the enemy's end ("defeated" or "removed").
    void LogEnd(const char* how);
    bool HasPathMotion() const;
    void FollowUpdate();
    void OnFollowedDestroyed();
    K::UTILITY::Delegate0<void> FollowedDestroyedListener();
    void ReadGaugeTuning();
    // The current form becomes the previous one; false (nothing changed) when no form was made.
    bool HandOverToNewForm(int32_t newType);

    // The rest of the line after the object's header.
    EnemyForm* m_PreviousForm = nullptr;
    int32_t m_Following = 0;
    int32_t m_DamageDepth = 0;
    int32_t m_EndLogged = 0;  // its defeat or removal is in the automated-test log
    int32_t m_FixSpeed = 0;
    // Read by every frame's update and by the walks over all enemies that come after the scene's
    // (auto-aim, the state check): on one line of their own.
    alignas(64) int32_t m_Id = 0;
    int32_t m_TypeId = 0;
    int32_t m_SpecialId = -1;
    float m_Hp = 0.0f;
    float m_MaxHp = 0.0f;
    int32_t m_Killable = 1;
    EnemyForm* m_Form = nullptr;
    int32_t m_Finished = 0;
    EntityObj* m_Placeholder = nullptr;
    int32_t m_PathNode = 0;
    // Read by the Pre hook every frame: within the lines the scene walk fetches ahead for it.
    std::vector<ExplosionHit> m_ExplosionHits;
    K::UTILITY::Signal0 m_PathSet;
    std::set<DamageListener> m_Damaged;
    K::UTILITY::Signal0 m_Defeated;
    KaVector m_FixVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    KaMatrix m_PathLocal;
    int32_t m_ScriptPose = -1;
    int32_t m_EnergyWaveDamage = 0;
    int32_t m_BodyPartWaveDamage = 1;
    int32_t m_AttackMarkWaveDamage = 0;
    int32_t m_ViewCheck = 1;
    int32_t m_NewStandPose = 0;
    AttackMarkInfo m_LastAttackMark;
    CobotCollisionChecker* m_Impactor = nullptr;
    Enemy* m_Followed = nullptr;
    KaVector m_FollowPosOffset{0.0f, 0.0f, 0.0f, 1.0f};
    SceneNodeRotation m_FollowRotOffset;
    int32_t m_GaugeFront = -1;
    int32_t m_GaugeBack = -1;
    int32_t m_GaugeDelay = 0;
    int32_t m_GaugeDelayCounter = 0;
    int32_t m_GaugeShown = 0;
    float m_GaugeMaxScale = 0.0f;
    float m_GaugeMinScale = 0.0f;
    float m_GaugeMaxDistance = 0.0f;
    float m_GaugeHeightOffset = 0.0f;
};

// A new entity owning the model, bound to the body part's node of the part's entity at the offset
// (16-bit angles); the binder holds it. Null, the model not taken, without the enemy, the model or
// a part entity on a node.
EntityObj* AttachModelToBodyPart(Enemy* enemy, int32_t bodyPart, KaObject3D* model, const KaVector& position,
                                 const SceneNodeRotation& rotation);
