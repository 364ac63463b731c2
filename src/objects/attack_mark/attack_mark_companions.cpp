/*
 * Runs an attack mark's time limit from two scene objects, each tied to an AttackMarkUpdater
 * through its defeated and destroyed signals. Their Update counts the remaining time down and
 * reports its end through NotifyTimeUp. HighlightBorderMark also turns the remaining time into an
 * outline colour and width on the owner and hands the colour to an optional widget. Defeat stops
 * the countdown and starts a short delay before removal, while destruction of the updater clears
 * the stored pointer and removes the object at once.
 */
#include "objects/attack_mark/attack_mark_companions.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_mgr_services.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark_clock.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "ui/attackmark/ui_attack_mark_fade_in.h"
#include "ui/ui_mgr_entries.h"

namespace {

using K::UTILITY::Delegate0;

constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float kSwitchOnColour[3] = {0.30980393f, 0.9254902f, 0.9529412f};
constexpr float kRemoveAfterDefeat = 10.0f;
constexpr float kFocusFallTargetLife = 60.0f;

void Blend(const float* a, const float* b, float t, float* out) {
    for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

void Copy(const float* from, float* out) {
    for (int i = 0; i < 4; ++i) out[i] = from[i];
}

void AddCameraTarget(const AttackMarkUpdater* updater) {
    const float* p = updater->GetWorldPosition();
    CamCtrlMgr_AddTarget(p[0], p[1], p[2], p[3], 0);
}

// The remaining time runs on the UI's clock: game speed after an intro panel, else real time.
float BorderClockDelta() {
    // Only the game-speed clock selects the scaled delta; another clock falls back to the unscaled
    // one.
    return AttackMark_GetClock() == SpeederGS::Instance() ? FrameTimer_GetDeltaGS() : FrameTimer_GetDeltaNOGS();
}

}  // namespace

// Picks the phase from the end backwards: solid red, flashing, then a slow shift from the initial
// colour to yellow. The fade-in frames are subtracted first, so with a fade-in of 20 and a last
// red time of 30, solid red starts at 50 frames left.
BorderLook AttackMarkBorderLook(float remaining, float timeLimit, const float initialColour[4]) {
    const float fadeIn = GetTuningNumber("ATTACK_MARK_FADEIN_FRAME");
    const float flash = GetTuningNumber("TIME_BAR_FLASH_TIME");
    const float lastRed = GetTuningNumber("TIME_BAR_LAST_RED_TIME");
    const float a = remaining - fadeIn;
    const float b = timeLimit - fadeIn - flash - lastRed;
    BorderLook look{};
    look.width = GetTuningNumber("ENEMY_BORDER_WIDTH");
    if (a <= lastRed) {
        Copy(kRed, look.colour);
        look.width = GetTuningNumber("ENEMY_BORDER_FINAL_WIDTH");
    } else if (a <= lastRed + flash) {
        // Position in a six-frame cycle counted from the start of the flashing: 0 to 2 give red, 3
        // an even mix, 4 and 5 yellow.
        const int32_t p = static_cast<int32_t>(lastRed + flash - a) % 6;
        if (p < 2) {
            Copy(kRed, look.colour);
        } else if (p < 4) {
            Blend(kRed, kYellow, static_cast<float>(p - 2) / 2.0f, look.colour);
        } else {
            Copy(kYellow, look.colour);
        }
    } else {
        // This equals (timeLimit - remaining) / b and reaches 1 where flashing begins. With a
        // limit of 200, fade-in 20, flash 30 and last red 30, b is 120; 140 frames left give 60 /
        // 120 = 0.5, about 0.36 of the way to yellow. A zero b skips the division and gives
        // yellow.
        const float t = b != 0.0f ? (b + flash + lastRed - a) / b : 1.0f;
        if (t < 0.33f) {
            Copy(initialColour, look.colour);
        } else if (t < 0.8f) {
            Blend(initialColour, kYellow, (t - 0.33f) / (0.8f - 0.33f), look.colour);
        } else {
            Copy(kYellow, look.colour);
        }
    }
    return look;
}

HighlightBorderMark::HighlightBorderMark(AttackMarkUpdater* updater, EntityObj* owner, bool withMarker)
    : SceneObj("HighlightBorderMark"),
      m_Updater(updater),
      m_TimeLimit(updater->GetTimeLimit()),
      m_Remaining(updater->GetTimeLimit()),
      m_Owner(owner),
      m_InitialColour{GetTuningNumber("ATTACK_MARK_INIT_COLOR_R") / 255.0f,
                      GetTuningNumber("ATTACK_MARK_INIT_COLOR_G") / 255.0f,
                      GetTuningNumber("ATTACK_MARK_INIT_COLOR_B") / 255.0f,
                      GetTuningNumber("ATTACK_MARK_INIT_COLOR_A") / 255.0f} {
    // The fade-in widget draws through the UI's slots: only while a UI manager exists.
    if (withMarker && UIMgr_Exists() != 0) m_Marker = new UIAttackMark_FadeIn_One(updater);
    // The destructor disconnects these same object and method pairs, so the updater cannot signal
    // a deleted mark.
    m_Updater->GetDefeatedSignal().Connect(Delegate0<void>(this, &HighlightBorderMark::OnDefeated));
    m_Updater->GetDestroyedSignal().Connect(Delegate0<void>(this, &HighlightBorderMark::OnUpdaterDestroyed));
}

HighlightBorderMark::~HighlightBorderMark() {
    if (m_Updater != nullptr) {
        m_Updater->GetDefeatedSignal().Disconnect(Delegate0<void>(this, &HighlightBorderMark::OnDefeated));
        m_Updater->GetDestroyedSignal().Disconnect(Delegate0<void>(this, &HighlightBorderMark::OnUpdaterDestroyed));
    }
    SwitchBorderOff();
    DeleteMarker();
}

void HighlightBorderMark::DeleteMarker() {
    delete m_Marker;
    m_Marker = nullptr;
}

void HighlightBorderMark::SetBorder(const float colour[3], float width) {
    if (m_Owner == nullptr) return;
    // Only the change from off to on calls AdjustHighlight, so each switch-on is matched by one
    // switch-off however often the colour is refreshed.
    if (!m_BorderOn) m_Owner->AdjustHighlight(1);
    m_BorderOn = true;
    m_Owner->SetHighlightColor(colour[0], colour[1], colour[2], width);
}

void HighlightBorderMark::SwitchBorderOff() {
    if (m_Owner != nullptr && m_BorderOn) m_Owner->AdjustHighlight(0);
    m_BorderOn = false;
}

void HighlightBorderMark::ReduceRemaining(float frames) {
    // Reaching 0 here does not report the end itself; the next Update takes the time-up branch.
    m_Remaining = std::fmax(m_Remaining - frames, 0.0f);
}

void HighlightBorderMark::Draw() {
    if (m_Marker != nullptr) m_Marker->Draw();
}

void HighlightBorderMark::Update() {
    if (m_Removed) return;
    if (m_Defeated != 0) {
        m_SinceDefeat += FrameTimer_GetDeltaGS();
        if (m_SinceDefeat >= kRemoveAfterDefeat) {
            m_Removed = true;
            RemoveFromScene();
            DeleteMarker();
        }
    } else if (m_Updater != nullptr) {
        const float fadeIn = GetTuningNumber("ATTACK_MARK_FADEIN_FRAME");
        const float previous = m_Elapsed;
        m_Elapsed += FrameTimer_GetDeltaNOGS();
        // True only on the update whose step crosses the fade-in length, so the switch-on colour
        // is set once.
        if (previous < fadeIn && fadeIn <= m_Elapsed) SetBorder(kSwitchOnColour, 1.0f);
        m_Remaining -= BorderClockDelta();
        if (m_Remaining > 0.0f) {
            if (m_Remaining <= m_TimeLimit - fadeIn) {
                const BorderLook look = AttackMarkBorderLook(m_Remaining, m_TimeLimit, m_InitialColour);
                Copy(look.colour, m_CurrentColour);
                SetBorder(m_CurrentColour, look.width);
                AddCameraTarget(m_Updater);
            } else {
                Copy(m_InitialColour, m_CurrentColour);
                // Elapsed and remaining time can run on different clocks, so the border may
                // already be on while the remaining time is still inside the fade-in span.
                if (m_BorderOn) SetBorder(m_CurrentColour, 1.0f);
            }
        } else {
            // The mark stays in the scene after its time ends, so this branch repeats on later
            // updates until defeat or the updater's destruction.
            m_Updater->NotifyTimeUp();
            if (m_BorderFlag == 1) {
                m_Updater->m_TimeOver = 1;
                AddCameraTarget(m_Updater);
            }
            SwitchBorderOff();
        }
    }
    // Also reached after a defeat, so the widget keeps animating with the last colour during the
    // removal delay.
    if (m_Marker != nullptr) {
        m_Marker->SetMarkerColor(m_CurrentColour[0], m_CurrentColour[1], m_CurrentColour[2], m_CurrentColour[3]);
        m_Marker->Update();
        if (m_Marker->IsFinished() != 0) DeleteMarker();
    }
}

void HighlightBorderMark::OnDefeated() {
    SwitchBorderOff();
    m_Defeated = 1;
    m_SinceDefeat = 0.0f;
    if (EnemyMgr_IsFocusFall() && m_Updater != nullptr) {
        const float* p = m_Updater->GetWorldPosition();
        CamCtrlMgr_AddTimedTarget(p[0], p[1], p[2], p[3], kFocusFallTargetLife, 0);
    }
}

void HighlightBorderMark::OnUpdaterDestroyed() {
    // The highlight must go off before m_Owner is cleared, since SwitchBorderOff reaches the
    // entity through it. Clearing m_Updater then makes the destructor skip its disconnects.
    SwitchBorderOff();
    m_Owner = nullptr;
    m_Updater = nullptr;
    if (m_Marker != nullptr) m_Marker->DetachOwner();
    m_Removed = true;
    RemoveFromScene();
}

InvisibleMark::InvisibleMark(AttackMarkUpdater* updater)
    : SceneObj("InvisibleMark"), m_Updater(updater), m_Remaining(updater->GetTimeLimit()) {
    m_Updater->GetDefeatedSignal().Connect(Delegate0<void>(this, &InvisibleMark::OnDefeated));
    m_Updater->GetDestroyedSignal().Connect(Delegate0<void>(this, &InvisibleMark::OnUpdaterDestroyed));
}

InvisibleMark::~InvisibleMark() {
    Disconnect();
}

void InvisibleMark::Disconnect() {
    // OnUpdaterDestroyed has already cleared the pointer if the updater went first, which leaves
    // nothing to disconnect from.
    if (m_Updater == nullptr) return;
    m_Updater->GetDefeatedSignal().Disconnect(Delegate0<void>(this, &InvisibleMark::OnDefeated));
    m_Updater->GetDestroyedSignal().Disconnect(Delegate0<void>(this, &InvisibleMark::OnUpdaterDestroyed));
}

void InvisibleMark::Update() {
    if (m_Removed || m_Updater == nullptr) return;
    if (m_Defeated != 0) {
        m_SinceDefeat += FrameTimer_GetDeltaGS();
        if (m_SinceDefeat >= kRemoveAfterDefeat) {
            m_Removed = true;
            RemoveFromScene();
        }
        return;
    }
    // Unlike the border's countdown, this one always uses the unscaled delta, whatever clock is
    // set.
    m_Remaining -= FrameTimer_GetDeltaNOGS();
    if (m_Remaining > 0.0f) {
        AddCameraTarget(m_Updater);
        return;
    }
    m_Updater->NotifyTimeUp();
    // The flag makes later updates return early, so the time-up notice is sent once.
    m_Removed = true;
    RemoveFromScene();
}

void InvisibleMark::OnDefeated() {
    m_Defeated = 1;
    m_SinceDefeat = 0.0f;
}

void InvisibleMark::OnUpdaterDestroyed() {
    m_Updater = nullptr;
    m_Removed = true;
    RemoveFromScene();
}
