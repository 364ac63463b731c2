/*
 * Runs one marker on a pair of slots, ten apart. The constructor claims a free pair, Update moves
 * from appearing through holding to finished, and Draw shrinks the marker onto the mark's screen
 * point. The end of the appearance is read from the marker's own frame, while the hold counts down
 * in frame time. A marker slot of 0 means no pair was free, and the slot code is then skipped.
 */
#include "ui/attackmark/ui_attack_mark_fade_in.h"

#include <cmath>

#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "ui/ui_slots.h"

UIAttackMark_FadeIn_One::UIAttackMark_FadeIn_One(AttackMarkUpdater* owner)
    : UIAttackMarkBase(owner, 30.0f, false),
      m_Hold(GetTuningNumber("ATTACK_MARK_SOLDIER_TOTAL_FRAME") -
             GetTuningNumber("ATTACK_MARK_SOLDIER_FADE_IN_FRAME")),
      m_Speed(GetTuningNumber("ATTACK_MARK_SOLDIER_FADE_IN_SPEED")) {
    m_SortKey = 2000.0f;
    m_TimeLimit = GetTuningNumber("ATTACK_MARK_SOLDIER_TOTAL_FRAME");
    m_BaseScale = GetTuningNumber("ATTACK_MARK_SOLDIER_SCALE");
    // A zero speed shows the marker at once.
    m_FadeInDuration =
        m_Speed != 0.0f ? GetTuningNumber("ATTACK_MARK_SOLDIER_FADE_IN_FRAME") / m_Speed : 0.0f;
    m_CurrentColour = m_InitialColour;
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t i = 0; i < kAttackMarkFadeInSlotCount; ++i) {
        // The marker slot alone decides whether a pair is free; its companion follows at +10, so
        // with 506 in use the pair is 507 and 517.
        const int32_t slot = kAttackMarkFadeInFirstSlot + i;
        if (slots.IsSlotUsed(slot)) continue;
        m_Slots[MARK_RING0] = slot;
        break;
    }
    const int32_t marker = m_Slots[MARK_RING0];
    // The widget still lives without a slot: Update leaves the appearing state at once and counts
    // the hold down, with nothing drawn.
    if (marker == 0) return;
    ui::CreateStopSlot(marker + kAttackMarkFadeInSlotCount, 7);
    ui::CreateStopSlot(marker, 3);
    slots.SetHidden(marker, true);
    SetSlotColour(marker, m_CurrentColour, m_CurrentColour.a);
    slots.SetSpeed(marker, m_Speed);
    slots.SetSpeed(marker + kAttackMarkFadeInSlotCount, m_Speed);
}

UIAttackMark_FadeIn_One::~UIAttackMark_FadeIn_One() {
    // The companion's number is not stored in m_Slots, so it has to be derived and released here.
    if (m_Slots[MARK_RING0] != 0) ui::Slots().ReleaseSlot(m_Slots[MARK_RING0] + kAttackMarkFadeInSlotCount);
}

void UIAttackMark_FadeIn_One::Update() {
    const int32_t marker = m_Slots[MARK_RING0];
    if (m_State == ATTACK_MARK_UI_APPEARING) {
        if (marker == 0 || SlotFrame(marker) >= m_FadeInDuration) {
            if (marker != 0) {
                ui::Slots().SetSpeed(marker, 1.0f);
                ui::Slots().SetSpeed(marker + kAttackMarkFadeInSlotCount, 1.0f);
            }
            m_State = ATTACK_MARK_UI_HOLDING;
        }
    } else if (m_State == ATTACK_MARK_UI_HOLDING) {
        // Tested before the subtraction: a hold of 2 at one frame per update finishes on the third
        // update.
        if (m_Hold <= 0.0f) Finish();
        else m_Hold -= FrameTimer_GetDeltaNOGS();
    }
    EndUpdate();
}

void UIAttackMark_FadeIn_One::Draw() {
    const int32_t marker = m_Slots[MARK_RING0];
    if (marker == 0) return;
    const float s = ComputeScale(m_MarkSize, 160.0f, kAttackMarkGameCamera);
    const float f = SlotFrame(marker);
    const float threshold = m_FadeInDuration;
    // Goes from scale 1 at frame 0 to s at the threshold: with s = 0.4 and threshold 10, frame 5
    // gives 0.7. A zero threshold takes the other branch and avoids the division.
    const float grown = f < threshold ? (threshold - f) / threshold * (1.0f - s) + s : s;
    ShowSlot(marker, false);
    // A point within 0.01 of the origin on both axes counts as no position yet, so the marker
    // stays hidden.
    if (std::fabs(m_ScreenPosition[0]) <= 0.01f && std::fabs(m_ScreenPosition[1]) <= 0.01f) return;
    ShowSlot(marker, true);
    PlaceSlot(marker, m_ScreenPosition[0], m_ScreenPosition[1], grown * m_BaseScale);
    PlaceSlot(marker + kAttackMarkFadeInSlotCount, m_ScreenPosition[0], m_ScreenPosition[1], grown * m_BaseScale);
}

void UIAttackMark_FadeIn_One::OnDefeated() {
    if (m_State == ATTACK_MARK_UI_APPEARING || m_State == ATTACK_MARK_UI_HOLDING) Finish();
    SetDefeated(1);
}

void UIAttackMark_FadeIn_One::SetMarkerColor(float r, float g, float b, float a) {
    if (m_Slots[MARK_RING0] != 0) ui::Slots().SetColor(m_Slots[MARK_RING0], r, g, b, a);
}
