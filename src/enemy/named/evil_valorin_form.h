// EnemyForm_EVILVALORIN: the hostile copy of the player robot Valorin, enemy type 28. It cannot be
// killed; the stage script moves it and orders its shots. The form gives the 23-part table, two
// eye effects, two arm guns acting as one weapon (each real shot from one of them at random), two
// bullet procedures and the reactions to its attack marks and explosion waves.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"

class SceneNode;
class WeaponCompound;

inline constexpr int32_t kEvilValorinTypeId = 28;
inline constexpr int32_t kEvilValorinBank = 146;
inline constexpr int32_t kEvilValorinModel = 0;

enum : int32_t {
    BODY_PART_EVILVALORIN_FOREHEAD = 105,
    BODY_PART_EVILVALORIN_NOSE = 106,
    BODY_PART_EVILVALORIN_RIGHT_SHOULDER = 107,
    BODY_PART_EVILVALORIN_LEFT_SHOULDER = 108,
};

// The script name the evil Valorin reports its defeated marks to (shared with the evil Zephyrkin).
inline constexpr const char* kEvilZephyrkinScriptName = "EvilZephyrkin";

class EnemyForm_EVILVALORIN_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_EVILVALORIN_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_EVILVALORIN : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_EVILVALORIN(Enemy* enemy);

    int32_t GetTypeId() const override { return kEvilValorinTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t /*kind*/) override {}
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;
    void CallProc(int32_t proc) override;

    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    void ShakeCameraAtPart(int32_t part);
    WeaponCompound* GetCompound() const { return m_Compound; }
    int32_t GetEyeMount(int32_t i) const { return i >= 0 && i < 2 ? m_EyeMounts[i] : -1; }

private:
    void AttachEyeEffects();
    // Procedures 45 (with the impact explosion) and 46: a bullet from a model node to a target.
    void FireGunBullet(int32_t proc);

    WeaponCompound* m_Compound = nullptr;
    int32_t m_EyeMounts[2] = {-1, -1};
};

EnemyForm* EnemyForm_EVILVALORIN_Create(Enemy* owner);
