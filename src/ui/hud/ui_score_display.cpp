/*
 * Keeps one slot per visible score digit and lets the slot's frame tell whether that digit is
 * resting or flipping. Show takes the score, compares each digit with the one from the previous
 * call and starts the flip; Draw decides afresh on each call whether labels and digits are seen.
 * The constructor picks slots and sprites by player, and the destructor releases the same slots.
 */
#include "ui/hud/ui_score_display.h"

#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "player/player_mgr_services.h"
#include "ui/hud/hud_digits.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {
constexpr int32_t kScoreLabels[2][2] = {{190, 192}, {191, 193}};
constexpr int32_t kScoreDigitSlots[2] = {194, 201};
constexpr uint32_t kScoreSprites[2] = {393759, 393766};
constexpr uint32_t kScoreCaptionSprite = 393752;
}  // namespace

// The low bit picks the player. Both bases index with m_Player, so it must stay declared before
// them.
UIScoreDisplay::UIScoreDisplay(int32_t player)
    : m_Player(player & 1), m_DigitSlotBase(kScoreDigitSlots[m_Player]), m_SpriteBase(kScoreSprites[m_Player]) {
    for (int32_t slot : kScoreLabels[m_Player]) {
        ui::CreateStopSlot(slot, 7);
        ui::Slots().SetHidden(slot, true);
    }
    ui::Slots().SetSpriteImage(kScoreCaptionSprite, GameSetting_GetLanguage() == 1 ? 1707180u : 1838252u);
    Show(0);
}

UIScoreDisplay::~UIScoreDisplay() {
    for (int32_t slot : kScoreLabels[m_Player]) ui::Slots().ReleaseSlot(slot);
    ui::ReleaseSlots(m_DigitSlotBase, m_DigitSlotBase + 6);
}

void UIScoreDisplay::Show(int32_t score) {
    A2dSlotLayer& slots = ui::Slots();
    m_ShownScore = score;
    ui::SplitDigitsBlank(score, 7, m_Digits);
    for (int32_t i = 0; i < 7; ++i) {
        const int32_t slot = m_DigitSlotBase + i;
        const int32_t digit = m_Digits[i];
        // A blank place gives up its slot; the -1 makes a digit that returns there start at rest
        // instead of flipping.
        if (digit < 0) {
            slots.ReleaseSlot(slot);
            m_LastDigits[i] = -1;
            continue;
        }
        if (!slots.IsSlotUsed(slot)) {
            ui::CreateStopSlot(slot, 7);
            slots.SetSpeed(slot, 0.5f);
            slots.PlayFrames(slot, 14.0f, 17.0f);
        }
        // A change starts the flip only from frames 16 to 30; outside them just the image is
        // swapped.
        if (digit != m_LastDigits[i]) {
            const float frame = slots.GetFrame(slot);
            if (m_LastDigits[i] < 0)
                slots.PlayFrames(slot, 14.0f, 17.0f);
            else if (frame >= 16.0f && frame <= 30.0f)
                slots.PlayFrames(slot, 30.0f, 32.0f);
            m_LastDigits[i] = digit;
        }
        // Sprites run downwards: player 0 uses 393759 to 393753, player 1 uses 393766 to 393760.
        slots.SetSpriteImage(m_SpriteBase - static_cast<uint32_t>(i), ui::kHudFontS + static_cast<uint32_t>(digit));
        if (slots.GetFrame(slot) >= 31.0f) slots.PlayFrames(slot, 14.0f, 17.0f);
    }
}

void UIScoreDisplay::Draw() {
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t slot : kScoreLabels[m_Player]) slots.SetHidden(slot, true);
    ui::HudSetSlotsHidden(m_DigitSlotBase, m_DigitSlotBase + 6, true);
    const bool shown = GmMgr_GetState() == 7 && PlayerMgr_IsPlaying(m_Player, 0) != 0 && UIMgr_IsDispEnabled(7) != 0 &&
                       UIMgr_IsDispEnabled(2 + m_Player) != 0;
    if (!shown) return;
    for (int32_t slot : kScoreLabels[m_Player]) slots.SetHidden(slot, false);
    ui::HudSetSlotsHidden(m_DigitSlotBase, m_DigitSlotBase + 6, false);
}
