// EnemyForm_CAR_ECHOPULSE: EchoPulse's vehicle (enemy type 49, bank 97). It drives, shakes and is
// defeated as the vehicle base does, keeps one attack mark per body part, glows at five nodes
// and, on the script's request, grows five tentacles that flinch when their marks are hit and
// fall off when their marks are shot down or the vehicle is badly wounded.
#pragma once

#include <cstdint>
#include <map>

#include "enemy/boss/echopulse_tentacle.h"
#include "enemy/vehicle/enemy_form_car.h"

class AttackMark;
class RigidBody;
struct ShotHitInfo;

inline constexpr int32_t kCarEchoPulseTypeId = 49;
inline constexpr int32_t kCarEchoPulseModel = 0;
inline constexpr int32_t kCarEchoPulseGlowEffect = 312;
inline constexpr int32_t kCarEchoPulseGlowNodes[5] = {11, 28, 45, 62, 79};
inline constexpr int32_t kCarEchoPulseWoundedMotion = 6;
inline constexpr int32_t kCarEchoPulseWoundedSound = 0x40000;
inline constexpr int32_t kCarEchoPulsePartCount = 7;
inline constexpr float kCarEchoPulseTiltStep = 0.05f;
inline constexpr float kCarEchoPulseTiltLimit = 0.5235988f;

class EnemyForm_CAR_ECHOPULSE : public EnemyForm_CAR {
public:
    using MarkMap = std::map<int32_t, AttackMark*>;

    explicit EnemyForm_CAR_ECHOPULSE(Enemy* enemy);
    ~EnemyForm_CAR_ECHOPULSE() override;

    // EnemyForm.
    int32_t GetTypeId() const override { return kCarEchoPulseTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    EntityObj* GetEntity(int32_t bodyPart) override { return PartEntity(bodyPart); }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value) override {
        CreatePartAttackMark(bodyPart, info, value);
    }
    void RemoveAttackMark(int32_t bodyPart) override;
    bool IsAttackMarkExist(int32_t bodyPart) override { return m_Marks.count(bodyPart) != 0; }
    bool IsAttackMarkDefeated(int32_t bodyPart) override;
    bool IsAttackMarkPlayEnded(int32_t bodyPart) override;
    void Explode(int32_t /*kind*/) override {}
    void CallProc(int32_t proc) override;

    // Vehicle hooks.
    void UpdateSlopeTilt() override {}
    void InitAttachments() override;
    void CreateBodyCollision() override;

    // Own operations.
    virtual void SpareHookC() {}
    // The slope tilt of the path and the wheels' turn; nothing in the system calls it.
    virtual void UpdateTiltAndWheels();
    // Only raw node ids, parts 0 to 6 and the parts of existing tentacles take a mark.
    virtual void CreatePartAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value);
    virtual void OnPartMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot);
    virtual void OnPartMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                                    const ShotHitInfo& shot);
    // Ignored while the tentacles exist.
    void SpawnTentacles();
    void BigWounded();

    Tentacle* GetTentacle(int32_t part) const;
    AttackMark* GetPartMark(int32_t part) const;
    const MarkMap& GetMarks() const { return m_Marks; }
    float GetTiltAngle() const { return m_TiltAngle; }
    int32_t GetWheelAngle() const { return m_WheelAngle; }
    float GetWheelRadius() const { return m_WheelRadius; }
    RigidBody* GetBox(int32_t i) const { return m_Boxes[i & 1]; }

private:
    // The entity that carries the part: a tentacle's own for its part, else the vehicle.
    EntityObj* PartEntity(int32_t part) const;
    // The path's slope angle at the current path frame, limited to 30 degrees either way.
    float PathSlopeAngle() const;

    int32_t m_NodeIndex[kCarEchoPulsePartCount] = {0, 1, 2, 3, 4, 5, 6};
    float m_TiltAngle = 0.0f;
    float m_TiltStep = kCarEchoPulseTiltStep;
    int32_t m_WheelAngle = 0;
    float m_WheelRadius = 0.0f;
    Tentacle* m_Tentacles[kTentacleCount] = {};
    MarkMap m_Marks;
    RigidBody* m_Boxes[2] = {nullptr, nullptr};
};

EnemyForm* EnemyForm_CAR_ECHOPULSE_Create(Enemy* owner);
