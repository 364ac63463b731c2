// EnemyForm_THUDD_TANK: the tank form of the tank-and-robot boss (enemy type 13, bank 41). Its
// weapon is the twin cannon at the muzzle; the script starts and stops the cannon's charge glow,
// and the tank feeds the boss gauge while it exists. Nodes 6 and 9 of its model are never drawn.
#pragma once

#include <cstdint>

#include "enemy/boss/thudd_shared.h"
#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"

class Cannon_Thudd;

inline constexpr int32_t kThuddTankBank = 41;
inline constexpr int32_t kThuddTankMuzzlePart = 196;
inline constexpr int32_t kThuddTankHiddenNodes[2] = {6, 9};

class EnemyForm_THUDD_TANK_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_THUDD_TANK_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_THUDD_TANK : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_THUDD_TANK(Enemy* enemy);
    ~EnemyForm_THUDD_TANK() override;

    void Main() override;

    // EnemyForm.
    int32_t GetTypeId() const override { return kThuddTankTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t kind) override;
    void CallProc(int32_t proc) override;
    void SetEnableCollision(int32_t on) override;

    // Humanoid hooks.
    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    // Script operations.
    void ResetInjure() { StopOverlayMotions(); }
    // Nothing unless the weapon is the tank's cannon.
    void StartCharge();
    void StopCharge();
    // Nodes 6 and 9 collapsed (mode 0), whatever the motion poses.
    void CollapseHiddenNodes();

private:
    Cannon_Thudd* GetCannon();
};

// The live tank form: set by its constructor, cleared by its destructor.
extern EnemyForm_THUDD_TANK* g_ThuddTankForm;

EnemyForm* EnemyForm_THUDD_TANK_Create(Enemy* owner);
