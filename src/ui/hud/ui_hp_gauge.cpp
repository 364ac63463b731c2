/*
 * Draws the HP gauges of the two players (kinds 0 and 1) and of a boss (kind 2), each as a front
 * bar and a trail bar whose sprite widths follow the HP. SetHp shortens the front bar at once on a
 * loss and enters state 3; after a delay Main goes to state 2, where StepBars moves the bars to
 * the target width and returns to state 0. State 4 shows the gauge and becomes 0 in the next Main,
 * while state 5 removes it and becomes 1, hidden. ResetHp skips the animation, and Draw settles
 * the visibility afresh on each call.
 */
#include "ui/hud/ui_hp_gauge.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "game/script_globals.h"
#include "player/player_life_services.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {

// The gauge slots' sprite-queue priority.
constexpr int32_t kGaugePriority = 7;
// Indexed by weapon type 0 to 8. Types 2, 3 and 7 share an image, as do 0 and 8.
constexpr uint32_t kGaugeIcons[9] = {1444710, 1444713, 1444711, 1444711, 1444714,
                                     1444715, 1444712, 1444711, 1444710};
constexpr uint32_t kGaugeTimerDigit = 1444662;
constexpr uint32_t kGaugeFixedImage = 1444672;
constexpr int32_t kGaugeBossSlots[3] = {317, 318, 319};

struct PlayerGaugeLayout {
    // iconSlot must come directly before firstTimerSlot, since Draw ends at it when the timer is
    // off. flashSlot lies outside firstSlot to lastSlot, so loops over that range do not reach it.
    int32_t firstSlot, lastSlot, iconSlot, firstTimerSlot, flashSlot;
    uint32_t front, trail, flashSprite, fixedSprite, iconSprite;
    uint32_t timerDigits[4];  // hundredths, tenths, seconds, tens of seconds
};

constexpr PlayerGaugeLayout kPlayerGauges[2] = {
    {299, 306, 301, 302, 315, 393577, 393576, 393575, 393786, 393794, {393784, 393785, 393787, 393788}},
    {307, 314, 309, 310, 316, 393579, 393578, 393572, 393791, 393795, {393789, 393790, 393792, 393793}},
};

constexpr uint32_t kBossFront = 393570;
constexpr uint32_t kBossTrail = 393571;
constexpr uint32_t kPlayerBarHeight = 75;
constexpr uint32_t kBossBarHeight = 107;
// The same 28 that Width adds for a boss, so a boss with no HP has exactly this width.
constexpr uint32_t kBossEmptyWidth = 28;

void GaugeHide(int32_t slot) { ui::Slots().SetHidden(slot, true); }

void GaugeRelease(int32_t slot) { ui::Slots().ReleaseSlot(slot); }

void GaugeShowRequest(int32_t slot) {
    A2dSlotLayer& slots = ui::Slots();
    // Entering state 5 releases a player's slots, so showing the gauge again may have to create
    // them.
    if (!slots.IsSlotUsed(slot)) ui::CreateStopSlot(slot, kGaugePriority);
    slots.SetHidden(slot, false);
    slots.PlayTo(slot, 110.0f);
}

}  // namespace

UIHPGauge::UIHPGauge(int32_t kind, uint32_t maxHp, uint32_t currentHp, float, float, float, float)
    : SceneObj(""),
      m_MaxHp(maxHp),
      m_ShownHp(currentHp),
      m_AnchorHp(currentHp),
      m_TargetHp(currentHp),
      m_Kind(kind),
      // Frames within [0, 2^24]; outside it a key reads 0 after one warning naming it.
      m_AnimDelay(GetScriptGlobalNumberChecked("PLAY_HP_ANIM_DELAY", 0.0f, 16777216.0f, 0.0f)),
      m_AnimTime(GetScriptGlobalNumberChecked("PLAY_HP_ANIM_TIME", 0.0f, 16777216.0f, 0.0f)) {
    SetWeaponIcon(4);
    A2dSlotLayer& slots = ui::Slots();
    m_TargetWidth = static_cast<int32_t>(Width(currentHp));
    if (m_Kind == 0 || m_Kind == 1) {
        const PlayerGaugeLayout& g = kPlayerGauges[m_Kind];
        for (int32_t slot = g.firstSlot; slot <= g.lastSlot; ++slot) {
            ui::CreateStopSlot(slot, kGaugePriority);
            slots.SetHidden(slot, true);
            slots.PlayTo(slot, 110.0f);
        }
        slots.SetSpriteSize(g.front, static_cast<uint32_t>(m_TargetWidth), kPlayerBarHeight);
        slots.SetSpriteSize(g.trail, static_cast<uint32_t>(m_TargetWidth), kPlayerBarHeight);
        slots.SetSpriteImage(g.fixedSprite, kGaugeFixedImage);
        slots.SetSpriteImage(g.iconSprite, kGaugeIcons[4]);
    } else {
        for (int32_t slot : {317, 319, 318}) {
            ui::CreateStopSlot(slot, kGaugePriority);
            slots.PlayFrames(slot, 0.0f, 59.0f);
        }
        // The boss bars start empty although the target width is already set; state 2 then fills
        // them without the delay of state 3.
        slots.SetSpriteSize(kBossFront, kBossEmptyWidth, kBossBarHeight);
        slots.SetSpriteSize(kBossTrail, kBossEmptyWidth, kBossBarHeight);
        SetState(2);
    }
}

UIHPGauge::~UIHPGauge() {
    ForEachGaugeSlot(GaugeRelease);
    // The flash slot is not part of the gauge's range and needs its own release.
    if (m_Kind == 0 || m_Kind == 1) ui::Slots().ReleaseSlot(kPlayerGauges[m_Kind].flashSlot);
}

// Fractions are cut off. Both values must be non-negative and fit uint32_t, because converting any
// other float is undefined.
UIHPGauge* NewUIHPGauge(float maxHp, float currentHp) {
    return new UIHPGauge(2, static_cast<uint32_t>(maxHp), static_cast<uint32_t>(currentHp), 0.0f, 0.0f, 1.0f,
                         1.0f);
}

uint32_t UIHPGauge::Width(uint32_t value) const {
    // A zero maximum would divide every width by zero: the bars are empty instead.
    if (m_MaxHp == 0) return m_Kind == 2 ? kBossEmptyWidth : 0;
    const float v = static_cast<float>(value);
    const float max = static_cast<float>(m_MaxHp);
    // The boss bar runs from 28 to 698 pixels and a player's from 0 to 404: half the HP gives 363
    // and 202. The value is not limited here, so one above m_MaxHp gives a wider bar.
    if (m_Kind == 2) return static_cast<uint32_t>(v * 670.0f / max + 28.0f);
    return static_cast<uint32_t>(v * 404.0f / max);
}

// Any kind other than 2 is used as an index into the two player layouts, so it must be 0 or 1.
uint32_t UIHPGauge::FrontSprite() const { return m_Kind == 2 ? kBossFront : kPlayerGauges[m_Kind].front; }

uint32_t UIHPGauge::TrailSprite() const { return m_Kind == 2 ? kBossTrail : kPlayerGauges[m_Kind].trail; }

uint32_t UIHPGauge::BarHeight() const { return m_Kind == 2 ? kBossBarHeight : kPlayerBarHeight; }

void UIHPGauge::SetBarWidth(uint32_t sprite, uint32_t width) {
    A2dSlotLayer& slots = ui::Slots();
    uint32_t frontWidth = 0;
    uint32_t frontHeight = 0;
    // The height comes from the front sprite whichever bar is resized, which keeps both bars
    // equally high.
    slots.GetSpriteSize(FrontSprite(), &frontWidth, &frontHeight);
    slots.SetSpriteSize(sprite, width, frontHeight);
}

void UIHPGauge::PlayFlash(uint32_t width) {
    if (m_Kind != 0 && m_Kind != 1) return;
    const PlayerGaugeLayout& g = kPlayerGauges[m_Kind];
    A2dSlotLayer& slots = ui::Slots();
    // While the flash slot is in use, a new request neither restarts the flash nor changes its
    // width.
    if (slots.IsSlotUsed(g.flashSlot)) return;
    ui::CreateStopSlot(g.flashSlot, kGaugePriority);
    slots.PlayFrames(g.flashSlot, 45.0f, 89.0f);
    slots.SetSpriteSize(g.flashSprite, width, kPlayerBarHeight);
}

void UIHPGauge::ForEachGaugeSlot(void (*action)(int32_t slot)) const {
    if (m_Kind == 0 || m_Kind == 1) {
        for (int32_t slot = kPlayerGauges[m_Kind].firstSlot; slot <= kPlayerGauges[m_Kind].lastSlot; ++slot)
            action(slot);
    } else {
        for (int32_t slot : kGaugeBossSlots) action(slot);
    }
}

// The trail bar's present width is the position of the animation. Shrinking moves the trail alone,
// because SetHp has already shortened the front; growing moves both bars together.
void UIHPGauge::StepBars(int32_t steps) {
    uint32_t w = 0;
    uint32_t h = 0;
    ui::Slots().GetSpriteSize(TrailSprite(), &w, &h);
    const int32_t width = static_cast<int32_t>(w);
    const int32_t t = m_TargetWidth;
    // The bars arrive in one call and the state ends in a later one, when the widths are found
    // equal.
    if (width == t) {
        SetState(0);
    } else if (width > t) {
        // The last step is cut short: from 205 to a target of 202 with 5 steps, the width becomes
        // 202 and not 200.
        SetBarWidth(TrailSprite(), static_cast<uint32_t>(width - t < steps ? t : width - steps));
    } else {
        // A boss bar grows three times as fast as a player's but shrinks at the same rate.
        if (m_Kind == 2) steps *= 3;
        // The arriving step (one landing exactly on the target included) flashes.
        if (t - width <= steps) {
            SetBarWidth(FrontSprite(), static_cast<uint32_t>(t));
            SetBarWidth(TrailSprite(), static_cast<uint32_t>(t));
            PlayFlash(static_cast<uint32_t>(t));
        } else {
            SetBarWidth(FrontSprite(), static_cast<uint32_t>(width + steps));
            SetBarWidth(TrailSprite(), static_cast<uint32_t>(width + steps));
        }
    }
}

void UIHPGauge::Main() {
    const float delta = FrameTimer_GetDeltaNOGS();
    if (m_ShownHp != m_TargetHp && m_State == 0) SetState(3);
    // Tested before state 2, so the frame that ends the delay can already move the bars.
    if (m_State == 3) {
        m_DelayLeft -= delta;
        if (m_DelayLeft <= 0.0f) SetState(2);
    }
    if (m_State == 2) {
        // Whole steps are taken and the remainder is dropped: with a step time of 2 and a clock of
        // 5 the bars move 2 pixels and the clock restarts at 0. A step time below one frame gives
        // several pixels per frame.
        m_StepClock += delta;
        // A step time of 0 or less would divide by zero: the bars reach the target at once.
        const float steps = m_AnimTime > 0.0f ? std::trunc(m_StepClock / m_AnimTime) : 1.0e6f;
        if (steps >= 1.0f) {
            m_StepClock = 0.0f;
            // The cap keeps the conversion to int32_t in range, also after StepBars triples the
            // value.
            StepBars(static_cast<int32_t>(std::min(steps, 1.0e6f)));
        }
    }
    // The show request lasts until this point, then both player bars jump to the present life
    // without animation.
    if (m_State == 4) {
        m_State = 0;
        if (m_Kind == 0 || m_Kind == 1) {
            // A negative life would turn into a huge unsigned HP, so it counts as 0.
            const int32_t life = std::max(PlayerMgr_GetLife(m_Kind), 0);
            const uint32_t width = Width(static_cast<uint32_t>(life));
            ui::Slots().SetSpriteSize(FrontSprite(), width, kPlayerBarHeight);
            ui::Slots().SetSpriteSize(TrailSprite(), width, kPlayerBarHeight);
        }
    }
    if (m_State == 5) m_State = 1;
}

// Limits the value to the maximum and starts the animation towards it. A loss leaves the trail bar
// at the old width, so the lost part stays visible during the delay; a gain leaves both bars for
// StepBars to grow.
void UIHPGauge::SetHp(uint32_t value) {
    m_StepClock = 0.0f;
    uint32_t v = std::min(value, m_MaxHp);
    if (m_Kind == 2) {
        m_TargetWidth = static_cast<int32_t>(Width(v));
        if (v < m_ShownHp) ui::Slots().SetSpriteSize(kBossFront, static_cast<uint32_t>(m_TargetWidth), kBossBarHeight);
        // An unchanged boss value returns before state 3, so it starts no new delay.
        if (v == m_ShownHp) {
            m_ShownHp = m_AnchorHp = m_TargetHp = v;
            return;
        }
    } else {
        // A player's HP counts as at least 2 here, which leaves a sliver of bar: 8 pixels with a
        // maximum of 100.
        v = std::max(v, 2u);
        m_TargetWidth = static_cast<int32_t>(Width(v));
        if (v < m_ShownHp) ui::Slots().SetSpriteSize(FrontSprite(), static_cast<uint32_t>(m_TargetWidth), kPlayerBarHeight);
    }
    // In state 3 already, this changes nothing, so hits during the delay do not prolong it. From
    // state 2 the delay starts over and the trail pauses.
    SetState(3);
    // Stored last, because the comparisons above need the HP shown before.
    m_ShownHp = m_AnchorHp = m_TargetHp = v;
}

// Sets both bars at once and flashes. The state is left alone; a running animation finds the trail
// at its target and ends by itself.
void UIHPGauge::ResetHp(uint32_t value) {
    uint32_t v = std::min(value, m_MaxHp);
    if (m_Kind != 2) v = std::max(v, 1u);
    m_TargetWidth = static_cast<int32_t>(Width(v));
    const uint32_t width = static_cast<uint32_t>(m_TargetWidth);
    ui::Slots().SetSpriteSize(FrontSprite(), width, BarHeight());
    ui::Slots().SetSpriteSize(TrailSprite(), width, BarHeight());
    PlayFlash(width);
    m_ShownHp = m_AnchorHp = m_TargetHp = v;
}

void UIHPGauge::SetState(int32_t state) {
    // Entering the present state again has no effect, so a delay or a show request is not
    // restarted.
    if (state == m_State) return;
    m_State = state;
    switch (state) {
        case 0:
        case 1:
            m_ShownHp = m_AnchorHp;
            break;
        case 2:
            m_AnchorHp = m_ShownHp;
            break;
        case 3:
            m_DelayLeft = m_AnimDelay;
            break;
        case 4:
            if (m_Kind == 2) {
                if (!ui::Slots().IsSlotUsed(317)) ui::CreateStopSlot(317, kGaugePriority);
                ui::Slots().SetHidden(317, false);
                ui::Slots().PlayTo(317, 35.0f);
            } else {
                ForEachGaugeSlot(GaugeShowRequest);
            }
            break;
        case 5:
            // The boss keeps its slots and is only hidden by Draw in state 1, while a player's are
            // released.
            if (m_Kind != 2) ForEachGaugeSlot(GaugeRelease);
            break;
        default:
            break;
    }
}

void UIHPGauge::SetWeaponIcon(int32_t type) {
    if ((m_Kind == 0 || m_Kind == 1) && type != m_IconIndex && type >= 0 && type <= 8) {
        const PlayerGaugeLayout& g = kPlayerGauges[m_Kind];
        // The change of weapon plays once and so ends any countdown loop; a later SetWeaponTimer
        // can start the fitting loop again.
        ui::Slots().SetLoop(g.iconSlot, false);
        ui::Slots().PlayFrames(g.iconSlot, 60.0f, 110.0f);
        ui::Slots().SetSpriteImage(g.iconSprite, kGaugeIcons[type]);
    }
    // Stored even for types that have no icon, so a return to the earlier type afterwards counts
    // as a change and plays again.
    m_IconIndex = type;
}

void UIHPGauge::SetWeaponTimer(int32_t frames) {
    if (frames < 0 || (m_Kind != 0 && m_Kind != 1)) return;
    const PlayerGaugeLayout& g = kPlayerGauges[m_Kind];
    A2dSlotLayer& slots = ui::Slots();
    // Converts at 60 frames per second, in 64 bits so that the product cannot overflow. 754 frames
    // are 12566 ms, shown as 12.56; from 100 seconds on, the tens digit wraps round to 0.
    const int64_t ms = static_cast<int64_t>(frames) * 1000 / 60;
    const int64_t divisors[4] = {10, 100, 1000, 10000};
    for (int32_t i = 0; i < 4; ++i)
        slots.SetSpriteImage(g.timerDigits[i], kGaugeTimerDigit + static_cast<uint32_t>(ms / divisors[i] % 10));
    // 180 frames are exactly 3000 ms and still count as a warning; 181 give 3016 and do not.
    const bool warning = ms <= 3000;
    for (int32_t slot = g.firstTimerSlot; slot <= g.lastSlot; ++slot)
        slots.SetColor(slot, 1.0f, warning ? 0.0f : 1.0f, warning ? 0.0f : 1.0f, 1.0f);
    UIMgr_SetShootPointFlag(m_Kind, warning ? 1 : 0);
    if (warning) {
        // Once the warning loop runs, its end frame is 230 and this test fails. Without it each
        // call would send the icon back to frame 170.
        if (slots.GetEndFrame(g.iconSlot) < 229.0f) {
            slots.SetLoop(g.iconSlot, true);
            slots.PlayFrames(g.iconSlot, 170.0f, 230.0f);
        }
    } else if (ms < 10001) {
        // The loop test serves the same purpose here: the animation starts once and is not reset
        // by each new timer value.
        if (!slots.IsLoop(g.iconSlot)) {
            slots.SetLoop(g.iconSlot, true);
            slots.PlayFrames(g.iconSlot, 110.0f, 170.0f);
        }
    } else if (slots.IsLoop(g.iconSlot)) {
        slots.SetLoop(g.iconSlot, false);
        slots.PlayFrames(g.iconSlot, 110.0f, 110.0f);
    }
}

void UIHPGauge::Draw() {
    // Hiding comes first, so each early return below leaves the gauge invisible.
    ForEachGaugeSlot(GaugeHide);
    if (m_State == 1 || g_CPauseMgr.GetLevel() == 2) return;
    // Display flags 4 and 5 belong to the players' gauges and 6 to the boss.
    if (UIMgr_IsDispEnabled(4 + m_Kind) == 0) return;
    A2dSlotLayer& slots = ui::Slots();
    if (m_Kind == 2) {
        for (int32_t slot : {317, 319, 318}) slots.SetHidden(slot, false);
        return;
    }
    const PlayerGaugeLayout& g = kPlayerGauges[m_Kind];
    // Without a weapon timer the loop stops at the icon and the timer slots stay hidden.
    const int32_t last = m_ShowWeaponTimer != 0 ? g.lastSlot : g.iconSlot;
    for (int32_t slot = g.firstSlot; slot <= last; ++slot) {
        slots.SetHidden(slot, false);
        slots.PlayTo(slot, 110.0f);
    }
}
