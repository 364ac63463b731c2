// The enemy cars that steer: a part table of seven model nodes, the wheel animation, a transform
// entity that plays in the car's place, the dead transform's fall and bounce, and their common
// explosion, which breaks the enemy into the robot that drove the car.
#pragma once

#include <cstdint>

#include "enemy/vehicle/car_transform_entity.h"
#include "enemy/vehicle/car_wheels.h"
#include "enemy/vehicle/enemy_form_car.h"

inline constexpr float kCarDeadFallGravity = 20.0f;
inline constexpr float kCarDeadBounce = -0.3f;

class EnemyForm_WheeledCar : public EnemyForm_CAR {
public:
    ~EnemyForm_WheeledCar() override;

    void Main() override;
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override { return CarPartNode(m_PartNodes, bodyPart); }
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override;
    void Explode(int32_t kind) override;

    // The form's own steps, in the order Main runs them.
    virtual void UpdateTransform() = 0;
    // The wheels; returns the distance of this update.
    virtual float UpdateWheelNodes();
    virtual void UpdateTransformSparks() {}

    EntityObj* GetTransformEntity() const { return m_TransformEntity; }
    const CarWheels& GetWheels() const { return m_Wheels; }
    const float* GetDeadFallVelocity() const { return m_DeadFallVelocity; }

    struct Traits {
        int32_t type;
        int32_t bank;
        const char* wheelRadiusKey;
        float boomVolume;
        // The type the explosion leaves behind (E01 or E03).
        int32_t deadType;
        // The wreck's body stops colliding.
        bool clearsBodyMask;
    };

protected:
    EnemyForm_WheeledCar(Enemy* enemy, const Traits& traits);

    // The transform entity on object `object` of `bank` with the stage textures, the motion (null:
    // none) and, for the dead transform, the time source by the hurt-motion speed setting.
    void StartTransformEntity(int32_t bank, int32_t object, const StageTexture* textures, int32_t textureCount,
                              int32_t variantSet, KaMotion* motion, bool dead);
    // The dead transform on the given transform object and motion, falling from rest.
    void StartDeadTransform(int32_t bank, int32_t object, KaMotion* motion, const StageTexture* textures,
                            int32_t textureCount, int32_t variantSet);
    void HideTransformEntity();
    // Transform in: once the motion has played, the car again, moving.
    void EndTransformInWhenFinished();
    void EndDeadTransformWhenFinished();
    // Transform out: the car stays hidden.
    void EndTransformOutWhenFinished();
    float MotionLength(int32_t bank, int32_t motion) const;

    int32_t m_PartNodes[kCarPartCount] = {0, 1, 2, 3, 4, 5, 6};
    EntityObj* m_TransformEntity = nullptr;
    CarWheels m_Wheels;
    float m_DeadFallVelocity[3] = {0.0f, 0.0f, 0.0f};

private:
    void UpdateDeadFall();

    Traits m_Traits;
};

// The car's bank, or a bank that was freed under it: the enemy removes itself. True when it did.
bool RemoveEnemyWhenBankGone(Enemy* enemy, int32_t bank);
