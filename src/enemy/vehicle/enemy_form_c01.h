// EnemyForm_C01 (type 43): the E01 robot's car. It transforms between car and robot on a separate
// transform model, raises dust from two ground-effect generators behind it, lays four tyre-track
// strips on command and leaves an E01 behind when destroyed.
#pragma once

#include <cstdint>

#include "enemy/vehicle/enemy_form_transform_car.h"

class GroundEffectGenerator_Car;

inline constexpr int32_t BANK_C01 = 28;
inline constexpr int32_t kC01TrackSurfaceRoad = 1;
inline constexpr int32_t kC01TrackSurfaceGrass = 2;
inline constexpr float kC01TrackWidth = 0.34f;
inline constexpr float kC01TrackHalfWidth = 0.17f;
inline constexpr float kC01TrackDrop = -0.4f;
inline constexpr float kC01RearWheelOffset = -2.96f;
inline constexpr int32_t kC01DpTexSet = 17;

class EnemyForm_C01 : public EnemyForm_TransformCar {
public:
    explicit EnemyForm_C01(Enemy* enemy);

    int32_t GetTypeId() const override { return 43; }
    void InitAttachments() override;
    void CreateBodyCollision() override;
    void CallProc(int32_t proc) override;
    float UpdateWheelNodes() override;

    int32_t IsTrackEnabled() const { return m_TrackEnabled; }
    int32_t GetTrackSurface() const { return m_TrackSurface; }

private:
    void AddTrackPoints();

    int32_t m_TrackEnabled = 0;
    int32_t m_TrackSurface = kC01TrackSurfaceRoad;
};

// A ground-effect generator serving the C01 form (none: a generator without owner); the caller
// holds its first reference.
GroundEffectGenerator_Car* NewGroundEffectGenerator_Car(EnemyForm_C01* form);

EnemyForm* EnemyForm_C01_Create(Enemy* owner);
