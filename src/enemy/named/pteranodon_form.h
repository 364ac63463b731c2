// EnemyForm_PTERANODON: the flying dinosaur of enemy type 37 that the players must not shoot. It
// flies its path with 38 hit volumes, cannot be killed, sparks where a player's shot strikes it and
// shows the ally shield mark for such shots.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"

inline constexpr int32_t kPteranodonTypeId = 37;
inline constexpr int32_t kPteranodonBank = 38;
inline constexpr int32_t kPteranodonPartCount = 38;

class EnemyForm_PTERANODON_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_PTERANODON_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// The spark of a draw in 0..99: the random small spark (221) for draws up to 50, else 220.
int32_t PteranodonSparkEffect(int32_t draw);

class EnemyForm_PTERANODON : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_PTERANODON(Enemy* enemy);

    int32_t GetTypeId() const override { return kPteranodonTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t /*kind*/) override {}
    // The humanoid shot handling, then the shield mark for a player's shot.
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;

    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }
    // Mode 0 only: the spark delayed by distance on real time and the hit sound on game time.
    void SpawnHitEffect(int32_t mode, const Contact& contact) override;
};

EnemyForm* EnemyForm_PTERANODON_Create(Enemy* owner);
