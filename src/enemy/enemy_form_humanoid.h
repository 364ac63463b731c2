// EnemyForm_Humanoid: the shared base of every robot, soldier, flyer, dinosaur, partner-robot actor
// and prop form. The form is its own model (an EntityObj on a binder node that follows the enemy's
// placeholder) and implements the EnemyForm operations all those forms share: motion control of
// the main model, body-part queries, attack marks, the reaction to player shots (effects, delayed
// hit sound, damage with the critical bonus, score, statistics, achievements, item drop), defeat
// credit, explosions, the defeat voice, explosion-wave pushes on ragdoll bodies and the hurt gate.
// Concrete forms give the body-part table, the parts and the behaviour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "app/delegate.h"
#include "enemy/enemy_form.h"
#include "enemy/shot_record.h"
#include "scene/entity/entity_obj.h"

class AllyShieldMark;
class EntityNodeBinder;
class KaMotion;
class PlixEffect;
class RigidBody;
class SceneNode;

inline constexpr int32_t kHumanoidKeyNodeCount = 10;
inline constexpr uint32_t kHumanoidPartGroup = 0x01000000u;
inline constexpr uint32_t kHumanoidPartMask = 0x14808000u;

class EnemyForm_Humanoid : public EntityObj, public EnemyForm {
public:
    using PartBodyMap = std::map<int32_t, RigidBody*>;
    using AttackMarkMap = std::map<int32_t, AttackMark*>;

    explicit EnemyForm_Humanoid(Enemy* enemy);
    ~EnemyForm_Humanoid() override;

    // Scene phases.
    void Main() override;
    void Draw() override;
    void PostDraw() override;

    // Operations every concrete form gives.
    int32_t GetTypeId() const override = 0;
    void TransformIn(int32_t pose) override = 0;
    void TransformOut(int32_t pose) override = 0;
    float GetAttackInMotionLength() override = 0;
    float GetAttackOutMotionLength() override = 0;
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override = 0;
    int32_t GetBodyPartNode(int32_t bodyPart) override = 0;
    void Explode(int32_t kind) override = 0;

    // EnemyForm operations shared by the humanoid forms.
    void Initialize() override;
    void Release() override;
    void OnBrokenIntoFragments() override;
    void SpareHookA() override {}
    // A motion of a bank (null: none).
    void SetMotion(KaMotion* motion, int32_t blendFrames) override;
    void SetMotionLoop(KaMotion* motion, int32_t blendFrames) override;
    void ResetMotion() override;
    void SetMotionFrame(float frame) override;
    float GetMotionFrame() override;
    float GetMaxMotionFrame() override;
    void SetMotionSpeed(float speed) override;
    bool IsMotionEnd() override;
    bool IsHumanoid() override { return true; }
    EntityObj* GetMotionEntity() override { return this; }
    EntityObj* GetEntity(int32_t /*bodyPart*/) override { return this; }
    // The part's node matrix of the current pose, in the form's model space.
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override;
    void CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value) override;
    void RemoveAttackMark(int32_t bodyPart) override;
    // Part -1 asks for any mark.
    bool IsAttackMarkExist(int32_t bodyPart) override;
    bool IsAttackMarkDefeated(int32_t bodyPart) override;
    bool IsAttackMarkPlayEnded(int32_t bodyPart) override;
    void SetAttackMarkLast(int32_t bodyPart, int32_t flag) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void UpdateAttackMarksHook(int32_t /*a*/, int32_t /*b*/) override {}
    void OnAfterExplosionWaveHit() override {}
    void ConnectAttackMark(AttackMark* mark) override;
    void DisconnectAttackMark(AttackMark* /*mark*/) override {}
    void CreateHighlightBorder(float r, float g, float b, float a) override;
    void RemoveHighlightBorder() override;
    // Takes ownership of the target; the previous one is released.
    void SetAimTarget(int32_t flag, AimTarget* target) override;
    bool IsAimEnabled() override { return m_AimFlag != 0; }
    AimTarget* GetAimTarget() override { return m_AimTarget; }
    // `shot` is a ShotRecord.
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void OnDefeated() override;
    void SetEnableCollision(int32_t on) override;

    // Hooks of the humanoid forms.
    virtual void OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                 const ShotHitInfo& /*shot*/) {}
    virtual void OnAttackMarkDefeated(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                      const ShotHitInfo& /*shot*/) {}
    virtual void SpawnBodyPartExplosion(int32_t part);
    virtual void SpawnExplosion(float scale, const KaVector& offset);
    // Runs the script statement that tells the stage script the enemy ignores this damage.
    virtual void IgnoreDamage(float value);
    // Element i of the fixed key-node table; 0 outside 0..9.
    virtual int32_t GetKeyNodeIndex(int32_t i);
    virtual void CreateParts() = 0;
    virtual void CreateBodyPartCollisions() = 0;
    virtual void UpdateBehaviour() = 0;
    virtual bool QueryFormFlagA() { return false; }
    virtual bool QueryFormFlagB() { return false; }
    virtual bool UsesHeavyHitEffect() { return false; }
    virtual bool IsCriticalHit(const Contact& contact, const ShotRecord& shot);
    virtual void PlayHitSound();
    virtual void PlayHeavyHitSound();
    virtual void PlayDefeatVoice(int32_t flag);
    virtual KaMotion* GetActionMotion(int32_t action, float speed, int32_t kind, int32_t variant) = 0;
    virtual void AdjustPose() {}
    virtual void SpawnPowerHitEffect(int32_t type, const Contact& contact, const ShotRecord& shot);
    virtual void SpawnHitEffect(int32_t type, const Contact& contact);
    // Aim flag 0 and the target pointer cleared; the target is not released.
    virtual void ForgetAimTarget();
    virtual void ClearAimTarget();
    // Pushes every body by each of the enemy's explosion-hit records and spends their energy.
    virtual void ApplyExplosionPush(const PartBodyMap& bodies);
    virtual void PlayExplodeSe() {}
    // Creates effect `index` of the common bank on `node` (layer 11, unit scale) after `delay`
    // real-time frames; null when the bank lacks it.
    virtual PlixEffect* CreateCommonEffect(int32_t index, SceneNode* node, float delay);
    // The mark CreateAttackMark stores: the controllable kind for descriptions of kinds 13 to 16,
    // else a plain mark.
    virtual AttackMark* NewAttackMark(const AttackMarkInfo& info, EntityObj* anchor, int32_t node,
                                      const KaMatrix& matrix, float value);

    // For the forms.
    // A game-speed timer on a new child node of `parent` that plays the hit sound after `delay`.
    void StartTimer(SceneNode* parent, float delay);
    static float DistanceFromCamera(float x, float y, float z);
    bool ShouldPlayHurt(float probability);
    void BlockHurtFor(float frames);
    void MarkHurtTime();
    void SetHurtMode(int32_t mode) { m_HurtMode = mode; }
    int32_t GetHurtMode() const { return m_HurtMode; }
    void SetExplodeSeByDistance(int32_t on) { m_ExplodeSeByDistance = on; }
    bool IsExplodeSeByDistance() const { return m_ExplodeSeByDistance != 0; }
    float GetMaxDistanceForExplodeSe() const { return m_MaxDistanceForExplodeSe; }
    void SetMaxDistanceForExplodeSe(float value) { m_MaxDistanceForExplodeSe = value; }

    int32_t GetLastHitPlayer() const { return m_LastHitPlayer; }
    int32_t GetLastHitSoundIndex() const { return m_LastHitSoundIndex; }
    const PartBodyMap& GetPartBodies() const { return m_PartBodies; }
    const AttackMarkMap& GetAttackMarks() const { return m_AttackMarks; }
    AttackMark* GetAttackMark(int32_t part) const;
    EntityNodeBinder* GetFormNode() const { return m_Node; }
    AllyShieldMark* GetAllyShieldMark() const { return m_AllyShieldMark; }
    K::UTILITY::Signal0& GetOwnerShotSignal() { return m_OwnerShotSignal; }

protected:
    // Takes the caller's reference of the body; a repeated part releases the previous body.
    void AddPartBody(int32_t part, RigidBody* body);
    // Takes ownership.
    void SetAllyShieldMark(AllyShieldMark* mark);

private:
    void OnEnemyPathChanged();
    void OnAttackMarkTimeUp() { m_HurtMode = 2; }
    void StartMotion(KaMotion* motion, int32_t blendFrames, int32_t loop);
    void CreditKill(int32_t player);
    void DropSpecialItem(int32_t player);
    // Random index 0..3 that never repeats the previous one.
    int32_t NextHitSoundIndex();
    static void SetBlastLight(PlixEffect* effect);

    K::UTILITY::Signal0 m_OwnerShotSignal;
    int32_t m_LastHitPlayer = -1;
    double m_LastHurtTime = 0.0;
    float m_HurtBlockedUntil = 0.0f;
    int32_t m_HurtMode = 0;
    PartBodyMap m_PartBodies;
    AttackMarkMap m_AttackMarks;
    EntityNodeBinder* m_Node = nullptr;
    int32_t m_AimFlag = 0;
    AimTarget* m_AimTarget = nullptr;
    int32_t m_LastHitSoundIndex = -1;
    int32_t m_ExplodeSeByDistance = 0;
    float m_MaxDistanceForExplodeSe = 0.0f;
    AllyShieldMark* m_AllyShieldMark = nullptr;
};

// A new node under the hit body's owner node at the contact point (in the body's frame); with
// `alignNormal` its Y axis turns onto the contact normal. Null without an owner node; the caller
// releases its reference.
SceneNode* NewHitContactNode(const Contact& contact, bool alignNormal);

// Formats the script statement of IgnoreDamage into out (C locale, bounded). False (out empty) for a
// non-finite value or a buffer too small.
bool FormatIgnoreDamageStatement(char* out, size_t size, int32_t enemyId, float value);
