// EnemyForm_C02 (type 44): the E02 robot's motorcycle. Its two wheel nodes spin with the distance
// driven (no steering); every hit outside a random cool-down starts a body shake of its own in
// place of the vehicle base's; transform motions on a separate model turn it into the robot and
// back; destroyed, the wreck flies off as one burning fragment and the enemy ends.
#pragma once

#include <cstdint>

#include "enemy/vehicle/enemy_form_car.h"

inline constexpr int32_t BANK_C02 = 29;
// A y amplitude below this gets a random share on top.
inline constexpr float kC02MinYawAmplitude = 0.3f;
// Share of the shake left once its kicked start is over.
inline constexpr float kC02ShakeKickedShare = 0.6f;

class EnemyForm_C02 : public EnemyForm_CAR {
public:
    explicit EnemyForm_C02(Enemy* enemy);
    ~EnemyForm_C02() override;

    void Main() override;
    void Initialize() override;
    int32_t GetTypeId() const override { return 44; }
    void TransformIn(int32_t kind) override;
    void TransformOut(int32_t kind) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override;
    void Explode(int32_t kind) override;
    void OnShot(int32_t hitKind, const Contact& hit, void* shot) override;
    void InitAttachments() override;
    void CreateBodyCollision() override;

    virtual void UpdateTransform();
    virtual void StartBodyShake(int32_t hitKind, const Contact& hit);
    virtual void UpdateBodyShake();
    void SpawnBreakFragment();

    EntityObj* GetTransformEntity() const { return m_TransformEntity; }
    int32_t GetSpinAngle() const { return m_SpinAngle; }
    float GetBodyShakeTimeLeft() const { return m_BodyShakeTimeLeft; }
    const float* GetBodyShakeAmplitude() const { return m_BodyShakeAmplitude; }
    const float* GetBodyShakeMaxAngle() const { return m_BodyShakeMaxAngle; }
    const float* GetBodyShakeKick() const { return m_BodyShakeKick; }
    const KaMatrix& GetBodyShakeMatrix() const { return m_BodyShakeMatrix; }
    float GetBodyShakeCoolDownLeft() const { return m_BodyShakeCoolDownLeft; }
    int32_t IsBodyShakeReady() const { return m_BodyShakeReady; }

private:
    void StartTransform(int32_t motion);

    EntityObj* m_TransformEntity = nullptr;
    int32_t m_SpinAngle = 0;
    float m_WheelRadius = 0.0f;
    float m_BodyShakeTimeLeft = -1.0f;
    float m_BodyShakeTime = 0.0f;
    float m_BodyShakeAmplitude[3] = {0.0f, 0.0f, 0.0f};
    float m_BodyShakeMaxAngle[3] = {0.0f, 0.0f, 0.0f};
    KaMatrix m_BodyShakeMatrix;
    float m_BodyShakeKick[3] = {0.0f, 0.0f, 0.0f};
    float m_BodyShakeCoolDownLeft = 0.0f;
    int32_t m_BodyShakeReady = 1;
};

EnemyForm* EnemyForm_C02_Create(Enemy* owner);
