// EnemyForm_E08P: the allied flying E08 of enemy type 36. Scripts place and move it; it cannot be
// killed, fires the friendly two-barrel light gun and has nine hit volumes.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"

inline constexpr int32_t kE08PTypeId = 36;
inline constexpr int32_t kE08PBank = 22;
inline constexpr int32_t kE08PModel = 1;

enum : int32_t {
    BODY_PART_AIRCRAFT_BODY = 289,
    BODY_PART_AIRCRAFT_LEFT_ENGINE = 290,
    BODY_PART_AIRCRAFT_RIGHT_ENGINE = 291,
    BODY_PART_AIRCRAFT_LEFT_CANNON = 292,
    BODY_PART_AIRCRAFT_RIGHT_CANNON = 293,
    BODY_PART_AIRCRAFT_LEFT_SUB_CANNON = 294,
    BODY_PART_AIRCRAFT_RIGHT_SUB_CANNON = 295,
};

class EnemyForm_E08P_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_E08P_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_E08P : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_E08P(Enemy* enemy);

    int32_t GetTypeId() const override { return kE08PTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t /*kind*/) override {}

    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }
};

EnemyForm* EnemyForm_E08P_Create(Enemy* owner);
