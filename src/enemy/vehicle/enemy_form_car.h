// EnemyForm_CAR: the base of every vehicle form (the enemy cars, motorcycle and trucks, the cars
// of the partner robots and their hostile copies, the boss's vehicle form). It is one model entity
// named after its enemy, riding on a binder node that follows the enemy's placeholder path node,
// playing its motions on itself, rolling its body when the path turns and shaking it when hit.
// It reacts to shots, damage, defeat and explosion waves, throws burning fragments and carries
// one attack mark. Concrete forms give the model, the type, the body parts and collision bodies,
// the weapons and ground effects, the transform motions and the explosion.
//
// InitAttachments, CreateBodyCollision and Main are also known as CreateParts,
// CreateBodyCollisions and Update. There are deliberately no forwarders under those names: a form
// defining one would hide it rather than override the hook, and CarShakeModule::Update is the
// shake's own step.
#pragma once

#include <cstdint>

#include "enemy/enemy_form.h"
#include "enemy/vehicle/car_shake_module.h"
#include "scene/entity/entity_obj.h"

class AllyShieldMark;
class CollisionShape;
class EntityNodeBinder;
class KaObject3D;
class PlixEffect;
class RigidBody;
class SceneNode;

inline constexpr int32_t ENEMY_FORM_TYPE_C01 = 43;
inline constexpr int32_t ENEMY_FORM_TYPE_C02 = 44;
inline constexpr int32_t ENEMY_FORM_TYPE_C03 = 45;
inline constexpr int32_t ENEMY_FORM_TYPE_C04 = 46;
inline constexpr int32_t ENEMY_FORM_TYPE_F04 = 47;
inline constexpr int32_t ENEMY_FORM_TYPE_C11 = 48;
inline constexpr int32_t ENEMY_FORM_TYPE_CAR_ZEPHYRKIN = 51;
inline constexpr int32_t ENEMY_FORM_TYPE_CAR_VALORIN = 52;
inline constexpr int32_t ENEMY_FORM_TYPE_CAR_CRAGWHEEL = 53;

// Categories and library flags of an enabled car body.
inline constexpr uint32_t kCarBodyGroup = 0x01000000u;
inline constexpr uint32_t kCarBodyMask = 0x14808000u;
// Body part whose node carries the rolling, shaking body.
inline constexpr int32_t kCarBodyNodePart = 1;
// Frames of game time between two sparks of body contacts.
inline constexpr double kCarContactSparkSpacing = 5.0;
inline constexpr float kCarRestingContactSpeedSq = 0.0001f;
inline constexpr float kCarSmallSparkDistance = 6.5f;

class EnemyForm_CAR : public EntityObj, public CarShakeModule, public EnemyForm {
public:
    ~EnemyForm_CAR() override;

    // Scene phases.
    void Main() override;
    void Draw() override;
    void PostDraw() override;

    // Operations every concrete car form gives.
    int32_t GetTypeId() const override = 0;
    void TransformIn(int32_t pose) override = 0;
    void TransformOut(int32_t pose) override = 0;
    float GetAttackInMotionLength() override = 0;
    float GetAttackOutMotionLength() override = 0;
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override = 0;
    int32_t GetBodyPartNode(int32_t bodyPart) override = 0;
    // Relative to the placeholder's path node: callers combine it with Enemy::GetWorldMatrix.
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override = 0;
    void Explode(int32_t kind) override = 0;

    // EnemyForm operations shared by the vehicles.
    void Initialize() override;
    void Release() override { RemoveFromScene(); }
    void OnBrokenIntoFragments() override;
    void SpareHookA() override {}
    // `motion` as for EntityObj's slots (null: none).
    void SetMotion(KaMotion* motion, int32_t blendFrames) override;
    void SetMotionLoop(KaMotion* motion, int32_t blendFrames) override;
    void ResetMotion() override { StopAllMotions(); }
    void SetMotionFrame(float frame) override { SetSlotFrame(0, frame); }
    float GetMotionFrame() override { return GetBaseSlot(0).frame; }
    float GetMaxMotionFrame() override { return GetMotionLastFrame(); }
    void SetMotionSpeed(float speed) override { SetSlotSpeed(0, speed); }
    bool IsMotionEnd() override { return IsMotionFinished(); }
    bool IsHumanoid() override { return false; }
    EntityObj* GetMotionEntity() override { return this; }
    EntityObj* GetEntity(int32_t /*bodyPart*/) override { return this; }
    // The one mark of the car; the body part is not consulted.
    void CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value) override;
    void RemoveAttackMark(int32_t bodyPart) override;
    bool IsAttackMarkExist(int32_t /*bodyPart*/) override { return m_AttackMark != nullptr; }
    bool IsAttackMarkDefeated(int32_t bodyPart) override;
    bool IsAttackMarkPlayEnded(int32_t bodyPart) override;
    // This car, node 0, half a unit up; the same for every body part.
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void CreateHighlightBorder(float r, float g, float b, float a) override;
    void RemoveHighlightBorder() override;
    // Keeps the target; the previous one is disposed of.
    void SetAimTarget(int32_t flag, AimTarget* target) override;
    bool IsAimEnabled() override { return m_AimEnabled != 0; }
    AimTarget* GetAimTarget() override { return m_AimTarget; }
    // `shot` is a ShotRecord.
    void OnShot(int32_t hitKind, const Contact& hit, void* shot) override;
    void OnDamaged(float damage) override;
    void OnDefeated() override;
    void OnDefeatedByExplosionWave() override;
    void SetEnableCollision(int32_t on) override;

    // Hooks of the car forms.
    virtual void SpawnExplosionEffect();
    virtual void UpdateSlopeTilt();
    virtual void PlayHitSound();
    virtual void PlayDefeatSound();
    virtual void InitAttachments() = 0;
    virtual void CreateBodyCollision() = 0;
    virtual void StartShake(int32_t hitKind, const Contact& hit) { CarShakeModule::StartShake(hitKind, hit); }
    // Aim flag 0 and the target forgotten, not disposed of.
    virtual void ForgetAimTarget();
    virtual void ReleaseAimTarget();
    // Creates effect `index` of the common bank on `node` after `delay` real-time frames; null
    // when the bank lacks it.
    virtual PlixEffect* CreateCommonEffect(int32_t index, SceneNode* node, int32_t layer, float delay);

    // Shared steps of the car forms.
    void SpawnHitEffect(int32_t hitKind, const Contact& hit);
    void SpawnWeaponHitEffect(int32_t hitKind, const Contact& hit, const void* shot);
    // PlayHitSound after `delay` game-speed frames, on a new node under `node`.
    void ScheduleHitSound(SceneNode* node, float delay);
    // One burning piece of the car: `model` is taken over by the piece's entity; the shape is
    // shared with the piece's body. spread[0] and spread[1] place the arm of the impulse.
    void SpawnFragment(KaObject3D* model, CollisionShape* shape, const KaVector& offset,
                       const float spread[2]);
    // The contact callback car forms put on their body rigid bodies.
    void OnBodyContact(const Contact* contact);
    // The listener of the enemy's path signal: the binder follows the enemy's current path node.
    void RebindToPath();

    float GetTiltAngle() const { return m_TiltAngle; }
    float GetTiltVelocity() const { return m_TiltVelocity; }
    float GetSlopeMaxAngle() const { return m_SlopeMaxAngle; }
    const KaMatrix& GetTiltMatrix() const { return m_TiltMatrix; }
    uint64_t GetLastSparkTime() const { return m_LastSparkTime; }
    float GetHeavyHitSoundCoolDown() const { return m_HeavyHitSoundCoolDown; }
    EntityNodeBinder* GetBinderNode() const { return m_BinderNode; }
    AttackMark* GetAttackMark() const { return m_AttackMark; }
    RigidBody* GetBodyCollision() const { return m_BodyCollision; }
    AllyShieldMark* GetAllyShieldMark() const { return m_AllyShieldMark; }

protected:
    // For the concrete forms' constructors: the model (owned) of their own bank.
    EnemyForm_CAR(Enemy* enemy, KaObject3D* model);
    // Takes the caller's reference; the previous body is released.
    void SetBodyCollision(RigidBody* body);
    void SetSlopeMaxAngle(float angle) { m_SlopeMaxAngle = angle; }

private:
    void StartMotion(KaMotion* motion, int32_t blendFrames, int32_t loop);
    // The translation of the body part's matrix placed by the enemy's world matrix.
    KaVector BodyPartWorldPosition(int32_t bodyPart);
    float DistanceToEnemy() const;
    void DisposeAimTarget();

    RigidBody* m_BodyCollision = nullptr;
    AttackMark* m_AttackMark = nullptr;
    float m_TiltAngle = 0.0f;
    float m_SlopeMaxAngle = 0.0f;
    float m_TiltVelocity = 0.0f;
    uint64_t m_LastSparkTime = 0;
    EntityNodeBinder* m_BinderNode = nullptr;
    KaMatrix m_TiltMatrix;
    int32_t m_AimEnabled = 0;
    AimTarget* m_AimTarget = nullptr;
    float m_HeavyHitSoundCoolDown = -1.0f;
    AllyShieldMark* m_AllyShieldMark = nullptr;
};
