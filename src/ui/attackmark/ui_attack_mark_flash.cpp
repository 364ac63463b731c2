/*
 * Flashes one to three rings red and yellow until the running time ends, then plays their time-out
 * frames. Update derives state and colour from the state timer, and Draw chooses each ring's place
 * from its slot frame: a ring follows the mark through its time-out frames and stays at its frozen
 * point once its break frames from 153 play. Damage breaks outer rings early, and defeat breaks
 * those still intact. Ring slots of 0 stand for rings the widget does not have.
 */
#include "ui/attackmark/ui_attack_mark_flash.h"

#include "app/pause_mgr.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "sound/sound_mgr.h"
#include "ui/attackmark/ui_attack_mark_colour.h"
#include "ui/attackmark/ui_attack_mark_int.h"
#include "ui/ui_slots.h"

UIAttackMark_Flash::UIAttackMark_Flash(AttackMarkUpdater* owner, int32_t ringCount)
    : UIAttackMarkBase(owner, 30.0f), m_RingCount(ringCount) {
    m_CurrentColour = kAttackMarkRed;
    const int32_t group = m_Slots[MARK_RING0];
    if (group == 0) return;
    // Rings sit on consecutive slots of the group; those beyond ringCount are left out here, which
    // is how the later loops and draws know to skip them.
    if (ringCount >= 2) m_Slots[MARK_RING1] = group + 1;
    if (ringCount >= 3) m_Slots[MARK_RING2] = group + 2;
    for (int32_t ring = MARK_RING0; ring <= MARK_RING2; ++ring) {
        const int32_t slot = m_Slots[ring];
        if (slot == 0) continue;
        ui::CreateStopSlot(slot, 3);
        ui::Slots().PlayFrames(slot, 0.0f, m_FadeInDuration);
    }
    PaintRings();
}

void UIAttackMark_Flash::PaintRings() {
    SetSlotColour(m_Slots[MARK_RING0], m_CurrentColour, m_CurrentColour.a);
    SetSlotColour(m_Slots[MARK_RING1], m_CurrentColour, m_Transparency);
    SetSlotColour(m_Slots[MARK_RING2], m_CurrentColour, m_Transparency);
}

void UIAttackMark_Flash::Update() {
    if (!g_CPauseMgr.IsRunning(3)) return;
    UpdatePulse();
    // Runs before the switch, so a mark that has just reached its absolute limit is handled by
    // StepHolds in this same update.
    CheckExpiry();
    switch (m_State) {
        case ATTACK_MARK_UI_APPEARING:
            if (m_StateTimer >= m_FadeInDuration) {
                m_State = ATTACK_MARK_UI_RUNNING;
                // The offset counts as running time already spent: with an offset of 20 the flash
                // starts about 20 frames in and ends that much sooner.
                m_StateTimer += m_StartOffset;
                UpdateFlashColour();
                PaintRings();
            }
            break;
        case ATTACK_MARK_UI_RUNNING:
            if (m_RunningTime <= m_StateTimer - m_FadeInDuration) {
                m_CurrentColour = kAttackMarkRed;
                m_State = ATTACK_MARK_UI_TIMED_OUT;
                PlayTimeOutRings();
            } else {
                UpdateFlashColour();
                PaintRings();
            }
            break;
        default: StepHolds(); break;
    }
    EndUpdate();
}

void UIAttackMark_Flash::UpdateFlashColour() {
    // Time left before the end hold sets the pace: limit 200, hold 10 and timer 150 leave 40, so
    // the period is 2 and a full colour cycle takes 6 frames instead of 12.
    const int32_t period = m_TimeLimit - m_StateTimer - m_EndHold < 45.0f ? 2 : 4;
    const float running = m_StateTimer - m_FadeInDuration;
    m_CurrentColour = UIAttackMark_Blink(running, period);
    // The closing red stretch overrides the blink and makes no beeps, since BeatCheck is in the
    // other branch.
    if (running >= m_RunningTime - m_LastRedTime) {
        m_CurrentColour = kAttackMarkRed;
    } else {
        // The beat length is the blink's full cycle, 3 x period, so beeps and colour keep the same
        // pace.
        BeatCheck(running, static_cast<float>(3 * period), &m_BeatCounters[1], &m_Mute[1]);
    }
}

void UIAttackMark_Flash::Draw() {
    const int32_t rings[3] = {m_Slots[MARK_RING0], m_Slots[MARK_RING1], m_Slots[MARK_RING2]};
    // Both coordinates must be below 1 to hide the rings; a mark touching just the left or top
    // edge is still drawn.
    const bool offScreen = m_ScreenPosition[0] < 1.0f && m_ScreenPosition[1] < 1.0f;
    for (int32_t slot : rings) ShowSlot(slot, !offScreen);
    if (offScreen) return;
    const float s = ComputeScale(m_MarkSize, 160.0f, kAttackMarkGameCamera);
    const float f = SlotFrame(rings[0]);
    const float grown =
        f < m_FadeInDuration ? (m_FadeInDuration - f) / m_FadeInDuration * (1.0f - s) + s : s;
    const float x = m_ScreenPosition[0];
    const float y = m_ScreenPosition[1];
    float ring0At[2] = {x, y};
    // Frame 147 is the last time-out frame of ring 0, so up to there it follows the mark and
    // pulses; later frames use the frozen point without the pulse.
    if (f <= 147.0f) {
        PlaceSlot(rings[0], x, y, grown * m_BaseScale * m_PulseScale);
    } else {
        ring0At[0] = m_Frozen[0][0];
        ring0At[1] = m_Frozen[0][1];
        PlaceSlot(rings[0], ring0At[0], ring0At[1], grown * m_BaseScale);
    }
    if (rings[1] != 0) {
        if (SlotFrame(rings[1]) <= 148.0f) {
            // With two rings, ring 1 takes ring 0's point, including the frozen one after ring 0
            // breaks; with three it keeps to the live position.
            const bool atRing0 = m_RingCount == 2;
            PlaceSlot(rings[1], atRing0 ? ring0At[0] : x, atRing0 ? ring0At[1] : y, grown * m_BaseScale * m_PulseScale);
        } else {
            PlaceSlot(rings[1], m_Frozen[1][0], m_Frozen[1][1], grown * m_BaseScale);
        }
    }
    if (rings[2] != 0) {
        if (SlotFrame(rings[2]) <= 149.0f) PlaceSlot(rings[2], x, y, grown * m_BaseScale * m_PulseScale);
        else PlaceSlot(rings[2], m_Frozen[2][0], m_Frozen[2][1], grown * m_BaseScale);
    }
}

void UIAttackMark_Flash::BreakRing(int32_t ring, float end) {
    const int32_t slot = m_Slots[ring];
    // A ring from frame 139 on is timing out or breaking already. Leaving here keeps repeated hits
    // from reporting the ring, or playing its sound and effect, again.
    if (slot == 0 || SlotFrame(slot) >= 139.0f) return;
    if (m_Owner != nullptr) m_Owner->RingBroken(1);
    SoundMgr_PlaySE(SND_SE_ENEMYDIE_MARK_SEMIBREAK, 1.0f);
    SpawnBreakEffect(nullptr, 0);
    PlayBreak(ring, 153.0f, end);
}

void UIAttackMark_Flash::OnDamage(float /*damage*/, float hpRatio, int32_t /*kind*/) {
    if (m_RingCount == 2 && hpRatio > 0.0f && hpRatio < 0.6f) BreakRing(MARK_RING1, 183.0f);
    if (m_RingCount == 3 && hpRatio > 0.45f && hpRatio < 0.75f) BreakRing(MARK_RING2, 183.0f);
    // The lower band breaks both outer rings, so a single hit from 0.9 down to 0.3 does not leave
    // ring 2 behind. A ratio of 0 breaks none here; OnDefeated handles the remaining rings.
    if (m_RingCount == 3 && hpRatio > 0.0f && hpRatio < 0.45f) {
        BreakRing(MARK_RING2, 184.0f);
        BreakRing(MARK_RING1, 184.0f);
    }
    m_PulseScale = 0.8f;
    SpawnHitSpark(m_CurrentColour);
}

void UIAttackMark_Flash::OnDefeated() {
    SoundMgr_PlaySEThrottled(2, SND_SE_ENEMYDIE_MARK_BREAK, 2.0f);
    // A repeated defeat call may sound again, but must not restart the hold or the ring breaks.
    if (!IsDefeatedOrFinished()) {
        SpawnBreakEffect(nullptr, 1);
        m_State = ATTACK_MARK_UI_DEFEATED;
        // The defeat hold is measured from zero, not from the time the mark has been running.
        m_StateTimer = 0.0f;
        // The same limit as in BreakRing: an outer ring broken earlier by damage goes on with the
        // break it is playing.
        BreakIntactRings({178.0f, 184.0f, 183.0f}, [](float frame) { return frame < 139.0f; });
    }
    SetDefeated(1);
}
