/*
 * Shows a player's combo count with labels and a bonus. Set takes each new count, stores the hold
 * time and calls Redraw, which creates the slots it needs, picks the label and starts the
 * animations. Update then moves from appearing (1) or capped (3) to holding (2), to leaving (4)
 * when the time is up, and to idle (0) once the slots are released. Draw runs apart from this and
 * only decides whether the slots are visible.
 */
#include "ui/hud/ui_combo_counter.h"

#include "app/frame_timer.h"
#include "game/game_mgr_services.h"
#include "player/player_mgr_services.h"
#include "render/render_channel_services.h"
#include "ui/hud/hud_digits.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {
// Offsets from the counter's first slot: the three-digit label, the short label, two labels.
constexpr int32_t kComboLongLabel = 0;
constexpr int32_t kComboShortLabel = 1;
constexpr int32_t kComboLabel2 = 2;
constexpr int32_t kComboLabel3 = 3;
// Four labels, six bonus positions and three combo digits, in that slot order; for player 0 these
// are 208 to 211, 212 to 217 and 218 to 220. The slot bases in the constructor must agree with
// this count.
constexpr int32_t kComboSlotCount = 13;
constexpr int32_t kComboMax = 999;
}  // namespace

UIComboCounter::UIComboCounter(int32_t player)
    : m_Player(player & 1),
      m_FirstSlot(m_Player == 0 ? 208 : 221),
      m_BonusSlotBase(m_Player == 0 ? 212 : 225),
      m_ComboSlotBase(m_Player == 0 ? 218 : 231) {
    const uint32_t bonusFirst = m_Player == 0 ? 393697 : 393703;
    // Sprite ids fall from left to right, for the bonus as for the combo digits.
    for (uint32_t i = 0; i < 6; ++i) m_BonusSprites[i] = bonusFirst - i;
    const uint32_t comboFirst = m_Player == 0 ? 393706 : 393709;
    for (uint32_t i = 0; i < 3; ++i) m_ComboSprites[i] = comboFirst - i;
}

UIComboCounter::~UIComboCounter() { ui::ReleaseSlots(m_FirstSlot, m_FirstSlot + kComboSlotCount - 1); }

void UIComboCounter::Set(int32_t combo, int32_t bonus, int32_t frames) {
    if (combo == m_Combo || m_Combo == 1) return;
    // Counts from 1000 up are stored as 999. A further step such as 1001 still differs from the
    // stored 999, so it comes here again, replays the animation and renews the hold time.
    if (combo >= 1000) {
        m_Combo = kComboMax;
        m_Bonus = bonus;
        m_Timer = static_cast<float>(frames);
        // The cap shows its maximum, then waits for the label before holding.
        Redraw();
        SetState(3);
        return;
    }
    if (combo == 0) {
        m_Combo = 0;
        m_Bonus = 0;
        // A counter already leaving is not sent back to the start of its animation.
        if (m_State != 4) SetState(4);
        return;
    }
    m_Combo = combo;
    m_Bonus = bonus;
    m_Timer = static_cast<float>(frames);
    // Moving from idle to 1 comes first, so that the next line also draws the first number of a
    // combo.
    if (m_State == 0) SetState(1);
    if (m_State == 1 || m_State == 2) Redraw();
}

void UIComboCounter::SetState(int32_t state) {
    m_State = state;
    if (state == 4) PlayOut();
}

void UIComboCounter::Redraw() {
    A2dSlotLayer& slots = ui::Slots();
    // Slots are created on demand because the end of state 4 releases the whole range.
    for (int32_t i = 0; i < 3; ++i)
        if (!slots.IsSlotUsed(m_ComboSlotBase + i)) ui::CreateStopSlot(m_ComboSlotBase + i, 7);
    for (int32_t offset : {kComboLabel2, kComboLabel3})
        if (!slots.IsSlotUsed(Slot(offset))) ui::CreateStopSlot(Slot(offset), 7);
    slots.PlayTo(Slot(kComboLabel2), 80.0f);
    slots.PlayTo(Slot(kComboLabel3), 70.0f);

    int32_t split[3];
    ui::SplitDigits(m_Combo, 3, split);
    const int32_t count = m_Combo >= 100 ? 3 : m_Combo >= 10 ? 2 : 1;
    const int32_t used = count == 3 ? kComboLongLabel : kComboShortLabel;
    // One of the two labels exists at a time: going from 99 to 100 releases the short one and
    // creates the long one.
    slots.ReleaseSlot(Slot(count == 3 ? kComboShortLabel : kComboLongLabel));
    if (!slots.IsSlotUsed(Slot(used))) ui::CreateStopSlot(Slot(used), 7);
    slots.PlayTo(Slot(used), m_Player == 0 && count == 3 ? 30.0f : 25.0f);
    // Sprites left to right; player 1 keeps the short numbers to the left, player 2 to the right.
    const int32_t h = split[0], t = split[1], u = split[2];
    // For player 0, 42 becomes 4, 2, blank and 7 becomes blank, 7, blank; for player 1 they become
    // blank, 4, 2 and blank, blank, 7.
    if (count == 3) {
        m_ComboDigits[0] = h, m_ComboDigits[1] = t, m_ComboDigits[2] = u;
    } else if (m_Player == 0) {
        m_ComboDigits[0] = count == 2 ? t : -1, m_ComboDigits[1] = u, m_ComboDigits[2] = -1;
    } else {
        m_ComboDigits[0] = -1, m_ComboDigits[1] = count == 2 ? t : -1, m_ComboDigits[2] = u;
    }
    // Multiples of ten, such as 20 or 130, play a longer frame range than the other counts.
    const bool bigPop = m_Combo % 10 == 0;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t d = m_ComboDigits[i];
        slots.SetSpriteImage(m_ComboSprites[i], d >= 0 ? ui::kHudFontA + static_cast<uint32_t>(d) : ui::kHudBlank);
        slots.PlayFrames(m_ComboSlotBase + i, bigPop ? 65.0f : 30.0f, bigPop ? 110.0f : 60.0f);
    }

    ui::HudCell* cells = m_BonusCells;
    // A bonus of 1500 gives blank, plus, 1, 5, 0, 0. The cells stay in the member for PlayOut.
    ui::SplitBonusCells(m_Bonus, 6, false, m_BonusDigits, cells);
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t slot = m_BonusSlotBase + i;
        if (!slots.IsSlotUsed(slot)) ui::CreateStopSlot(slot, 7);
        ui::HudShowCell(m_BonusSprites[i], cells[i], m_BonusDigits[i]);
        if (cells[i] == ui::HudCell::Blank)
            slots.PlayFrames(slot, 0.0f, 0.0f);
        else
            slots.PlayFrames(slot, 70.0f, 115.0f);
    }
    // Everything stays hidden until Draw has checked its conditions, so a redraw alone never puts
    // the counter on screen.
    ui::HudSetSlotsHidden(m_FirstSlot, m_FirstSlot + kComboSlotCount - 1, true);
}

// Works from the digits and cells of the last Redraw, because Set has already zeroed the combo and
// bonus when it clears the counter.
void UIComboCounter::PlayOut() {
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t offset : {kComboLongLabel, kComboShortLabel, kComboLabel2}) slots.PlayFrames(Slot(offset), 17.0f, 0.0f);
    slots.PlayFrames(Slot(kComboLabel3), 69.0f, 0.0f);
    for (int32_t i = 0; i < 3; ++i) {
        if (m_ComboDigits[i] >= 0)
            slots.PlayFrames(m_ComboSlotBase + i, 17.0f, 0.0f);
        else
            slots.PlayFrames(m_ComboSlotBase + i, 0.0f, 1.0f);
    }
    for (int32_t i = 0; i < 6; ++i) {
        if (m_BonusCells[i] != ui::HudCell::Blank)
            slots.PlayFrames(m_BonusSlotBase + i, 69.0f, 0.0f);
        else
            slots.PlayFrames(m_BonusSlotBase + i, 0.0f, 1.0f);
    }
}

void UIComboCounter::Update() {
    // Outside game state 7, or when the player is not playing, both the state and the hold time
    // stand still.
    if (GmMgr_GetState() != 7 || PlayerMgr_IsPlaying(m_Player, 1) == 0) return;
    A2dSlotLayer& slots = ui::Slots();
    const float delta = FrameTimer_GetDeltaNOGS();
    switch (m_State) {
        case 1:
            if (slots.IsEnded(Slot(kComboLabel3))) SetState(2);
            break;
        case 2:
            m_Timer -= delta;
            if (m_Timer <= 0.0f) SetState(4);
            break;
        // The hold time already runs while the capped count waits for its label, but leaving is
        // decided only in state 2.
        case 3:
            if (slots.IsEnded(Slot(kComboLabel3))) SetState(2);
            m_Timer -= delta;
            break;
        case 4:
            if (slots.IsEnded(Slot(kComboLongLabel))) {
                ui::ReleaseSlots(m_FirstSlot, m_FirstSlot + kComboSlotCount - 1);
                SetState(0);
            }
            break;
        default:
            break;
    }
}

void UIComboCounter::Draw() {
    // Hiding first means that any failed condition leaves the counter invisible. The state is not
    // reset, so a combo whose time has not run out reappears when the conditions hold again.
    ui::HudSetSlotsHidden(m_FirstSlot, m_FirstSlot + kComboSlotCount - 1, true);
    const int32_t game = GmMgr_GetState();
    const bool shown = (game == 7 || game == 8) && PlayerMgr_IsPlaying(m_Player, 0) != 0 && RenderChannel_IsReady(68) &&
                       PlayerMgr_IsQTEMode() == 0 && UIMgr_IsDispEnabled(7) != 0 &&
                       UIMgr_IsDispEnabled(2 + m_Player) != 0 && m_State != 0;
    if (shown) ui::HudSetSlotsHidden(m_FirstSlot, m_FirstSlot + kComboSlotCount - 1, false);
}
