// EnemyForm_MOTHERSHIP: the flying carrier of enemy type 15. It has no hit volumes of its own: it
// loses HP when its core articles break (MotherShip_ApplyDamagePercent) and shows it on its own
// gauge. The stage script shows and hides it, and four thruster effects burn at its stern.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"

class PlixEffect;
class UIHPGauge;

inline constexpr int32_t kMotherShipTypeId = 15;
inline constexpr int32_t kMotherShipBank = 100;
inline constexpr int32_t kMotherShipThrusterCount = 4;

class EnemyForm_MOTHERSHIP : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_MOTHERSHIP(Enemy* enemy);
    ~EnemyForm_MOTHERSHIP() override;

    void Main() override;
    void Draw() override;

    // EnemyForm.
    int32_t GetTypeId() const override { return kMotherShipTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t /*kind*/) override {}
    void SetEnableCollision(int32_t on) override;

    // Humanoid hooks.
    void CreateParts() override {}
    void CreateBodyPartCollisions() override {}
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    // Script operations.
    void Show();
    void Hide();
    // Kind 2 with the enemy's maximum HP as both values, under the scene root; nothing when one
    // exists.
    void CreateHpGauge();
    void DestroyHpGauge();
    void ShowHpGauge();
    void HideHpGauge();

    bool IsHidden() const { return m_Hidden; }
    UIHPGauge* GetHpGauge() const { return m_HpGauge; }
    PlixEffect* GetThruster(int32_t index) const { return m_Thrusters[index]; }

private:
    bool m_Hidden = false;
    UIHPGauge* m_HpGauge = nullptr;
    PlixEffect* m_Thrusters[kMotherShipThrusterCount] = {};
};

// The live mothership form: set by its constructor, cleared by the destructor of any.
extern EnemyForm_MOTHERSHIP* g_MotherShipForm;

EnemyForm* EnemyForm_MOTHERSHIP_Create(Enemy* owner);
