// EnemyForm_SOLDIER: an allied soldier, enemy type 38. The scripts place and animate it like an
// enemy; it cannot be killed, a shot on it makes a smoke puff (and for a player's shot raises the
// ally shield mark) without damage or score, and on its script procedure it fires one tracer from
// its gun.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"

inline constexpr int32_t kSoldierTypeId = 38;
inline constexpr int32_t kSoldierBank = 103;
// The script procedure of the tracer shot.
inline constexpr int32_t kVaskShootingCustomProc = 78;
inline constexpr int32_t kSoldierMuzzleNode = 8;

class EnemyForm_SOLDIER_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_SOLDIER_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_SOLDIER : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_SOLDIER(Enemy* enemy);

    int32_t GetTypeId() const override { return kSoldierTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t /*kind*/) override {}
    // The smoke puff, and the shield mark for a player's shot; no damage, score or kill.
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void CallProc(int32_t proc) override;

    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }
    // Mode 0: the puff delayed by distance on real time and the hit sound on game time; mode 1:
    // the puff at once; any other mode: the node only.
    void SpawnHitEffect(int32_t mode, const Contact& contact) override;

private:
    void FireTracer();
};

EnemyForm* EnemyForm_SOLDIER_Create(Enemy* owner);
