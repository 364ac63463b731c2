// EnemyForm_C11 (type 48): the other robot car. It transforms like the C01, without dust or tyre
// tracks, and leaves an E01 behind when destroyed.
#pragma once

#include <cstdint>

#include "enemy/vehicle/enemy_form_transform_car.h"

inline constexpr int32_t BANK_C11 = 33;

class EnemyForm_C11 : public EnemyForm_TransformCar {
public:
    explicit EnemyForm_C11(Enemy* enemy);

    int32_t GetTypeId() const override { return 48; }
    void InitAttachments() override {}
    void CreateBodyCollision() override;
};

EnemyForm* EnemyForm_C11_Create(Enemy* owner);
