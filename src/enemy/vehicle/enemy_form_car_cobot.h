// The car forms of the partner robots and their hostile copies (types 50 to 55). None of them is
// destroyed as a car and none rolls its body: they add a box body whose contacts strike sparks, the
// steering and spinning wheels (which creep on while the car stands), ground effects under some
// of them and, for Zephyrkin's car, two procedures that swap its model.
#pragma once

#include <cstdint>

#include "enemy/vehicle/car_wheels.h"
#include "enemy/vehicle/enemy_form_car.h"

inline constexpr int32_t ENEMY_FORM_TYPE_CAR_VASK = 50;
inline constexpr int32_t ENEMY_FORM_TYPE_CAR_EVILZEPHYRKIN = 54;
inline constexpr int32_t ENEMY_FORM_TYPE_CAR_EVILCRAGWHEEL = 55;
inline constexpr int32_t BANK_Zephyrkin = 5;
inline constexpr int32_t BANK_Cragwheel = 6;
inline constexpr int32_t BANK_Valorin = 7;
inline constexpr int32_t BANK_Vask = 8;
inline constexpr int32_t BANK_EvilZephyrkin = 145;
inline constexpr int32_t BANK_EvilCragwheel = 147;
inline constexpr float kVaskAimScatter = 2.0f;
// GmMgr_GetStageNo of Stage2.
inline constexpr int32_t kStage2 = 1;

class EnemyForm_CAR_COBOT : public EnemyForm_CAR {
public:
    void UpdateSlopeTilt() override {}
    void InitAttachments() override {}
    void CreateBodyCollision() override {}
    virtual void BeforeBaseUpdate() {}
    virtual void UpdateWheelNodes();

    void TransformIn(int32_t /*kind*/) override {}
    void TransformOut(int32_t /*kind*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override { return CarPartNode(m_PartNodes, bodyPart); }
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override;
    void Explode(int32_t /*kind*/) override {}

    const CarWheels& GetWheels() const { return m_Wheels; }

protected:
    EnemyForm_CAR_COBOT(Enemy* enemy, KaObject3D* model, float wheelRadius);
    // The hostile and partner cars: moving, not killable, with their texture-variant set.
    void SetUpUnkillable(int32_t variantSet);
    // The box body of the car as body part 1, its contacts striking sparks.
    void CreateBoxBody(const float halfExtents[3], const float offset[3]);

    int32_t m_PartNodes[kCarPartCount] = {0, 1, 2, 3, 4, 5, 6};
    CarWheels m_Wheels;
};

// The allied unit's car: no body, killable, no ground effects; a transform away ends at once and
// aim targets scatter.
class EnemyForm_CAR_VASK : public EnemyForm_CAR_COBOT {
public:
    explicit EnemyForm_CAR_VASK(Enemy* enemy);
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_CAR_VASK; }
    void Main() override { EnemyForm_CAR::Main(); }
    void TransformOut(int32_t kind) override;
    void SetAimTarget(int32_t flag, AimTarget* target) override;
};

class EnemyForm_CAR_ZEPHYRKIN : public EnemyForm_CAR_COBOT {
public:
    explicit EnemyForm_CAR_ZEPHYRKIN(Enemy* enemy);
    ~EnemyForm_CAR_ZEPHYRKIN() override;
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_CAR_ZEPHYRKIN; }
    void Main() override;
    void InitAttachments() override;
    void CreateBodyCollision() override;
    void CallProc(int32_t proc) override;
    int32_t AreWheelsActive() const { return m_WheelsActive; }

private:
    void ChangeModel(int32_t object, int32_t wheelsActive);

    int32_t m_WheelsActive = 1;
};

class EnemyForm_CAR_VALORIN : public EnemyForm_CAR_COBOT {
public:
    explicit EnemyForm_CAR_VALORIN(Enemy* enemy);
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_CAR_VALORIN; }
    void Main() override;
    void InitAttachments() override;
    void CreateBodyCollision() override;
};

class EnemyForm_CAR_CRAGWHEEL : public EnemyForm_CAR_COBOT {
public:
    explicit EnemyForm_CAR_CRAGWHEEL(Enemy* enemy);
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_CAR_CRAGWHEEL; }
    void Main() override;
    void CreateBodyCollision() override;
};

class EnemyForm_CAR_EVILZEPHYRKIN : public EnemyForm_CAR_COBOT {
public:
    explicit EnemyForm_CAR_EVILZEPHYRKIN(Enemy* enemy);
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_CAR_EVILZEPHYRKIN; }
    void Main() override;
    void InitAttachments() override;
    void CreateBodyCollision() override;
};

class EnemyForm_CAR_EVILCRAGWHEEL : public EnemyForm_CAR_COBOT {
public:
    explicit EnemyForm_CAR_EVILCRAGWHEEL(Enemy* enemy);
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_CAR_EVILCRAGWHEEL; }
    void Main() override;
    void CreateBodyCollision() override;
};

EnemyForm* EnemyForm_CAR_VASK_Create(Enemy* owner);
EnemyForm* EnemyForm_CAR_ZEPHYRKIN_Create(Enemy* owner);
EnemyForm* EnemyForm_CAR_VALORIN_Create(Enemy* owner);
EnemyForm* EnemyForm_CAR_CRAGWHEEL_Create(Enemy* owner);
EnemyForm* EnemyForm_CAR_EVILZEPHYRKIN_Create(Enemy* owner);
EnemyForm* EnemyForm_CAR_EVILCRAGWHEEL_Create(Enemy* owner);
