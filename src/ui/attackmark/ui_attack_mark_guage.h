// The ring-gauge attack-mark widgets: one to three rings around the mark and a draining time bar
// that blinks and turns red as the time runs out; the outer rings break as the mark's HP falls.
#pragma once

#include "ui/attackmark/ui_attack_mark_base.h"

class UIAttackMark_Guage : public UIAttackMarkBase {
public:
    void Update() override;
    void Draw() override;
    void OnDamage(float damage, float hpRatio, int32_t kind) override;
    void DetachOwner() override { DetachOwnerAndFinish(); }
    void OnDefeated() override;
    virtual void UpdateGaugeColour(float remaining, float green, float redTime, float flashTime);

    int32_t GetRingCount() const { return m_RingCount; }
    float GetFlashTime() const { return m_FlashTime; }

protected:
    UIAttackMark_Guage(AttackMarkUpdater* owner, int32_t ringCount, float appearEnd);

private:
    // Running time - flash time - last-red time, clamped by the member's rule for the state.
    float Green(int32_t state) const;
    void PaintRings();
    // Breaks ring n to frame `end` when it is still intact.
    void BreakRing(int32_t ring, float end);
    float Remaining() const { return m_TimeLimit - m_EndHold - m_StateTimer; }

    int32_t m_RingCount;
    float m_AppearEnd;
    float m_FlashTime;
    int32_t m_BeatCounters[2] = {-1, -1};
    int32_t m_Mute[2] = {1, 1};
};

class UIAttackMark_Guage_One : public UIAttackMark_Guage {
public:
    explicit UIAttackMark_Guage_One(AttackMarkUpdater* owner) : UIAttackMark_Guage(owner, 1, 14.0f) {}
};

class UIAttackMark_Guage_Two : public UIAttackMark_Guage {
public:
    explicit UIAttackMark_Guage_Two(AttackMarkUpdater* owner) : UIAttackMark_Guage(owner, 2, 17.0f) {}
};

class UIAttackMark_Guage_Three : public UIAttackMark_Guage {
public:
    explicit UIAttackMark_Guage_Three(AttackMarkUpdater* owner) : UIAttackMark_Guage(owner, 3, 20.0f) {}
};
