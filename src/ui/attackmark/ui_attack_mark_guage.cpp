/*
 * Shows a mark's remaining time with a bar that runs out and rings whose colour moves from the
 * initial colour through yellow to blinking and red. The running time is split, counted back from
 * its end, into a last red part, a flash part before it, and the green part that comes first.
 * Update computes that split, steps the state and paints; Draw then places the slots by their
 * current frames. Everything waits while the owner is not shootable. Damage breaks outer rings,
 * and defeat or time-up releases the bar and clears its slot number so later code skips it.
 */
#include "ui/attackmark/ui_attack_mark_guage.h"

#include "app/pause_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "sound/sound_mgr.h"
#include "ui/attackmark/ui_attack_mark_colour.h"
#include "ui/ui_slots.h"

namespace {

constexpr UIAttackMarkColour kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kTimeBarAlpha = 0.9f;
// The bar's 120 frames from 19 to 139 are spread over the green part, which is where the 120 in
// Update comes from.
constexpr float kTimeBarFirst = 19.0f;
constexpr float kTimeBarEmpty = 139.0f;

}  // namespace

UIAttackMark_Guage::UIAttackMark_Guage(AttackMarkUpdater* owner, int32_t ringCount, float appearEnd)
    : UIAttackMarkBase(owner, appearEnd),
      m_RingCount(ringCount),
      m_AppearEnd(appearEnd),
      m_FlashTime(GetTuningNumber("ATTACK_MARK_TIME_BAR_FLASH_TIME")) {
    const int32_t group = m_Slots[MARK_RING0];
    if (group == 0) return;
    if (ringCount >= 2) m_Slots[MARK_RING1] = group + 1;
    if (ringCount >= 3) m_Slots[MARK_RING2] = group + 2;
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t ring = MARK_RING0; ring <= MARK_RING2; ++ring) {
        if (m_Slots[ring] != 0) ui::CreateStopSlot(m_Slots[ring], 3);
    }
    const int32_t bar = m_Slots[MARK_TIME_BAR];
    ui::CreateStopSlot(bar, 3);
    SetSlotColour(bar, kAttackMarkRed, kTimeBarAlpha);
    for (int32_t ring = MARK_RING0; ring <= MARK_RING2; ++ring) PlayAppear(m_Slots[ring], 0.0f, appearEnd);
    // The same rate PlayAppear uses for the rings, so 7 fade-in frames give speed 2; with no
    // fade-in frames the bar runs at 1 and the division is avoided.
    slots.SetSpeed(bar, m_FadeInFrames > 0.0f ? 14.0f / m_FadeInFrames : 1.0f);
    PaintRings();
}

// Running 300, flash 60 and last red 30 leave a green part of 210. When the other two parts use up
// the running time the result is negative, and the floors below replace it.
float UIAttackMark_Guage::Green(int32_t state) const {
    const float green = m_RunningTime - m_FlashTime - m_LastRedTime;
    // One: below 1 is 0 while appearing, below 0 is 1 while running; Two the other way round;
    // Three: below 1 is 0 in both.
    const bool appearing = state == ATTACK_MARK_UI_APPEARING;
    // With one ring, a green part of -5 returns 0 while appearing and 1 while running; with two
    // rings the same value returns 1 and then 0.
    const bool zeroBelowOne = m_RingCount == 3 || (m_RingCount == 1) == appearing;
    if (zeroBelowOne) return green < 1.0f ? 0.0f : green;
    return green < 0.0f ? 1.0f : green;
}

void UIAttackMark_Guage::PaintRings() {
    // Ring 0 stays green through the appearing and running states; the outer rings carry the phase
    // colour.
    SetSlotColour(m_Slots[MARK_RING0], kGreen, m_Transparency);
    SetSlotColour(m_Slots[MARK_RING1], m_CurrentColour, m_Transparency);
    SetSlotColour(m_Slots[MARK_RING2], m_CurrentColour, m_Transparency);
}

void UIAttackMark_Guage::Update() {
    if (!g_CPauseMgr.IsRunning(2)) return;
    A2dSlotLayer& slots = ui::Slots();
    // A widget without an owner counts as shootable and keeps running.
    const bool waiting = m_Owner != nullptr && m_Owner->m_Shootable == 0;
    for (int32_t index = MARK_RING0; index <= MARK_TIME_BAR; ++index) {
        // Set on each unpaused update, so the same line that pauses the slots also lets them go on
        // once the owner becomes shootable.
        if (m_Slots[index] != 0) slots.SetPause(m_Slots[index], waiting);
    }
    // Leaving before EndUpdate keeps the state timer still, so waiting costs the mark no time and
    // bar and timer stay in step.
    if (waiting) return;
    UpdatePulse();
    CheckExpiry();
    const int32_t bar = m_Slots[MARK_TIME_BAR];
    switch (m_State) {
        case ATTACK_MARK_UI_APPEARING: {
            // Taken before the state changes, so the bar set up below uses the floor of the
            // appearing state, not that of the running one.
            const float green = Green(m_State);
            UpdateGaugeColour(Remaining(), green, m_LastRedTime, m_FlashTime);
            PaintRings();
            if (m_StateTimer >= m_FadeInDuration) {
                m_State = ATTACK_MARK_UI_RUNNING;
                m_StateTimer += m_StartOffset;
                if (bar != 0 && green > 0.0f) {
                    // Speed and first frame together make the bar end with the green part: green
                    // 240 and offset 60 give speed 0.5 and first frame 49, and the 90 frames left
                    // take 180, which is 240 - 60.
                    slots.SetSpeed(bar, 120.0f / green);
                    slots.PlayFrames(bar, m_StartOffset * 120.0f / green + kTimeBarFirst, kTimeBarEmpty);
                }
                // With no real green part the bar jumps to its last frame in the phase colour. A
                // green of 0.5, possible with two rings, passes the test above as well, and this
                // later call decides.
                if (bar != 0 && green < 1.0f) {
                    SetSlotColour(bar, m_CurrentColour, kTimeBarAlpha);
                    slots.PlayFrames(bar, kTimeBarEmpty, kTimeBarEmpty);
                }
            }
            break;
        }
        case ATTACK_MARK_UI_RUNNING:
            if (m_RunningTime <= m_StateTimer - m_FadeInDuration) {
                m_CurrentColour = kAttackMarkRed;
                m_State = ATTACK_MARK_UI_TIMED_OUT;
                // Release comes before the number is cleared; with 0 stored, Draw no longer shows
                // the bar and a later OnDefeated does not release it twice.
                if (bar != 0) slots.ReleaseSlot(bar);
                m_Slots[MARK_TIME_BAR] = 0;
                for (int32_t ring = MARK_RING0; ring <= MARK_RING2; ++ring) {
                    SetSlotColour(m_Slots[ring], kAttackMarkRed, m_Transparency);
                    // The rings still have the speed of their appearance, which would run the
                    // time-out frames at the wrong rate.
                    if (m_Slots[ring] != 0) slots.SetSpeed(m_Slots[ring], 1.0f);
                }
                PlayTimeOutRings();
            } else {
                const float green = Green(m_State);
                UpdateGaugeColour(Remaining(), green, m_LastRedTime, m_FlashTime);
                PaintRings();
                // The bar keeps its own red until the blinking starts, in the last quarter of the
                // green part: green 200, flash 60 and last red 30 put that below 140 remaining.
                if (Remaining() < m_FlashTime + m_LastRedTime + green * 0.25f) {
                    SetSlotColour(bar, m_CurrentColour, kTimeBarAlpha);
                }
            }
            break;
        default: StepHolds(); break;
    }
    EndUpdate();
}

// Picks the phase from the time remaining, testing from the end backwards. With green 200, flash
// 60 and last red 30: up to 30 is red, up to 90 blinks fast, below 140 blinks slowly, and anything
// above follows the slow change of colour.
void UIAttackMark_Guage::UpdateGaugeColour(float remaining, float green, float redTime, float flashTime) {
    int32_t step = 1;
    if (remaining <= redTime) {
        m_CurrentColour = kAttackMarkRed;
    } else if (remaining <= redTime + flashTime) {
        step = 2;
        // The argument grows from 0 as the remaining time falls, so the fast blink starts on red;
        // the slow blink below is counted from its own start in the same way.
        m_CurrentColour = UIAttackMark_Blink(redTime + flashTime - remaining, 2);
    } else if (remaining < redTime + flashTime + green / 4.0f) {
        step = 4;
        m_CurrentColour = UIAttackMark_Blink(green / 4.0f + flashTime + redTime - remaining, 4);
    } else if (green <= 0.0f) {
        m_CurrentColour = m_InitialColour;
    } else {
        // The share of the green part already spent: in the example above, 190 remaining gives t =
        // 0.5, about 71% of the way from the initial colour to yellow. Yellow is full at 0.6, and
        // past 0.75 the slow blink has taken over.
        const float t = (green + flashTime + redTime - remaining) / green;
        if (t < 0.25f) m_CurrentColour = m_InitialColour;
        else if (t < 0.6f) m_CurrentColour = UIAttackMark_Blend(m_InitialColour, kAttackMarkYellow, (t - 0.25f) / 0.35f);
        else if (t < m_Transparency) m_CurrentColour = kAttackMarkYellow;
    }
    // Beeps cover the two blinking phases and leave the last red silent. Step 2 beats every 6
    // frames and step 4 every 12, the lengths of the matching blink cycles.
    if (redTime < remaining && remaining < redTime + flashTime + green / 4.0f) {
        BeatCheck(m_StateTimer - m_FadeInDuration, static_cast<float>(3 * step), &m_BeatCounters[1], &m_Mute[1]);
    }
}

void UIAttackMark_Guage::Draw() {
    UIAttackMarkBase::Draw();
    // While the shared marker is in use, none of the placing below is done for this widget's own
    // slots.
    if (m_SharedMarker != 0) return;
    A2dSlotLayer& slots = ui::Slots();
    // Hidden first and shown again just in the intact branch, so the bar is gone while the rings
    // appear, time out or break.
    ShowSlot(m_Slots[MARK_TIME_BAR], false);
    const bool ownerHidden = m_Owner != nullptr && (m_Owner->m_Hidden != 0 || m_Owner->m_Shootable == 0);
    if (ownerHidden || (m_ScreenPosition[0] < 1.0f && m_ScreenPosition[1] < 1.0f)) {
        for (int32_t ring = MARK_RING0; ring <= MARK_RING2; ++ring) ShowSlot(m_Slots[ring], false);
        return;
    }
    const float s = ComputeScale(m_MarkSize, 160.0f, kAttackMarkGameCamera);
    const int32_t ring0 = m_Slots[MARK_RING0];
    const float f = SlotFrame(ring0);
    float placed[2] = {m_ScreenPosition[0], m_ScreenPosition[1]};
    bool appearing = false;
    // 177 is the last break frame of ring 0, so the finished animation is taken off the screen.
    if (f >= 177.0f) {
        ShowSlot(ring0, false);
    } else if (f < m_AppearEnd) {
        appearing = true;
        const float scale = ((m_AppearEnd - f) / m_AppearEnd * (1.0f - s) + s) * m_BaseScale;
        for (int32_t axis = 0; axis < 2; ++axis) {
            const float centre = axis == 0 ? 960.0f : 540.0f;
            if (f < 1.0f) {
                // The start lies across the screen centre from the mark: for x = 1160 and rate 0.5
                // it is (960 - 1160) x 0.5 + 960 = 860.
                m_FlyIn[axis] = (centre - m_ScreenPosition[axis]) * m_FlyInRate[axis] + centre;
            } else if (m_FlyInEase != 0.0f) {
                // Each draw closes 1/ease of the gap that is left: from 860 towards 1160 with ease
                // 4 the next x is 935. An ease of 0 puts the rings on the mark at once.
                m_FlyIn[axis] += (m_ScreenPosition[axis] - m_FlyIn[axis]) / m_FlyInEase;
            } else {
                m_FlyIn[axis] = m_ScreenPosition[axis];
            }
            placed[axis] = m_FlyIn[axis];
        }
        for (int32_t ring = MARK_RING0; ring <= MARK_RING2; ++ring) {
            ShowSlot(m_Slots[ring], true);
            PlaceSlot(m_Slots[ring], placed[0], placed[1], scale);
        }
    } else if (f <= 147.0f) {
        const float scale = s * m_BaseScale * m_PulseScale;
        // Remembered so that the break frames, which no longer compute a scale, are drawn at the
        // last intact size.
        m_RingScales[0] = scale;
        ShowSlot(ring0, true);
        PlaceSlot(ring0, placed[0], placed[1], scale);
        const int32_t bar = m_Slots[MARK_TIME_BAR];
        if (f <= 139.0f && bar != 0) {
            ShowSlot(bar, true);
            // The offset grows with the scale, which keeps the bar at the same place relative to
            // the ring as size and pulse change.
            PlaceSlot(bar, placed[0] + m_TimeBarOffset[0] * scale, placed[1] + m_TimeBarOffset[1] * scale, scale);
        }
    } else if (f >= 153.0f) {
        // Overwriting placed also moves outer rings that are still intact to ring 0's frozen point
        // in the loop below.
        placed[0] = m_Frozen[0][0];
        placed[1] = m_Frozen[0][1];
        ShowSlot(ring0, true);
        PlaceSlot(ring0, placed[0], placed[1], m_RingScales[0]);
    }
    // The appearing branch has already placed the three rings together.
    if (appearing) return;
    // For each outer ring, hideFrom is the last frame of its break and intactTo the last frame of
    // its time-out; they must match the end frames used when those animations are started.
    const struct {
        int32_t ring;
        float hideFrom;
        float intactTo;
    } outer[] = {{MARK_RING1, 183.0f, 148.0f}, {MARK_RING2, 184.0f, 149.0f}};
    for (const auto& ring : outer) {
        const int32_t slot = m_Slots[ring.ring];
        if (slot == 0) continue;
        const float frame = slots.GetFrame(slot);
        if (frame >= ring.hideFrom) {
            ShowSlot(slot, false);
        } else if (frame >= m_AppearEnd && frame <= ring.intactTo) {
            m_RingScales[ring.ring] = s * m_BaseScale * m_PulseScale;
            ShowSlot(slot, true);
            PlaceSlot(slot, placed[0], placed[1], m_RingScales[ring.ring]);
        } else if (frame >= 153.0f) {
            ShowSlot(slot, true);
            PlaceSlot(slot, m_Frozen[ring.ring][0], m_Frozen[ring.ring][1], m_RingScales[ring.ring]);
        }
    }
}

void UIAttackMark_Guage::BreakRing(int32_t ring, float end) {
    const int32_t slot = m_Slots[ring];
    // From frame 140 on the ring is timing out or breaking, so further hits in the same HP band do
    // not report it again.
    if (slot == 0 || SlotFrame(slot) > 139.0f) return;
    if (m_Owner != nullptr) m_Owner->RingBroken(1);
    SoundMgr_PlaySE(SND_SE_ENEMYDIE_MARK_SEMIBREAK, 1.0f);
    SpawnBreakEffect(nullptr, 0);
    PlayBreak(ring, 153.0f, end);
}

void UIAttackMark_Guage::OnDamage(float damage, float hpRatio, int32_t kind) {
    // With two or three rings, a hit during the appearance is dropped whole: no ring breaks and
    // the base reaction is skipped too. A single-ring widget still reacts.
    if (m_RingCount >= 2 && m_State == ATTACK_MARK_UI_APPEARING) return;
    if (m_RingCount == 2 && hpRatio > 0.0f && hpRatio < 0.51f) BreakRing(MARK_RING1, 183.0f);
    if (m_RingCount == 3 && hpRatio > 0.34f && hpRatio < 0.67f) BreakRing(MARK_RING2, 184.0f);
    // One heavy hit can skip the middle band, so this one breaks ring 2 as well; BreakRing ignores
    // it if it is already broken.
    if (m_RingCount == 3 && hpRatio > 0.0f && hpRatio < 0.34f) {
        BreakRing(MARK_RING2, 184.0f);
        BreakRing(MARK_RING1, 183.0f);
    }
    UIAttackMarkBase::OnDamage(damage, hpRatio, kind);
}

void UIAttackMark_Guage::OnDefeated() {
    SoundMgr_PlaySEThrottled(2, SND_SE_ENEMYDIE_MARK_BREAK, 2.0f);
    if (!IsDefeatedOrFinished()) {
        // Red is passed just for the shared marker; the other widgets spawn the effect without a
        // colour.
        SpawnBreakEffect(m_SharedMarker != 0 ? &kAttackMarkRed : nullptr, 1);
        m_State = ATTACK_MARK_UI_DEFEATED;
        m_StateTimer = 0.0f;
        // The bar has no break animation and is removed at once, before the rings start theirs.
        if (m_Slots[MARK_TIME_BAR] != 0) ui::Slots().ReleaseSlot(m_Slots[MARK_TIME_BAR]);
        m_Slots[MARK_TIME_BAR] = 0;
        // Frame 140 still counts as intact here, one frame more than in BreakRing, so an outer
        // ring at the very start of its time-out breaks with the others.
        BreakIntactRings({177.0f, 183.0f, 184.0f}, [](float frame) { return frame <= 140.0f; });
    }
    SetDefeated(1);
    UIAttackMarkBase::OnDefeated();
}
