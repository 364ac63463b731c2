// The soldier marker: one marker that fades in at the mark, holds and goes away. Its slot pair is
// its own (506-515 and the companion ten above), not an attack-mark slot group.
#pragma once

#include "ui/attackmark/ui_attack_mark_base.h"

inline constexpr int32_t kAttackMarkFadeInFirstSlot = 506;
inline constexpr int32_t kAttackMarkFadeInSlotCount = 10;

class UIAttackMark_FadeIn_One : public UIAttackMarkBase {
public:
    explicit UIAttackMark_FadeIn_One(AttackMarkUpdater* owner);
    ~UIAttackMark_FadeIn_One() override;

    void Update() override;
    void Draw() override;
    void DetachOwner() override { DetachOwnerAndFinish(); }
    void OnDefeated() override;
    void SetMarkerColor(float r, float g, float b, float a);

    // The marker slot; 0 when every marker slot was in use.
    int32_t GetMarkerSlot() const { return m_Slots[MARK_RING0]; }
    float GetHold() const { return m_Hold; }

private:
    float m_Hold;
    float m_Speed;
};
