// A player's combo count (up to 999) with its bonus on the HUD.
#pragma once

#include <cstdint>

#include "ui/hud/hud_digits.h"

// Holds the numbers, state and slot ranges of one player's combo display. The owner calls Update
// to advance it and Draw to set its visibility; the destructor releases its slots.
class UIComboCounter {
public:
    explicit UIComboCounter(int32_t player);
    ~UIComboCounter();

    // On each combo step; Set(0, 0, 0) clears it.
    void Set(int32_t combo, int32_t bonus, int32_t frames);
    void Update();
    void Draw();

    int32_t GetState() const { return m_State; }
    int32_t GetCombo() const { return m_Combo; }

private:
    void SetState(int32_t state);
    void Redraw();
    void PlayOut();
    int32_t Slot(int32_t offset) const { return m_FirstSlot + offset; }

    // Must stay declared before the slot bases, whose initialisers read it.
    int32_t m_Player;
    int32_t m_State = 0;
    int32_t m_Combo = 0;
    int32_t m_Bonus = 0;
    float m_Timer = 0.0f;
    // In screen order, with -1 for a blank; kept after Redraw so that PlayOut knows which
    // positions to animate.
    int32_t m_ComboDigits[3] = {-1, -1, -1};
    int32_t m_BonusDigits[6] = {-1, -1, -1, -1, -1, -1};
    ui::HudCell m_BonusCells[6] = {ui::HudCell::Blank, ui::HudCell::Blank, ui::HudCell::Blank,
                                   ui::HudCell::Blank, ui::HudCell::Blank, ui::HudCell::Blank};
    int32_t m_FirstSlot;
    int32_t m_BonusSlotBase;
    int32_t m_ComboSlotBase;
    uint32_t m_BonusSprites[6];
    uint32_t m_ComboSprites[3];
};
