// The two cars that are robots in disguise (C01 and C11): transform motions on a separate
// transform model between car and robot, sparks where the transforming model strikes the ground,
// attack states that pass in one frame, and the dead transform when destroyed.
#pragma once

#include <cstdint>

#include "enemy/vehicle/enemy_form_wheeled_car.h"

// Transform-motion frames at which a transforming model touches the ground.
inline constexpr float kTransformInSparkFrame = 16.0f;
inline constexpr float kTransformOutSparkFrame = 10.0f;
inline constexpr float kTransformSecondSparkFrame = 33.0f;
inline constexpr float kTransformSparkMinSpeed = 0.001f;
inline constexpr int32_t kNoMotion = -1;

class EnemyForm_TransformCar : public EnemyForm_WheeledCar {
public:
    struct Assets {
        EnemyForm_WheeledCar::Traits car;
        int32_t inMotion;
        // Transform-out motions of kinds 1, 2, 3 and any other kind.
        int32_t outMotions[4];
        int32_t deadMotion;
        const StageTexture* transformTextures;
        int32_t transformTextureCount;
        const StageTexture* deadTextures;
        int32_t deadTextureCount;
        // -1: none.
        int32_t variantSet;
    };

    void TransformIn(int32_t kind) override;
    void TransformOut(int32_t kind) override;
    void OnBrokenIntoFragments() override;
    float GetAttackInMotionLength() override;
    // Of the transform kind the enemy was given last.
    float GetAttackOutMotionLength() override;
    void UpdateTransform() override;
    void UpdateTransformSparks() override;

    float GetLastTransformFrame() const { return m_LastTransformFrame; }
    int32_t OutMotionOf(int32_t kind) const;

protected:
    EnemyForm_TransformCar(Enemy* enemy, const Assets& assets);

private:
    KaMotion* Motion(int32_t index) const;

    const Assets& m_Assets;
    float m_LastTransformFrame = 0.0f;
};
