// The loose chain saws of the three flyers as enemies of their own (types 11, 22 and 35): the saw
// model of the flyer's bank with a spinning blade, not killable, answering shots with sparks only.
// The Tempestcrasher member also reacts to its attack marks and to explosion waves.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"

inline constexpr int32_t kVoidShriekChainsawTypeId = 11;
inline constexpr int32_t kAerolisChainsawTypeId = 22;
inline constexpr int32_t kTempestcrasherChainsawTypeId = 35;

// One member of the family: its type, model and whether it takes waves and marks.
struct ChainsawMember {
    int32_t typeId;
    int32_t bank;
    int32_t model;
};

class EnemyForm_CHAINSAW_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_CHAINSAW_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// The common effect of a hit spark at `distance` from the camera for the random draw r (0..99).
int32_t ChainsawSparkEffect(float distance, int32_t r);

// The behaviour the three members share.
class EnemyForm_ChainsawActor : public EnemyForm_Humanoid {
public:
    EnemyForm_ChainsawActor(Enemy* enemy, const ChainsawMember& member);

    void Main() override;

    int32_t GetTypeId() const override { return m_Member.typeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t /*kind*/) override {}
    // The hit spark only: no damage, no score, no sound.
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;

    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }
    void SpawnHitEffect(int32_t type, const Contact& contact) override;

    float GetBladeAngle() const { return m_BladeAngle; }

private:
    ChainsawMember m_Member;
    float m_BladeAngle = 0.0f;
};

class EnemyForm_VOIDSHRIEK_CHAINSAW : public EnemyForm_ChainsawActor {
public:
    explicit EnemyForm_VOIDSHRIEK_CHAINSAW(Enemy* enemy);
};

class EnemyForm_AEROLIS_CHAINSAW : public EnemyForm_ChainsawActor {
public:
    explicit EnemyForm_AEROLIS_CHAINSAW(Enemy* enemy);
};

class EnemyForm_TEMPESTCRASHER_CHAINSAW : public EnemyForm_ChainsawActor {
public:
    explicit EnemyForm_TEMPESTCRASHER_CHAINSAW(Enemy* enemy);

    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;
};

EnemyForm* EnemyForm_VOIDSHRIEK_CHAINSAW_Create(Enemy* owner);
EnemyForm* EnemyForm_AEROLIS_CHAINSAW_Create(Enemy* owner);
EnemyForm* EnemyForm_TEMPESTCRASHER_CHAINSAW_Create(Enemy* owner);
