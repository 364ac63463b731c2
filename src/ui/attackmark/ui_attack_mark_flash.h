// The flashing attack-mark widgets: one to three rings that flash red and yellow, faster in the
// last 45 frames, then stay red; the outer rings break as the mark's HP falls.
#pragma once

#include "ui/attackmark/ui_attack_mark_base.h"

class UIAttackMark_Flash : public UIAttackMarkBase {
public:
    void Update() override;
    void Draw() override;
    void OnDamage(float damage, float hpRatio, int32_t kind) override;
    void DetachOwner() override { DetachOwnerAndFinish(); }
    void OnDefeated() override;
    virtual void UpdateFlashColour();
    virtual float GetFlashPeriod() const { return m_FlashPeriod; }
    virtual void SetFlashPeriod(float period) { m_FlashPeriod = period; }

    int32_t GetRingCount() const { return m_RingCount; }

protected:
    UIAttackMark_Flash(AttackMarkUpdater* owner, int32_t ringCount);

private:
    void PaintRings();
    void BreakRing(int32_t ring, float end);

    int32_t m_RingCount;
    int32_t m_BeatCounters[3] = {-1, -1, -1};
    int32_t m_Mute[3] = {1, 1, 1};
    float m_FlashPeriod = 4.0f;
};

class UIAttackMark_Flash_One : public UIAttackMark_Flash {
public:
    explicit UIAttackMark_Flash_One(AttackMarkUpdater* owner) : UIAttackMark_Flash(owner, 1) {}
};

class UIAttackMark_Flash_Two : public UIAttackMark_Flash {
public:
    explicit UIAttackMark_Flash_Two(AttackMarkUpdater* owner) : UIAttackMark_Flash(owner, 2) {}
};

class UIAttackMark_Flash_Three : public UIAttackMark_Flash {
public:
    explicit UIAttackMark_Flash_Three(AttackMarkUpdater* owner) : UIAttackMark_Flash(owner, 3) {}
};
