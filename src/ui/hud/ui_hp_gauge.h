// A hit-point bar of the HUD: one per player (kinds 0 and 1) and one for a boss (kind 2). The
// front bar follows the value at once when it falls; the trailing bar follows after a delay, one
// pixel per tuning interval. Owned by whoever creates it; the UI manager's display flags 4 to 6
// decide whether it is drawn.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"

class UIHPGauge : public SceneObj {
public:
    // The four layout values have no effect.
    UIHPGauge(int32_t kind, uint32_t maxHp, uint32_t currentHp, float x, float y, float sx, float sy);
    ~UIHPGauge() override;

    void Main() override;
    void Draw() override;

    void SetHp(uint32_t value);
    void ResetHp(uint32_t value);
    void SetState(int32_t state);
    void SetWeaponIcon(int32_t type);
    void SetWeaponTimer(int32_t frames);

    int32_t GetState() const { return m_State; }
    int32_t GetKind() const { return m_Kind; }
    uint32_t GetShownHp() const { return m_ShownHp; }
    uint32_t GetTargetHp() const { return m_TargetHp; }
    int32_t GetTargetWidth() const { return m_TargetWidth; }

    // Written by the player task: the temporary weapon's timer is drawn.
    int32_t m_ShowWeaponTimer = 0;

private:
    uint32_t Width(uint32_t value) const;
    uint32_t FrontSprite() const;
    uint32_t TrailSprite() const;
    uint32_t BarHeight() const;
    void SetBarWidth(uint32_t sprite, uint32_t width);
    void PlayFlash(uint32_t width);
    void StepBars(int32_t steps);
    void ForEachGaugeSlot(void (*action)(int32_t slot)) const;

    uint32_t m_MaxHp;
    uint32_t m_ShownHp;
    uint32_t m_AnchorHp;
    uint32_t m_TargetHp;
    int32_t m_State = 0;
    int32_t m_Kind;
    int32_t m_IconIndex = -1;
    float m_DelayLeft = 0.0f;
    float m_AnimDelay;
    float m_AnimTime;
    float m_StepClock = 0.0f;
    int32_t m_TargetWidth = 0;
};

// A boss gauge (kind 2) with the values truncated to integers; the caller owns it.
UIHPGauge* NewUIHPGauge(float maxHp, float currentHp);
