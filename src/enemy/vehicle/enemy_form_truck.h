// The enemy trucks C04 (type 46) and F04 (type 47): vehicle forms without wheel animation,
// transform motions, explosion or weapon. Several box bodies on the cab (model node 0) and the long
// rear part (model node 7) meet shots and contacts where the truck is; only hits of kind 1 shake
// it.
#pragma once

#include <cstdint>

#include "enemy/vehicle/enemy_form_car.h"

inline constexpr int32_t BANK_F04 = 25;
inline constexpr int32_t BANK_C04 = 31;
// The enemy group with a narrower mask than a body part's.
inline constexpr uint32_t kTruckBodyGroup = 0x01000000u;
inline constexpr uint32_t kTruckBodyMask = 0x00808000u;
inline constexpr int32_t kTruckShakingHitKind = 1;

struct TruckBodyBox {
    float halfExtents[3];
    int32_t bodyPart;
    float offset[3];
};

class EnemyForm_Truck : public EnemyForm_CAR {
public:
    void InitAttachments() override;
    void CreateBodyCollision() override;
    void StartShake(int32_t hitKind, const Contact& hit) override;
    void TransformIn(int32_t /*kind*/) override {}
    void TransformOut(int32_t kind) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override;
    void Explode(int32_t /*kind*/) override {}

protected:
    EnemyForm_Truck(Enemy* enemy, int32_t bank, const TruckBodyBox* boxes, int32_t boxCount);

private:
    const TruckBodyBox* m_Boxes;
    int32_t m_BoxCount;
};

class EnemyForm_C04 : public EnemyForm_Truck {
public:
    explicit EnemyForm_C04(Enemy* enemy);
    void Main() override;
    int32_t GetTypeId() const override { return 46; }
};

class EnemyForm_F04 : public EnemyForm_Truck {
public:
    explicit EnemyForm_F04(Enemy* enemy);
    int32_t GetTypeId() const override { return 47; }
};

// The box tables in the order the bodies are made.
const TruckBodyBox* TruckBoxes(int32_t type, int32_t* count);

EnemyForm* EnemyForm_C04_Create(Enemy* owner);
EnemyForm* EnemyForm_F04_Create(Enemy* owner);
