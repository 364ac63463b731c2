/*
 * Runs a button-mashing contest as a small state machine and shows it through numbered 2D slots.
 * Begin clears the previous round and sets state 1. Main then steps through creating the frame and
 * title (1), counting down while energy leaks and presses refill it (2), and holding the outcome
 * on screen (3) until m_Over is raised. m_Energy holds the real amounts that decide the result,
 * while m_Bar holds what the bars are heading for and may run ahead after a press. The free
 * functions at the end reach the single instance through g_ComboEvent.
 */
#include "ui/event/combo_event.h"

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "sound/sound_ids.h"
#include "sound/sound_mgr.h"
#include "ui/event/event_host.h"
#include "ui/ui_slots.h"

ComboEvent* g_ComboEvent = nullptr;

namespace {

// Cleanup releases the whole range 630 to 662 at once, so a slot added to the event has to lie
// inside it. The bars use 652 to 659, passed as plain numbers by UpdateRunning.
constexpr int32_t kComboFirstSlot = 630;
constexpr int32_t kComboLastSlot = 662;
constexpr int32_t kComboFrameSlot = 650;
constexpr int32_t kComboTitleSlot = 651;
constexpr int32_t kComboNumberSlot = 660;
constexpr int32_t kComboFullSlot = 661;
constexpr int32_t kComboAccentSlot = 662;
// First slot of each player's pool of ten press effects: 630 to 639 and 640 to 649, ending just
// below the frame slot.
constexpr int32_t kComboPressEffects[2] = {630, 640};
constexpr uint32_t kComboSecondsSprite = 656921;
constexpr uint32_t kComboTenthsSprite = 656923;
constexpr uint32_t kComboHundredthsSprite = 656924;
constexpr uint32_t kComboTenSecondsSprite = 656925;
constexpr uint32_t kComboFirstDigitImage = 1444662;
constexpr uint32_t kComboBlankImage = 1313556;

void ComboCreateSlot(int32_t slot, bool loop) {
    ui::Slots().CreateSlot(slot, loop ? ui::kSlotLoop : ui::kSlotStopAtEnd, 7, 0);
}

// Each sprite gets one decimal digit: 7340 ms shows 7, 3 and 4. The tens of seconds are not
// handled here but in ShowCountdown, so 12340 ms gives 2, 3 and 4.
void ComboShowDigits(int32_t ms) {
    A2dSlotLayer& slots = ui::Slots();
    slots.SetSpriteImage(kComboSecondsSprite,
                         kComboFirstDigitImage + static_cast<uint32_t>((ms / 1000) % 10));
    slots.SetSpriteImage(kComboTenthsSprite, kComboFirstDigitImage + static_cast<uint32_t>((ms / 100) % 10));
    slots.SetSpriteImage(kComboHundredthsSprite,
                         kComboFirstDigitImage + static_cast<uint32_t>((ms / 10) % 10));
}

// Number and accent stop looping; the accent rests on its first frame.
void ComboStopCountdownLoops() {
    A2dSlotLayer& slots = ui::Slots();
    slots.SetLoop(kComboNumberSlot, false);
    slots.SetLoop(kComboAccentSlot, false);
    slots.SetFrame(kComboAccentSlot, 0.0f);
    slots.SetPause(kComboAccentSlot, true);
}

}  // namespace

ComboEvent::ComboEvent(MlTask* parent) : MlTask(parent) {
    g_ComboEvent = this;
    // The port has to exist before Reset, which stops whatever plays on it.
    m_SoundPort = SoundMgr_AllocSEPort();
    Reset();
}

ComboEvent::~ComboEvent() {
    ui::ReleaseSlots(kComboFirstSlot, kComboLastSlot);
    if (g_ComboEvent == this) g_ComboEvent = nullptr;
    SoundMgr_StopSEPort(m_SoundPort);
    SoundMgr_ReleaseSEPort(m_SoundPort);
}

void ComboEvent::Reset() {
    m_Result = 0;
    m_Over = 0;
    m_PlayerMode = -1;
    m_ResultCountdown = 0.0f;
    m_Energy[0] = m_Energy[1] = 0.0f;
    m_Bar[0] = m_Bar[1] = 0.0f;
    // The bar tuning is read again on each reset, so a new round picks up changed values.
    m_Overfull = GetTuningNumber("COMBO_EVENT_ENERGY_BAR_OVERFULL");
    m_SpeedUp = GetTuningNumber("COMBO_EVENT_ENERGY_BAR_SPEED_UP");
    m_SpeedDown = GetTuningNumber("COMBO_EVENT_ENERGY_BAR_SPEED_DOWN");
    SoundMgr_StopSEPort(m_SoundPort);
    ui::ReleaseSlots(kComboFirstSlot, kComboLastSlot);
    m_TitleLooping = false;
}

// Times arrive in seconds and are kept in frames at 60 per second, the unit UpdateRunning
// subtracts. maxTime is how long the round really lasts and displayTime is what the countdown
// claims: with 5 and 10, the clock shows ten seconds that pass in five.
void ComboEvent::Begin(int32_t mode, float maxTime, float displayTime, float maxEnergy, float energyStep,
                       float decline1, float decline2) {
    Reset();
    m_MaxTime = maxTime * 60.0f;
    m_Remaining = m_MaxTime;
    m_PlayerMode = mode;
    m_Active = 1;
    m_DisplayTime = displayTime * 60.0f;
    m_MaxEnergy = maxEnergy;
    m_EnergyStep = energyStep;
    m_Decline1 = decline1;
    m_Decline2 = decline2;
    m_State = 1;
    SoundMgr_StopSEPort(m_SoundPort);
    // Only stages 2 and 3 start a sound on the port; EndRunning stops it.
    const int32_t stage = GmMgr_GetStageNo();
    if (stage == 2)
        SoundMgr_PlaySEOnPort(m_SoundPort, SND_SE_BOSSATTACK_ZEZ2_ST3_BOS_06_PUSHGAME, 0.8f);
    else if (stage == 3)
        SoundMgr_PlaySEOnPort(m_SoundPort, SND_SE_BOSSATTACK_ZEZ2_ST4_BOS_PUSHGAME, 0.8f);
    UIEvent_Host().PlayLedPattern(24);
}

// Scales the real time left to the displayed clock. With m_MaxTime 300, m_DisplayTime 600 and 150
// frames left, 150 * 600 / 60 / 300 gives 5 displayed seconds.
float ComboEvent::GetOverplusTime() const {
    if (m_MaxTime == 0.0f) return 0.0f;
    return m_Remaining * m_DisplayTime / 60.0f / m_MaxTime;
}

void ComboEvent::Main() {
    if (!g_CPauseMgr.IsRunning(2) || m_Active == 0) return;
    const float delta = FrameTimer_GetDeltaNOGS();
    switch (m_State) {
        case 1:
            UpdateStarting();
            break;
        case 2:
            UpdateRunning(delta);
            break;
        case 3:
            UpdateResult(delta);
            break;
        default:
            break;
    }
}

// Lasts a single update: it starts the opening animations and hands over to state 2, which waits
// for the title to reach frame 73. An unknown mode becomes 2 here because the winner is worked out
// by comparing energies only when the mode is exactly 2.
void ComboEvent::UpdateStarting() {
    A2dSlotLayer& slots = ui::Slots();
    ComboCreateSlot(kComboFrameSlot, false);
    ComboCreateSlot(kComboTitleSlot, false);
    slots.PlayFrames(kComboFrameSlot, 60.0f, 221.0f);
    slots.PlayFrames(kComboTitleSlot, 60.0f, 73.0f);
    m_TitleLooping = false;
    if (m_PlayerMode == -1) m_PlayerMode = 2;
    m_State = 2;
}

// Common exit of the running state. The result is -1 when time ran out, 1 or 2 for the player with
// more energy, 3 for a tie and 4 when one player was alone.
void ComboEvent::EndRunning(int32_t result) {
    m_Result = result;
    m_ResultCountdown = GetTuningNumber("COMBO_EVENT_RESULT_FRAMES");
    m_State = 3;
    SoundMgr_StopSEPort(m_SoundPort);
    UIEvent_Host().PlayLedPattern(25);
}

void ComboEvent::UpdateRunning(float delta) {
    A2dSlotLayer& slots = ui::Slots();
    m_Remaining -= delta;
    // Time is checked before energy, so if both limits are reached in the same frame the round
    // counts as lost.
    if (m_Remaining <= 0.0f) {
        m_Remaining = 0.0f;
        ComboStopCountdownLoops();
        ComboShowDigits(0);
        EndRunning(-1);
        return;
    }
    // This sees the presses of the previous frame. It has to stay ahead of Leak, which would
    // otherwise pull a just-filled bar below the maximum before it is noticed.
    if (m_Energy[0] + m_Energy[1] >= m_MaxEnergy) {
        int32_t result = 4;
        if (m_PlayerMode == 2) result = m_Energy[0] > m_Energy[1] ? 1 : (m_Energy[0] < m_Energy[1] ? 2 : 3);
        SoundMgr_PlaySE(SND_SE_BOSSATTACK_ZEZ2_ST3_BOS_06_PUSHGAME_SUC, 1.0f);
        ComboStopCountdownLoops();
        ComboCreateSlot(kComboFullSlot, false);
        slots.SetSpeed(kComboFullSlot, 3.0f);
        slots.PlayFrames(kComboFullSlot, 0.0f, 59.0f);
        EndRunning(result);
        return;
    }
    // The missing number slot marks the opening phase. Until the title reaches frame 73 nothing
    // leaks and presses are not read, though m_Remaining is already running down. The block below
    // then runs once and creates the slot.
    if (!slots.IsSlotUsed(kComboNumberSlot)) {
        if (slots.GetFrame(kComboTitleSlot) < 73.0f) return;
        slots.SetLoop(kComboTitleSlot, true);
        slots.PlayFrames(kComboTitleSlot, 74.0f, 224.0f);
        m_TitleLooping = true;
        ComboCreateSlot(kComboAccentSlot, true);
        slots.PlayFrames(kComboAccentSlot, 0.0f, 8.0f);
        ComboCreateSlot(kComboNumberSlot, true);
        slots.PlayFrames(kComboNumberSlot, 0.0f, 59.0f);
        slots.SetFrame(kComboNumberSlot, GetTuningNumber("COMBO_EVENT_NUMBER_FRAME"));
        // The number animation runs at the pace of the displayed clock: 600 displayed frames over
        // 300 real ones give speed 2.
        slots.SetSpeed(kComboNumberSlot, m_MaxTime != 0.0f ? m_DisplayTime / m_MaxTime : 0.0f);
    }
    ShowCountdown();
    Leak(delta);
    // PressAlone adds this half step to both shares, so a lone player's press is worth the full
    // m_EnergyStep; with two players each press adds only half of it.
    const float step = m_EnergyStep * 0.5f;
    if (m_PlayerMode == 0 || m_PlayerMode == 1) {
        const int32_t own = m_PlayerMode;
        if (IsPressed(own)) PressAlone(own, step);
        if (own == 0)
            FollowBar(0, 652, 653, 654, 655);
        else
            FollowBar(1, 656, 657, 658, 659);
    } else {
        // With two players each has one pair of bar slots; the zeros tell FollowBar that there is
        // no second pair.
        if (IsPressed(0)) PressShared(0, step);
        FollowBar(0, 652, 653, 0, 0);
        if (IsPressed(1)) PressShared(1, step);
        FollowBar(1, 656, 657, 0, 0);
    }
}

void ComboEvent::ShowCountdown() {
    A2dSlotLayer& slots = ui::Slots();
    const int32_t ms = m_MaxTime != 0.0f
                           ? static_cast<int32_t>(m_DisplayTime * m_Remaining / 60.0f * 1000.0f / m_MaxTime)
                           : 0;
    // Below ten displayed seconds the tens digit is blanked and the number moves 16 units left.
    // From 3000 ms down it turns red, grows to 1.15 and takes its own position.
    float x = ms >= 10000 ? 0.0f : -16.0f;
    float y = 0.0f;
    float scale = 1.0f;
    if (ms <= 3000) {
        scale = 1.15f;
        slots.SetColor(kComboNumberSlot, 1.0f, 0.0f, 0.0f, 1.0f);
        x = -164.0f;
        y = -101.0f;
    } else {
        slots.SetColor(kComboNumberSlot, 1.0f, 1.0f, 0.0f, 1.0f);
        slots.SetSpriteImage(kComboTenSecondsSprite, ms >= 10000 ? kComboTenSecondsSprite : kComboBlankImage);
    }
    ComboShowDigits(ms);
    slots.SetScale(kComboNumberSlot, scale, scale, 1.0f);
    slots.SetPosition(kComboNumberSlot, x, y, 0.0f);
}

void ComboEvent::Leak(float delta) {
    // Above half of the maximum the second rate applies: with a maximum of 100, a sum of 50 still
    // leaks at m_Decline1 and 51 at m_Decline2. The rate is taken from each share separately, and
    // neither goes below 0.
    const float rate = m_Energy[0] + m_Energy[1] > m_MaxEnergy * 0.5f ? m_Decline2 : m_Decline1;
    for (float& energy : m_Energy) {
        if (energy > 0.0f) {
            energy -= delta * rate;
            if (energy < 0.0f) energy = 0.0f;
        }
    }
}

// Under automatic play a player with a type above 0 counts as pressing on every update, not just
// on new presses.
bool ComboEvent::IsPressed(int32_t player) const {
    if (UIEvent_Host().IsStartPressed(player)) return true;
    return GmMgr_IsAutoPlay() && GmMgr_GetAutoPlayType(player) > 0;
}

// Both shares grow together, so the two halves of a lone player's display stay level. Any excess
// over the maximum is split between them: with a maximum of 100, a step of 2 and shares of 49, the
// sum reaches 102 and both are set back to 50.
void ComboEvent::PressAlone(int32_t own, float step) {
    const int32_t other = 1 - own;
    float& bar = m_Bar[own];
    bar = m_Overfull * step + m_Energy[own];
    m_Energy[own] += step;
    m_Energy[other] += step;
    const float sum = m_Energy[own] + m_Energy[other];
    if (sum >= m_MaxEnergy) {
        m_Energy[own] -= (sum - m_MaxEnergy) * 0.5f;
        m_Energy[other] = m_Energy[own];
        bar = m_Energy[own];
    }
    // The preview in m_Bar may overshoot the energy by the overfull factor but stops at half the
    // maximum, since the other half mirrors it: 52 of 100 is cut to 50.
    if (bar * 2.0f >= m_MaxEnergy) bar -= (bar * 2.0f - m_MaxEnergy) * 0.5f;
    StartPressEffect(kComboPressEffects[own]);
}

// Only the presser's share grows, and it may pass half. It is capped to what the other player
// leaves free: at 38 against 60 of 100, a step of 4 yields 40.
void ComboEvent::PressShared(int32_t own, float step) {
    const int32_t other = 1 - own;
    float& bar = m_Bar[own];
    bar = m_Overfull * step + m_Energy[own];
    m_Energy[own] += step;
    if (m_Energy[own] + m_Energy[other] >= m_MaxEnergy) {
        m_Energy[own] = m_MaxEnergy - m_Energy[other];
        bar = m_Energy[own];
    }
    if (bar + m_Bar[other] >= m_MaxEnergy) bar = m_MaxEnergy - m_Bar[other];
    StartPressEffect(kComboPressEffects[own]);
}

void ComboEvent::StartPressEffect(int32_t firstSlot) {
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t slot = firstSlot; slot < firstSlot + 10; ++slot) {
        // Skips effects still playing and reuses the first slot that is free, ended or at frame
        // 20. If all ten are busy, the press shows no new effect.
        if (slots.IsSlotUsed(slot) && slots.GetFrame(slot) < 20.0f && !slots.IsEnded(slot)) continue;
        slots.ReleaseSlot(slot);
        ComboCreateSlot(slot, false);
        slots.PlayFrames(slot, 0.0f, 20.0f);
        return;
    }
}

void ComboEvent::FollowBar(int32_t player, int32_t a, int32_t b, int32_t c, int32_t d) {
    A2dSlotLayer& slots = ui::Slots();
    const bool four = c != 0;
    if (!slots.IsSlotUsed(a)) {
        ComboCreateSlot(a, false);
        ComboCreateSlot(b, false);
        // Frame 20 is the empty position of the leading slot; the trailing slot stays one frame
        // behind throughout.
        slots.SetFrame(a, 20.0f);
        slots.SetFrame(b, 19.0f);
        if (four) {
            ComboCreateSlot(c, false);
            ComboCreateSlot(d, false);
            slots.SetFrame(c, 20.0f);
            slots.SetFrame(d, 19.0f);
        }
    }
    auto target = [this](float bar) {
        // Maps the amount to frames 20 to 340: half of the maximum lands on 180.
        return m_MaxEnergy != 0.0f ? bar / m_MaxEnergy * 320.0f + 20.0f : 20.0f;
    };
    float t = target(m_Bar[player]);
    const float current = slots.GetFrame(a);
    // Once the leading slot has caught up with the preview, the bar drops back to the real energy,
    // which also makes it follow the leak downwards.
    if (current >= t) {
        m_Bar[player] = m_Energy[player];
        t = target(m_Bar[player]);
    }
    float speed = 0.0f;
    bool atOnce = false;
    if (t > current) {
        atOnce = m_SpeedUp == 0.0f;
        // Rising speed grows with the gap: from 20 to 60 with m_SpeedUp 10 it is 5. Falling is the
        // reverse, quicker the closer the target: a gap of 4 with m_SpeedDown 2 gives 1.5. Both
        // cases that would divide by zero are routed to atOnce.
        if (!atOnce) speed = (t - current) / m_SpeedUp + 1.0f;
    } else {
        atOnce = current == t;
        if (!atOnce) speed = m_SpeedDown / (current - t) + 1.0f;
    }
    const int32_t leads[2] = {a, c};
    const int32_t trails[2] = {b, d};
    for (int32_t i = 0; i < (four ? 2 : 1); ++i) {
        if (atOnce) {
            // No speed is defined here: the bar stands on its target.
            slots.SetFrame(leads[i], t);
            slots.SetFrame(trails[i], t - 1.0f);
        }
        slots.PlayTo(leads[i], t);
        slots.PlayTo(trails[i], t - 1.0f);
        slots.SetSpeed(leads[i], atOnce ? 1.0f : speed);
        slots.SetSpeed(trails[i], atOnce ? 1.0f : speed);
    }
}

void ComboEvent::UpdateResult(float delta) {
    A2dSlotLayer& slots = ui::Slots();
    m_ResultCountdown -= delta;
    // m_TitleLooping lets the closing animation start just once, in the last 30 frames. If time
    // ran out before the title began to loop, this step is skipped and the slots simply go at the
    // end.
    if (m_ResultCountdown <= 30.0f && m_TitleLooping) {
        ui::ReleaseSlots(652, 659);
        slots.ReleaseSlot(kComboNumberSlot);
        slots.ReleaseSlot(kComboAccentSlot);
        slots.SetLoop(kComboTitleSlot, false);
        slots.PlayFrames(kComboTitleSlot, 225.0f, 240.0f);
        m_TitleLooping = false;
        slots.PlayFrames(kComboFrameSlot, 222.0f, 240.0f);
    }
    if (m_ResultCountdown <= 0.0f) {
        ui::ReleaseSlots(kComboFirstSlot, kComboLastSlot);
        m_Over = 1;
        m_State = 0;
    }
}

ComboEvent* ComboEvent_Create(MlTask* parent) {
    if (g_ComboEvent != nullptr) return g_ComboEvent;
    return new ComboEvent(parent);
}

void ComboEvent_Show(float maxTime, float displayTime, float maxEnergy, float energyStep, float decline1,
                     float decline2) {
    if (g_ComboEvent == nullptr) return;
    g_ComboEvent->Begin(PlayerMgr_GetPlayingSide(0, 0), maxTime, displayTime, maxEnergy, energyStep, decline1,
                        decline2);
}

void ComboEvent_Hide() {
    // Releases only the slots; the round's state, timers and result are left as they are.
    if (g_ComboEvent != nullptr) ui::ReleaseSlots(kComboFirstSlot, kComboLastSlot);
}

int32_t ComboEvent_GetResult() {
    return g_ComboEvent != nullptr ? g_ComboEvent->GetResult() : 0;
}

bool ComboEvent_IsOver() {
    // A script waits on this: without the event there is nothing to wait for.
    return g_ComboEvent == nullptr || g_ComboEvent->IsOver() != 0;
}

float ComboEvent_GetOverplusTime() {
    return g_ComboEvent != nullptr ? g_ComboEvent->GetOverplusTime() : 0.0f;
}

float ComboEvent_GetPlayerScore(int32_t player) {
    return g_ComboEvent != nullptr ? g_ComboEvent->GetEnergy(player) : 0.0f;
}
