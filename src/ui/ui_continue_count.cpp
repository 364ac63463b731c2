/*
 * Runs the continue countdown on the 2D slot layer. SetTime sends a value either to ShowTime,
 * which turns it into two digits, plays a tick when one changes and swaps the digit images, or to
 * End, which replaces the countdown with a closing animation. The side given at construction fixes
 * the slots: 40-50, 69 and 70 for side 2, 51-59 for side 0, 60-68 otherwise. A file-wide flag
 * picks one of two single-player layouts, and Draw hides the other.
 */
#include "ui/ui_continue_count.h"

#include <cmath>
#include <initializer_list>

#include "app/frame_timer.h"
#include "game/game_setting.h"
#include "script/check/check_stage_script_mgr.h"
#include "sound/sound_mgr.h"
#include "ui/ui_digits.h"
#include "ui/ui_slots.h"

namespace {

uint8_t g_ContinueTypeFlag = 1;

constexpr uint32_t kContinueTensSprite = 393723;
constexpr uint32_t kContinueUnitsSprite = 393724;
constexpr uint32_t kContinueNormalDigits = 1444696;
constexpr uint32_t kContinueWarningDigits = 1444706;
constexpr int32_t kContinuePriority = 29;

// First slot of a single player's block: the flag-set layout is base..base+3 (base+1 looping,
// base+2 and base+3 ticking), the flag-clear layout base+4..base+6 (base+5, base+6 ticking), the
// closing slots base+7 (flag set) and base+8 (flag clear).
int32_t ContinueBase(int32_t side) { return side == 0 ? 51 : 60; }

void ContinueCreate(int32_t slot, int32_t priority = kContinuePriority) { ui::CreateStopSlot(slot, priority); }

void ContinuePlayPair(int32_t first, float start, float end) {
    ui::Slots().PlayFrames(first, start, end);
    ui::Slots().PlayFrames(first + 1, start, end);
}

}  // namespace

uint8_t UI_GetContinueTypeFlag() { return g_ContinueTypeFlag; }

// Only the low byte counts, so 256 stores 0 and selects the flag-clear layout.
void UI_SetContinueTypeFlag(int32_t flag) {
    if (CheckStageScriptMgr_IsEnabled()) return;
    g_ContinueTypeFlag = static_cast<uint8_t>(flag & 0xFF);
}

UIContinueCount::UIContinueCount(int32_t side) : m_Side(side) {
    A2dSlotLayer& slots = ui::Slots();
    if (m_Side == 2) {
        for (int32_t slot = 40; slot <= 43; ++slot) ContinueCreate(slot);
        ContinuePlayPair(42, 0.0f, 0.0f);
        ContinueCreate(47);
        ContinueCreate(48);
        slots.SetLoop(48, true);
        slots.PlayFrames(48, 0.0f, 1199.0f);
    } else {
        const int32_t base = ContinueBase(m_Side);
        // Both layouts are created whatever the flag says, so the flag can change mid-countdown
        // and Draw only has to swap which one is hidden.
        for (int32_t slot = base; slot <= base + 6; ++slot) ContinueCreate(slot);
        slots.SetLoop(base + 1, true);
        slots.PlayFrames(base + 1, 0.0f, 1798.0f);
        ContinuePlayPair(base + 2, 0.0f, 120.0f);
        ContinuePlayPair(base + 5, 0.0f, 59.0f);
    }
    if (GameSetting_GetLanguage() == 1) {
        for (uint32_t i = 0; i < 4; ++i) slots.SetSpriteImage(393725 + i, 1707133 + i);
    }
}

UIContinueCount::~UIContinueCount() { ui::ReleaseSlots(40, 70); }

void UIContinueCount::SetTime(float value) {
    if (value >= 0.0f) ShowTime(value);
    else End();
}

// One count is 120 units, rounded down: 1199 shows 09, 119 shows 00. A negative value passed here
// directly is clamped to 0 rather than ending the offer.
void UIContinueCount::ShowTime(float value) {
    const float count = std::floor(value / 120.0f);
    m_Count = count > 0.0f ? static_cast<int32_t>(count) : 0;
    int32_t digits[2];
    ui::SplitDigits(m_Count, 2, digits);
    // The fields start at 0 and 9, so a first value of 9 counts causes no tick. Going from 10 to 9
    // changes both digits and calls PlayTick twice.
    if (digits[1] != m_Units) {
        m_Units = digits[1];
        PlayTick();
    }
    if (digits[0] != m_Tens) {
        m_Tens = digits[0];
        PlayTick();
    }
    A2dSlotLayer& slots = ui::Slots();
    if (m_Tens == 0 && m_Units < 4) {
        slots.SetSpriteImage(kContinueTensSprite, kContinueWarningDigits);
        slots.SetSpriteImage(kContinueUnitsSprite, kContinueWarningDigits + static_cast<uint32_t>(m_Units));
    } else {
        slots.SetSpriteImage(kContinueTensSprite, kContinueNormalDigits + static_cast<uint32_t>(m_Tens));
        slots.SetSpriteImage(kContinueUnitsSprite, kContinueNormalDigits + static_cast<uint32_t>(m_Units));
    }
}

void UIContinueCount::PlayTick() {
    A2dSlotLayer& slots = ui::Slots();
    if (m_Side == 2) {
        ContinueCreate(49);
        ContinueCreate(50);
        ContinuePlayPair(49, 0.0f, 120.0f);
        // Slots 42 and 43 move on 30 frames per tick, led by slot 42's frame. From 240 on they
        // first drop back by 240: at 250 they play 10 to 40.
        const float frame = slots.GetFrame(42);
        if (frame < 240.0f) {
            slots.PlayTo(42, frame + 30.0f);
            slots.PlayTo(43, frame + 30.0f);
        } else {
            ContinuePlayPair(42, frame - 240.0f, frame - 210.0f);
        }
        return;
    }
    const int32_t base = ContinueBase(m_Side);
    // Both layouts tick, hidden or not, so they stay in step if the flag changes.
    ContinuePlayPair(base + 2, 0.0f, 120.0f);
    ContinuePlayPair(base + 5, 0.0f, 59.0f);
}

void UIContinueCount::Restart() {
    if (m_Side == 2) {
        ContinuePlayPair(49, 0.0f, 120.0f);
        return;
    }
    const int32_t base = ContinueBase(m_Side);
    if (g_ContinueTypeFlag != 0) ContinuePlayPair(base + 2, 0.0f, 120.0f);
    else ContinuePlayPair(base + 5, 0.0f, 59.0f);
}

void UIContinueCount::End() {
    A2dSlotLayer& slots = ui::Slots();
    if (m_Side == 2) {
        // This class creates slot 46 only in the lines below, so its use marks the ending as
        // already started, and repeated negative values do not replay the animation or sound.
        if (slots.IsSlotUsed(46)) return;
        for (int32_t slot : {41, 47, 49, 50, 42, 43}) slots.ReleaseSlot(slot);
        slots.SetLoop(48, false);
        slots.PlayFrames(48, 1500.0f, 1520.0f);
        slots.SetLoop(42, false);
        slots.SetLoop(43, false);
        SoundMgr_StopBGMNow();
        SoundMgr_PlaySE(0xA0045, 2.0f);
        for (int32_t slot : {44, 69, 70}) ContinueCreate(slot);
        for (int32_t slot : {45, 46}) ContinueCreate(slot, 30);
        for (int32_t slot : {44, 69, 70, 45, 46}) slots.PlayFrames(slot, 480.0f, 719.0f);
        return;
    }
    const int32_t base = ContinueBase(m_Side);
    ui::ReleaseSlots(base, base + 6);
    // Both closing slots are checked, so a flag change after the ending began cannot start the
    // second one as well.
    if (slots.IsSlotUsed(base + 7) || slots.IsSlotUsed(base + 8)) return;
    const int32_t closing = g_ContinueTypeFlag != 0 ? base + 7 : base + 8;
    ContinueCreate(closing);
    slots.PlayFrames(closing, 480.0f, 539.0f);
}

void UIContinueCount::Update() {
    if (m_Side != 2) return;
    m_Elapsed += FrameTimer_GetDeltaNOGS();
    // m_Elapsed keeps growing, but the frame stops at 8, which holds slots 129 to 138 there.
    const float frame = m_Elapsed <= 8.0f ? m_Elapsed : 8.0f;
    for (int32_t slot = 129; slot <= 138; ++slot) ui::Slots().SetFrame(slot, frame);
}

void UIContinueCount::Draw() {
    if (m_Side == 2) return;
    const int32_t base = ContinueBase(m_Side);
    const bool set = g_ContinueTypeFlag != 0;
    for (int32_t slot = base; slot <= base + 3; ++slot) ui::Slots().SetHidden(slot, !set);
    for (int32_t slot = base + 4; slot <= base + 6; ++slot) ui::Slots().SetHidden(slot, set);
}
