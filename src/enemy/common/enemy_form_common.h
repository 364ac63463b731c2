// EnemyForm_COMMON: the form of type 0, a model with no behaviour of its own. The script picks its
// model at creation and its motions, hangs attack marks on it and drives it through a fixed set of
// ready-made actions (CallProc): bullets towards points or enemies, foot dust, wheel dust, a column
// collision, a friendly light gun and adjustments of mounted equipment. It never changes its state
// by itself and takes no damage through its model.
#pragma once

#include <cstdint>
#include <map>

#include "enemy/enemy_form.h"
#include "scene/entity/entity_obj.h"

class AttackMark;
class Bullet;
class EntityNodeBinder;
class KaObject3D;

inline constexpr int32_t ENEMY_FORM_TYPE_COMMON = 0;
inline constexpr int32_t kCommonBodyPartNodeFirst = 0x10000;
inline constexpr int32_t kCommonBodyPartNodeLast = 0x1FFFF;
inline constexpr int32_t BODY_PART_MOTHERSHIP_DOOR_ATTACK_MARK_1 = 439;
inline constexpr int32_t BODY_PART_MOTHERSHIP_DOOR_ATTACK_MARK_2 = 440;
inline constexpr const char* kCommonColumnShapeName = "KVG_O_O_St3_KD_Boss_Column.col";

class EnemyForm_COMMON : public EntityObj, public EnemyForm {
public:
    // The model of (EX_PARAM1, EX_PARAM2) when the script passed two or more extra parameters and
    // that model exists, else model 0 of the common bank.
    explicit EnemyForm_COMMON(Enemy* enemy);
    ~EnemyForm_COMMON() override;

    void Initialize() override {}
    void Release() override { RemoveFromScene(); }
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_COMMON; }
    void SetMotion(KaMotion* motion, int32_t blendFrames) override;
    void SetMotionLoop(KaMotion* motion, int32_t blendFrames) override;
    void ResetMotion() override { StopAllMotions(); }
    void SetMotionFrame(float frame) override { EntityObj::SetMotionFrame(frame); }
    float GetMotionFrame() override { return EntityObj::GetMotionFrame(); }
    float GetMaxMotionFrame() override { return GetMotionLastFrame(); }
    void SetMotionSpeed(float speed) override { EntityObj::SetMotionSpeed(speed); }
    bool IsMotionEnd() override { return IsMotionFinished(); }
    bool IsHumanoid() override { return false; }
    EntityObj* GetMotionEntity() override { return this; }
    EntityObj* GetEntity(int32_t /*bodyPart*/) override { return this; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    // Relative to the enemy: callers combine it with Enemy::GetWorldMatrix.
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override;
    void CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value) override;
    void RemoveAttackMark(int32_t bodyPart) override;
    bool IsAttackMarkExist(int32_t bodyPart) override { return m_AttackMarks.count(bodyPart) != 0; }
    bool IsAttackMarkDefeated(int32_t bodyPart) override;
    bool IsAttackMarkPlayEnded(int32_t bodyPart) override;
    void SetAttackMarkLast(int32_t bodyPart, int32_t flag) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void CreateHighlightBorder(float r, float g, float b, float a) override;
    void RemoveHighlightBorder() override;
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;
    void CallProc(int32_t proc) override;

    AttackMark* GetAttackMark(int32_t bodyPart) const;
    size_t GetAttackMarkCount() const { return m_AttackMarks.size(); }

private:
    // Actions of CallProc.
    void ChangeModel();
    void SetNodeRotation();
    void SetEquipmentScale();
    void BindGroundEffects();
    void SetNodeScale();
    void BindColumnCollision();
    void BindWalkEffect();
    void BindE08Weapon();
    void EnableGlareForEquipment();
    void ShootProc(int32_t proc);
    void ShootVaskCustom();

    // The point (x, y, z) in the frame of a model node, in world space.
    KaVector PointInNodeFrame(int32_t node, float x, float y, float z) const;
    const KaMatrix& EntityNodeWorld() const;

    std::map<int32_t, AttackMark*> m_AttackMarks;
};

// The factory's constructor of type 0.
EnemyForm* EnemyForm_COMMON_Create(Enemy* owner);
// Puts the constructor into the factory for type 0 (the factory does so when it is made).
void EnemyForm_COMMON_Register();
