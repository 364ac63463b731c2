/*
 * Runs three HUD counters that appear when new numbers arrive, hold for a scripted number of
 * frames and then leave. Set or Add stores clamped numbers, restarts the timer and enters a state;
 * Update advances the state; Draw hides the counter's slots and unhides them when it may be seen.
 * The great-shot and vehicle counters share a base class whose SetState calls their own PlayIn and
 * PlayOut, while the object counter accumulates a total and does its animation inside SetState.
 * The cells worked out on the way in are kept, because the way out needs to know which positions
 * are blank.
 */
#include "ui/hud/ui_bonus_counters.h"

#include <algorithm>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {

// Five digits at most, so the first of the six bonus positions stays free for the plus sign: 99999
// shows as +99999.
constexpr int32_t kBonusMax = 99999;

float BonusRefreshFrames() { return static_cast<float>(GetScriptGlobalInt("PLAYER_GREATSHOT_REFRESH_FRAME")); }

bool BonusPlayerUpdates(int32_t player) { return GmMgr_GetState() == 7 && PlayerMgr_IsPlaying(player, 1) != 0; }

void BonusPlay(int32_t slot, float start, float end) { ui::Slots().PlayFrames(slot, start, end); }

void BonusCreate(int32_t first, int32_t last) {
    // Slots already in use are kept, so this can run again while the counter is on screen.
    for (int32_t slot = first; slot <= last; ++slot)
        if (!ui::Slots().IsSlotUsed(slot)) ui::CreateStopSlot(slot, 7);
}

}  // namespace

UICountBonusCounter::UICountBonusCounter(int32_t player, const Layout& layout)
    : m_Player(player & 1), m_Layout(layout) {}

UICountBonusCounter::~UICountBonusCounter() { ui::ReleaseSlots(m_Layout.firstSlot, m_Layout.lastSlot); }

// Stores new numbers and brings the counter in, also when it was already leaving. The timer
// restarts on each call, so frequent calls keep the counter up.
void UICountBonusCounter::Set(int32_t count, int32_t bonus) {
    m_Count = count;
    m_Bonus = std::clamp(bonus, 0, kBonusMax);
    ui::HudCell countCells[2];
    ui::SplitBonusCells(m_Count, 2, m_Layout.zeroAllBlank, m_Digits, countCells);
    // SplitBonusCells also marks a plus before a one-digit count: 7 gives Plus, Digit. The count
    // has no sign, so both cells are worked out again from the digits, giving Blank, Digit.
    m_Cells[0] = m_Digits[0] >= 0 ? ui::HudCell::Digit : ui::HudCell::Blank;
    m_Cells[1] = m_Digits[1] >= 0 ? ui::HudCell::Digit : ui::HudCell::Blank;
    ui::SplitBonusCells(m_Bonus, 6, m_Layout.zeroAllBlank, m_Digits + 2, m_Cells + 2);
    m_Timer = BonusRefreshFrames();
    // A holding counter re-enters state 2, which replays PlayIn with the new numbers without going
    // back through state 1.
    if (m_State == 2)
        SetState(2);
    else if (m_State >= 0 && m_State <= 3)
        SetState(1);
}

// There is no check for an unchanged state: entering the same state again replays its animation,
// and Set relies on that.
void UICountBonusCounter::SetState(int32_t state) {
    m_State = state;
    if (state == 1 || state == 2) PlayIn();
    if (state == 3) PlayOut();
}

// PlayIn calls this last, so that the 0 to 0 range given to blank positions replaces the animation
// just started on the whole row.
void UICountBonusCounter::ShowNumbers() {
    for (int32_t i = 0; i < 2; ++i) {
        if (m_Cells[i] == ui::HudCell::Digit)
            ui::HudShowCell(m_Layout.countSprites[i], m_Cells[i], m_Digits[i]);
        else
            BonusPlay(m_Layout.countSlotBase + i, 0.0f, 0.0f);
    }
    for (int32_t i = 0; i < 6; ++i) {
        // Sprite ids fall as positions go right: with bonusFirstSprite 393735, position 2 is
        // sprite 393733.
        ui::HudShowCell(m_Layout.bonusFirstSprite - static_cast<uint32_t>(i), m_Cells[2 + i], m_Digits[2 + i]);
        if (m_Cells[2 + i] == ui::HudCell::Blank) BonusPlay(m_Layout.bonusSlotBase + i, 0.0f, 0.0f);
    }
}

void UICountBonusCounter::CountDown() {
    m_Timer -= FrameTimer_GetDeltaNOGS();
    if (m_Timer <= 0.0f) SetState(3);
}

// For player 0, slots 236 and 237 hold the count and 239 to 244 the bonus; 234, 235 and 238 carry
// no digits. Player 1 has the same arrangement starting at 245. A zero still shows its last digit
// here.
UIGreatShotCounter::UIGreatShotCounter(int32_t player)
    : UICountBonusCounter(player, (player & 1) == 0 ? Layout{234, 244, 236, 239, {393743, 393742}, 393735, false}
                                                    : Layout{245, 255, 247, 250, {393745, 393744}, 393741, false}) {
    if (GameSetting_GetLanguage() == 1) ui::Slots().SetSpriteImage(393729, 1707145);
}

void UIGreatShotCounter::PlayIn() {
    const int32_t first = m_Layout.firstSlot;
    BonusCreate(first, m_Layout.lastSlot);
    for (int32_t slot = first; slot <= first + 3; ++slot) ui::Slots().PlayTo(slot, 13.0f);
    for (int32_t slot = first + 4; slot <= m_Layout.lastSlot; ++slot) ui::Slots().PlayTo(slot, 39.0f);
    ShowNumbers();
}

void UIGreatShotCounter::PlayOut() {
    const int32_t first = m_Layout.firstSlot;
    // The three slots without digits; the digit slots follow in the loop, where blank ones must
    // not run backwards.
    for (int32_t slot : {first, first + 1, first + 4}) ui::Slots().PlayTo(slot, 0.0f);
    for (int32_t i = 0; i < 8; ++i) {
        // Cells 0 and 1 are the count and 2 to 7 the bonus, so i = 5 is the slot bonusSlotBase +
        // 3.
        const int32_t slot = i < 2 ? m_Layout.countSlotBase + i : m_Layout.bonusSlotBase + i - 2;
        if (m_Cells[i] == ui::HudCell::Blank)
            BonusPlay(slot, 0.0f, 0.0f);
        else
            ui::Slots().PlayTo(slot, 0.0f);
    }
}

void UIGreatShotCounter::Update() {
    if (!BonusPlayerUpdates(m_Player)) return;
    // State 1 lasts until the next Update that passes the check above; entering state 2 runs
    // PlayIn once more.
    if (m_State == 1) {
        SetState(2);
    } else if (m_State == 2) {
        CountDown();
    } else if (m_State == 3 && ui::Slots().IsEnded(m_Layout.firstSlot)) {
        SetState(0);
    }
}

void UIGreatShotCounter::Draw() {
    ui::HudSetSlotsHidden(m_Layout.firstSlot, m_Layout.lastSlot, true);
    if (UIMgr_IsDispEnabled(7) == 0) {
        // Dropping to state 0 means that the counter does not come back when the display is
        // enabled again; it takes a new Set.
        SetState(0);
        return;
    }
    if (ui::HudCounterShown(m_Player, m_State)) ui::HudSetSlotsHidden(m_Layout.firstSlot, m_Layout.lastSlot, false);
}

// Here the bonus slots come before the count slots: for player 0 the bonus is 275 to 280 and the
// count 281 and 282. With zeroAllBlank a count or bonus of 0 shows nothing, not even a plus.
UIVehicleBonusCounter::UIVehicleBonusCounter(int32_t player)
    : UICountBonusCounter(player, (player & 1) == 0 ? Layout{272, 282, 281, 275, {393781, 393780}, 393773, true}
                                                    : Layout{283, 293, 292, 286, {393783, 393782}, 393779, true}) {}

void UIVehicleBonusCounter::PlayIn() {
    A2dSlotLayer& slots = ui::Slots();
    const int32_t first = m_Layout.firstSlot;
    BonusCreate(first, m_Layout.lastSlot);
    slots.PlayTo(first, 20.0f);
    slots.PlayTo(first + 1, 20.0f);
    slots.PlayTo(first + 2, 40.0f);
    for (int32_t i = 0; i < 2; ++i) slots.PlayTo(m_Layout.countSlotBase + i, 20.0f);
    for (int32_t i = 0; i < 6; ++i) slots.PlayTo(m_Layout.bonusSlotBase + i, 41.0f);
    ShowNumbers();
}

void UIVehicleBonusCounter::PlayOut() {
    const int32_t first = m_Layout.firstSlot;
    BonusPlay(first, 20.0f, 0.0f);
    BonusPlay(first + 1, 20.0f, 0.0f);
    BonusPlay(first + 2, 40.0f, 0.0f);
    for (int32_t i = 0; i < 8; ++i) {
        const bool count = i < 2;
        const int32_t slot = count ? m_Layout.countSlotBase + i : m_Layout.bonusSlotBase + i - 2;
        if (m_Cells[i] == ui::HudCell::Blank)
            BonusPlay(slot, 0.0f, 0.0f);
        else if (count)
            BonusPlay(slot, 20.0f, 0.0f);
        else
            BonusPlay(slot, 41.0f, 30.0f);
    }
}

void UIVehicleBonusCounter::Update() {
    if (UIMgr_Exists() == 0) return;
    // Tested before the pause check, so a disabled display clears the counter even while updates
    // are paused.
    if (UIMgr_IsDispEnabled(7) == 0) {
        SetState(0);
        return;
    }
    // Game state and player are not tested here, only in Draw, so the timer also runs while those
    // conditions keep the counter hidden.
    if (!g_CPauseMgr.IsRunning(3)) return;
    if (m_State == 1)
        SetState(2);
    else if (m_State == 2)
        CountDown();
}

void UIVehicleBonusCounter::Draw() {
    ui::HudSetSlotsHidden(m_Layout.firstSlot, m_Layout.lastSlot, true);
    if (UIMgr_IsDispEnabled(7) != 0 && ui::HudCounterShown(m_Player, m_State))
        ui::HudSetSlotsHidden(m_Layout.firstSlot, m_Layout.lastSlot, false);
}

// The slot and sprite bases are chosen from m_Player, which works because m_Player is declared
// before them in the class.
UIObjectBonusCounter::UIObjectBonusCounter(int32_t player)
    : m_Player(player & 1), m_SlotBase(m_Player == 0 ? 256 : 264), m_FirstSprite(m_Player == 0 ? 393684 : 393690) {}

UIObjectBonusCounter::~UIObjectBonusCounter() { ui::ReleaseSlots(m_SlotBase, m_SlotBase + 7); }

void UIObjectBonusCounter::Add(int32_t points) {
    // The sum is made in 64 bits so that it cannot overflow before the clamp: 99990 plus 50
    // becomes 99999, and negative points stop at 0.
    m_Total = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(m_Total) + points, 0, kBonusMax));
    m_Timer = BonusRefreshFrames();
    // Idle and appearing counters go to state 1. A holding one re-enters state 2 to show the new
    // total without appearing again.
    SetState(m_State <= 1 ? 1 : m_State);
}

void UIObjectBonusCounter::SetState(int32_t state) {
    m_State = state;
    A2dSlotLayer& slots = ui::Slots();
    const int32_t digitBase = m_SlotBase + 2;
    if (state == 0) {
        // The total builds up over successive Add calls until it is cleared here or when the hold
        // time ends.
        m_Total = 0;
    } else if (state == 1 || state == 2) {
        ui::SplitBonusCells(m_Total, 6, false, m_Digits, m_Cells);
        BonusCreate(m_SlotBase, m_SlotBase + 7);
        for (int32_t slot = m_SlotBase; slot <= m_SlotBase + 7; ++slot) slots.PlayTo(slot, 20.0f);
        // In state 2 the digits are pinned at frame 20, so a changed total swaps its images in
        // place. Blank positions get their own range in both states.
        for (int32_t i = 0; i < 6; ++i) {
            ui::HudShowCell(m_FirstSprite - static_cast<uint32_t>(i), m_Cells[i], m_Digits[i]);
            if (m_Cells[i] == ui::HudCell::Blank)
                BonusPlay(digitBase + i, 0.0f, 1.0f);
            else if (state == 2)
                BonusPlay(digitBase + i, 20.0f, 20.0f);
        }
    } else if (state == 3) {
        BonusPlay(m_SlotBase, 20.0f, 0.0f);
        BonusPlay(m_SlotBase + 1, 20.0f, 0.0f);
        for (int32_t i = 0; i < 6; ++i) {
            if (m_Cells[i] == ui::HudCell::Blank)
                BonusPlay(digitBase + i, 0.0f, 0.0f);
            else
                BonusPlay(digitBase + i, 20.0f, 0.0f);
        }
    }
}

void UIObjectBonusCounter::Update() {
    if (!BonusPlayerUpdates(m_Player)) return;
    if (m_State == 1) {
        // The first slot stands for the whole row: its animation ending means that the counter has
        // finished appearing or leaving.
        if (ui::Slots().IsEnded(m_SlotBase)) SetState(2);
    } else if (m_State == 2) {
        m_Timer -= FrameTimer_GetDeltaNOGS();
        if (m_Timer <= 0.0f) {
            SetState(3);
            // Cleared only after state 3 has started. The digits on screen come from the stored
            // cells and images, so the old number still leaves while GetTotal already returns 0.
            m_Total = 0;
        }
    } else if (m_State == 3 && ui::Slots().IsEnded(m_SlotBase)) {
        SetState(0);
    }
}

void UIObjectBonusCounter::Draw() {
    ui::HudSetSlotsHidden(m_SlotBase, m_SlotBase + 7, true);
    if (UIMgr_IsDispEnabled(7) == 0) {
        // Going to state 0 also discards the accumulated total.
        SetState(0);
        return;
    }
    if (ui::HudCounterShown(m_Player, m_State)) ui::HudSetSlotsHidden(m_SlotBase, m_SlotBase + 7, false);
}
