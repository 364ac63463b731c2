/*
 * Runs a timing game in which a mark travels along a pattern's path and the player must pull the
 * right lever at the right moment. Start builds the parts and sets state 1, where the path blinks;
 * state 2 moves the mark and judges input, and state 4 shows the outcome until m_Over is raised.
 * Grades run from 0, the best, to 5, a miss. The block's distance links everything: UpdateMoving
 * advances it, ReadLever and CheckMissAtEnd judge by it, and DrawBlock places the mark and its
 * tail from it.
 */
#include "ui/event/lever_event.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "ui/event/event_host.h"
#include "ui/event/lever_event_block.h"
#include "ui/event/lever_event_pattern.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

LeverEvent* g_LeverEvent = nullptr;

namespace {

constexpr int32_t kLeverBackdropSlot = 364;
constexpr int32_t kLeverMarkSlot = 449;
constexpr int32_t kLeverFirstTailSlot = 369;
constexpr int32_t kLeverFirstSecondaryTailSlot = 419;
constexpr int32_t kLeverLastTailSlot = 448;
constexpr int32_t kLeverMaxTail = 50;
constexpr int32_t kLeverSecondaryTailCount = 27;
constexpr int32_t kLeverCueStart = 0xA0060;
constexpr int32_t kLeverCueMiss = 0xA0061;
constexpr int32_t kLeverCueGood = 0xA005F;
constexpr int32_t kLeverCueFair = 0xA005E;
// Starting frames of the secondary tail from the head backwards, climbing towards frame 100, where
// the fade-out in CheckMissAtEnd ends.
constexpr float kLeverSecondaryTailFrames[kLeverSecondaryTailCount] = {10, 14, 19, 25, 32, 40, 49, 57, 64,
                                                                       70, 76, 81, 85, 88, 90, 91, 92, 93,
                                                                       94, 95, 96, 97, 97, 98, 98, 99, 99};

// The primary tail ends at slot 418: a larger count would run into the secondary tail.
int32_t LeverTailCount() {
    return std::clamp(GetTuningInt("LEVER_GAME_MARK_TAIL_MAX_COUNT"), 0, kLeverMaxTail);
}

// Under automatic play the players' types choose the grade; -1 keeps the judged one.
int32_t LeverAutoPlayGrade() {
    const int32_t first = GmMgr_GetAutoPlayType(0);
    const int32_t second = GmMgr_GetAutoPlayType(1);
    // A second player of type 2 takes precedence; otherwise the first player's type counts unless
    // it is 0. Types 1 and 2 therefore give 2, while 3 and 1 give 3.
    const int32_t type = second == 2 ? second : (first != 0 ? first : second);
    switch (type) {
        case 0:
            return 5;
        case 2:
            return 0;
        case 1:
        case 3: {
            LeverEvent::SeedRandomFromTimer();
            // Cumulative limits for the grades 0 to 5: a draw of 40 passes 15 and 30, stops at 50
            // and gives grade 2.
            static constexpr int32_t kUpTo[6] = {15, 30, 50, 70, 85, 100};
            const int32_t draw = KaMathRandInt(100);
            int32_t grade = 0;
            while (grade < 5 && draw >= kUpTo[grade]) ++grade;
            return grade;
        }
        default:
            return -1;
    }
}

}  // namespace

LeverEvent::LeverEvent(MlTask* parent) : MlTask(parent) {
    g_LeverEvent = this;
    m_SuccessFrames = GetTuningNumber("LEVER_GAME_SUCCESS_ANIMATION_FRAME");
    LoadTuning(-1);
    ui::CreateStopSlot(kLeverBackdropSlot, 7);
    ui::Slots().SetHidden(kLeverBackdropSlot, true);
    m_SePort = SoundMgr_AllocSEPort();
    CreateParts();
}

LeverEvent::~LeverEvent() {
    if (g_LeverEvent == this) g_LeverEvent = nullptr;
    SoundMgr_StopSEPort(m_SePort);
    SoundMgr_ReleaseSEPort(m_SePort);
    Reset();
    // Starts at the backdrop slot, which Reset only hides, and runs to the last result slot.
    ui::ReleaseSlots(kLeverBackdropSlot, 455);
}

void LeverEvent::CreateParts() {
    m_Targets[0] = new Target(0);
    m_Targets[1] = new Target(1);
    m_Block = new Block();
}

void LeverEvent::DeleteParts() {
    delete m_Targets[0];
    delete m_Targets[1];
    delete m_Block;
    m_Targets[0] = m_Targets[1] = nullptr;
    m_Block = nullptr;
}

// Leaves the parts deleted and null. State 0 keeps Main away from the missing block until Start
// has called CreateParts again, and the draw methods check for null themselves.
void LeverEvent::Reset() {
    DeleteParts();
    m_State = 0;
    m_Over = 0;
    m_Pressed = 0;
    m_Grade = 5;
    // A miss keeps this duration; ShowGrade shortens it to 30 frames for the other grades.
    m_EndTimer = m_SuccessFrames;
    m_CoolDown = 0.0f;
    ui::Slots().SetHidden(kLeverBackdropSlot, true);
    // The tail goes too, so a hide while the mark runs leaves nothing of it on the screen.
    ui::ReleaseSlots(kLeverFirstTailSlot, 455);
    SoundMgr_StopSEPort(m_SePort);
    // Gives back the two displays that Start switches off. The energy stock hidden by Start
    // returns only through Hide.
    UIMgr_EnableDisp(4);
    UIMgr_EnableDisp(5);
}

namespace {
int32_t g_LeverSpeedOverride = -1;
int32_t g_LeverPatternOverride = -1;
int32_t g_LeverVerticalMoveOverride = -1;
}  // namespace

int32_t LeverEvent::GetVerticalMoveOverride() {
    return g_LeverVerticalMoveOverride;
}

void LeverEvent::Start(int32_t speedLevel, int32_t patternNo, int32_t verticalMoves) {
    Reset();
    g_LeverSpeedOverride = speedLevel;
    g_LeverPatternOverride = patternNo;
    g_LeverVerticalMoveOverride = verticalMoves;
    m_Active = 1;
    // A negative speed level selects level 3.
    LoadTuning(g_LeverSpeedOverride < 0 ? 3 : g_LeverSpeedOverride);
    Reset();
    // Has to follow the last Reset, which deletes the parts, and come before the pattern is set on
    // the new block.
    CreateParts();
    SeedRandomFromTimer();
    // Patterns 1-9 by number; any other number (a script's, unchecked) draws one.
    const int32_t type = g_LeverPatternOverride >= 1 && g_LeverPatternOverride <= 9
                             ? g_LeverPatternOverride - 1
                             : KaMathRandInt(9);
    m_Block->SetPattern(CreatePattern(type, -1, g_LeverVerticalMoveOverride));
    m_Block->distance = 0.0f;
    m_Block->result = 5;
    m_State = 1;
    m_Block->BuildBlinkPositions();
    m_Block->blinking = 1;
    UIMgr_SetEnergyStockVisible(0);
    A2dSlotLayer& slots = ui::Slots();
    slots.SetHidden(kLeverBackdropSlot, false);
    slots.CreateSlot(kLeverMarkSlot, ui::kSlotLoop, 20, 0);
    slots.PlayFrames(kLeverMarkSlot, 0.0f, 29.0f);
    slots.SetSpeed(kLeverMarkSlot, 1.0f);
    SoundMgr_StopSEPort(m_SePort);
    SoundMgr_PlaySEOnPort(m_SePort, kLeverCueStart, 1.0f);
    UIMgr_DisableDisp(4);
    UIMgr_DisableDisp(5);
    UIEvent_Host().PlayLedPattern(24);
}

void LeverEvent::Hide() {
    m_Active = 0;
    Reset();
    UIMgr_SetEnergyStockVisible(1);
}

void LeverEvent::StartTail() {
    A2dSlotLayer& slots = ui::Slots();
    const float alpha = GetTuningNumber("LEVER_GAME_MARK_TAIL_HEAD_ALPHA");
    const float scale1 = GetTuningNumber("LEVER_GAME_MARK_TAIL_SCALE1");
    const float scale2 = GetTuningNumber("LEVER_GAME_MARK_TAIL_SCALE2");
    const int32_t m = LeverTailCount();
    for (int32_t i = 0; i < m; ++i) {
        const int32_t primary = kLeverFirstTailSlot + i;
        ui::CreateStopSlot(primary, 19);
        // The tail gets closer to frame 100 towards its end. With 50 pieces and an alpha of 0.8,
        // piece 0 starts at 100 - 100 * 0.8 = 20 and piece 49 at 100 - 2 * 0.8 = 98.4. A count of
        // 0 never reaches the division.
        slots.SetFrame(primary, 100.0f - static_cast<float>((m - i) * 100 / m) * alpha);
        slots.SetPause(primary, true);
        slots.SetScale(primary, scale1, scale1, 1.0f);
        if (i < kLeverSecondaryTailCount) {
            const int32_t secondary = kLeverFirstSecondaryTailSlot + i;
            ui::CreateStopSlot(secondary, 19);
            slots.SetFrame(secondary, kLeverSecondaryTailFrames[i]);
            slots.SetPause(secondary, true);
            slots.SetScale(secondary, scale2, scale2, 1.0f);
        }
    }
}

void LeverEvent::Main() {
    if (m_Active == 0 || !g_CPauseMgr.IsRunning(1)) return;
    const float delta = FrameTimer_GetDeltaNOGS();
    switch (m_State) {
        case 1:
            m_Block->Update(delta);
            // The mark starts to move only after the blinking has gone past its last position; the
            // tail is created at that moment.
            if (m_Block->blinkIndex > m_Block->blinkCount) {
                m_Block->blinking = 0;
                m_State = 2;
                StartTail();
            }
            break;
        case 2:
            UpdateMoving(delta);
            break;
        case 4:
            UpdateEnding(delta);
            break;
        default:
            break;
    }
}

// Ends the run when the mark is on the last segment and judging without a lever direction yields
// 5. m_Grade needs no change, as Reset left it at 5.
void LeverEvent::CheckMissAtEnd() {
    const Pattern* pattern = m_Block->GetPattern();
    if (pattern == nullptr || pattern->IsOnLastSegment(m_Block->distance) == 0 || m_Block->Judge(-1) != 5)
        return;
    m_MissedAtEnd = 1;
    SoundMgr_PlaySE(kLeverCueMiss, 0.75f);
    A2dSlotLayer& slots = ui::Slots();
    slots.SetLoop(kLeverMarkSlot, false);
    slots.PlayFrames(kLeverMarkSlot, 30.0f, 89.0f);
    slots.SetSpeed(kLeverMarkSlot, 2.0f);
    const float fadeSpeed = GetTuningNumber("LEVER_GAME_MARK_TAIL_FADEOUT_SPEED");
    // The tail fades out by playing on to frame 100 instead of vanishing, because the mark keeps
    // moving after this kind of miss.
    for (int32_t slot = kLeverFirstTailSlot; slot <= kLeverLastTailSlot; ++slot) {
        if (!slots.IsSlotUsed(slot)) continue;
        slots.SetPause(slot, false);
        slots.PlayTo(slot, 100.0f);
        slots.SetSpeed(slot, fadeSpeed);
    }
    SoundMgr_StopSEPort(m_SePort);
    m_State = 4;
}

int32_t LeverEvent::TakeGrade() {
    // ReadLever still runs in the frame where CheckMissAtEnd ends the run. A press judged then
    // replaces that miss, and with the flag cleared UpdateEnding no longer moves the block.
    m_MissedAtEnd = 0;
    int32_t grade = m_Block->result;
    if (GmMgr_IsAutoPlay()) {
        const int32_t automatic = LeverAutoPlayGrade();
        if (automatic >= 0) grade = automatic;
    }
    return grade;
}

void LeverEvent::ShowGrade(int32_t grade) {
    m_Grade = grade;
    // Anything short of grade 0 raises the achievement event, misses included.
    if (grade != 0) UIEvent_Host().RaiseAchievementEvent(36, 0);
    A2dSlotLayer& slots = ui::Slots();
    if (grade == 5) {
        SoundMgr_PlaySE(kLeverCueMiss, 0.75f);
        slots.SetLoop(kLeverMarkSlot, false);
        slots.PlayFrames(kLeverMarkSlot, 30.0f, 89.0f);
        slots.SetSpeed(kLeverMarkSlot, 2.0f);
        ui::ReleaseSlots(kLeverFirstTailSlot, kLeverLastTailSlot);
    } else {
        m_EndTimer = 30.0f;
        const Pattern* pattern = m_Block->GetPattern();
        const int32_t lower = pattern != nullptr ? pattern->IsLowerSide() : 0;
        const bool good = grade <= 1;
        SoundMgr_PlaySE(good ? kLeverCueGood : kLeverCueFair, 1.0f);
        // Grades 0 and 1 use the slots from 454, grades 2 to 4 those from 452, and the pattern's
        // side is added. UpdateEnding releases 452 to 455.
        ui::CreateStopSlot((good ? 454 : 452) + lower, 7);
        slots.ReleaseSlot(kLeverMarkSlot);
        ui::ReleaseSlots(kLeverFirstTailSlot, kLeverLastTailSlot);
    }
    SoundMgr_StopSEPort(m_SePort);
    m_State = 4;
}

void LeverEvent::ReadLever(float delta) {
    // The update that uses up the cool-down also returns, so input is read again from the next
    // one.
    if (m_CoolDown > 0.0f) {
        m_CoolDown -= delta;
        return;
    }
    const Point at = m_Block->GetPathPosition(m_Block->distance);
    // Input counts only while the mark's x lies strictly between 480 and 1440. The negated
    // comparison also turns away a NaN position.
    if (!(std::fabs(at.x - 960.0f) < 480.0f)) return;
    m_CoolDown = 0.0f;
    const Pattern* pattern = m_Block->GetPattern();
    if (pattern == nullptr || pattern->IsOnPath(m_Block->distance) == 0) return;
    m_Pressed = 0;
    bool judged = false;
    if (m_InputEnabled != 0) {
        const int32_t player = PlayerMgr_GetPlayerState(0) == 3 ? 0 : 1;
        int32_t direction = -1;
        // If both levers are pressed in the same frame, the first one wins.
        if (UIEvent_Host().IsLeverPressed(player, 1))
            direction = 0;
        else if (UIEvent_Host().IsLeverPressed(player, 2))
            direction = 1;
        if (direction >= 0) {
            m_Block->Judge(direction);
            UIEvent_Host().PlayLedPattern(25);
            m_CoolDown = GetTuning().inputCoolDown;
            m_Pressed = 1;
            judged = true;
        }
    }
    // Automatic play needs no press: the grade is taken as soon as the mark is inside the window
    // and on the path.
    if (judged || GmMgr_IsAutoPlay()) ShowGrade(TakeGrade());
}

// Judging comes before the advance, so a press is measured at the distance the previous update
// left.
void LeverEvent::UpdateMoving(float delta) {
    CheckMissAtEnd();
    ReadLever(delta);
    m_Block->distance += delta * GetTuning().blockSpeed;
    m_Block->Update(delta);
}

void LeverEvent::UpdateEnding(float delta) {
    if (m_MissedAtEnd != 0) m_Block->distance += delta * GetTuning().blockSpeed;
    if (m_EndTimer > 0.0f) m_EndTimer -= delta;
    if (m_EndTimer <= 0.0f) {
        ui::ReleaseSlots(452, 455);
        m_Over = 1;
        m_State = 0;
    }
}

void LeverEvent::Draw() {
    if (m_Active == 0) return;
    // Only the targets wait for render channel 68; the mark and tail are slots and are positioned
    // regardless.
    if (UIEvent_Host().IsRenderChannelReady(68)) {
        for (Target* target : m_Targets) {
            if (target != nullptr) target->Draw();
        }
    }
    DrawBlock();
}

void LeverEvent::DrawBlock() {
    if (m_Block == nullptr) return;
    A2dSlotLayer& slots = ui::Slots();
    if (!slots.IsSlotUsed(kLeverMarkSlot)) return;
    const Point at = m_Block->GetDrawPosition();
    slots.SetPosition(kLeverMarkSlot, at.x, at.y, 0.0f);
    const int32_t m = LeverTailCount();
    const float step = GetTuningNumber("LEVER_GAME_MARK_TAIL_STEP");
    const float offset = GetTuningNumber("LEVER_GAME_MARK_TAIL_OFFSET");
    const float offsetX = GetTuningNumber("LEVER_GAME_MARK_TAIL_OFFSET_X");
    const float offsetY = GetTuningNumber("LEVER_GAME_MARK_TAIL_OFFSET_Y");
    for (int32_t i = 0; i < m; ++i) {
        // Places the pieces behind the mark along the path itself, so the tail bends with it: with
        // step 10 and offset 20, piece 3 sits 50 behind.
        const Point p = m_Block->GetPathPosition(m_Block->distance - static_cast<float>(i) * step - offset);
        for (const int32_t slot : {kLeverFirstTailSlot + i, kLeverFirstSecondaryTailSlot + i}) {
            // Both tails share the loop although the secondary one has only 27 pieces. Without
            // these limits piece 30 would compute slot 449 and move the mark itself.
            if (slot <= kLeverLastTailSlot &&
                (slot < kLeverFirstSecondaryTailSlot || i < kLeverSecondaryTailCount) &&
                slots.IsSlotUsed(slot))
                slots.SetPosition(slot, p.x + offsetX, p.y + offsetY, 0.0f);
        }
    }
}
