// EnemyForm_MARK: the invisible carrier of attack marks, enemy type 42. It stands on the common
// dummy model with a small box and two lamp anchors of the evil Cragwheel's car, cannot be killed,
// and reacts to its marks and to explosion waves as the evil Cragwheel's instance A does.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"

inline constexpr int32_t kMarkTypeId = 42;

enum : int32_t {
    BODY_PART_EVILCRAGWHEEL_CAR_MARK_LEFT_LAMP = 75,
    BODY_PART_EVILCRAGWHEEL_CAR_MARK_RIGHT_LAMP = 76,
};

class EnemyForm_MARK_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_MARK_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_MARK : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_MARK(Enemy* enemy);

    int32_t GetTypeId() const override { return kMarkTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t /*kind*/) override {}
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;
    void SetEnableCollision(int32_t on) override;

    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    // Every mark is a plain one with the last value 0, whatever its kind and the value passed.
    AttackMark* NewAttackMark(const AttackMarkInfo& info, EntityObj* anchor, int32_t node, const KaMatrix& matrix,
                              float value) override;
    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }
};

EnemyForm* EnemyForm_MARK_Create(Enemy* owner);
void EnemyForm_MARK_Register();
