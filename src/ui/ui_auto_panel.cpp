/*
 * Runs one panel animation on 2D slots, with the kind number choosing the slots, the frame ranges
 * and the end condition. The constructor only stores its arguments, so Start has to come before
 * Update and IsFinished. Update moves the waiting kinds on, and the destructor releases the slots.
 * Update and IsFinished share m_Hold: a wait before the fade is counted in Update, a wait after an
 * animation in IsFinished. Kinds 4 and 7 also play sounds and give each playing side its score.
 */
#include "ui/ui_auto_panel.h"

#include "app/frame_timer.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr.h"
#include "ui/ui_grade_sprites.h"
#include "ui/ui_slots.h"

namespace {

constexpr float kAutoPanelCueVolume = 1.2f;
constexpr int32_t kAutoPanelFadeSlot = 626;
constexpr int32_t kAutoPanelWhiteSlot = 625;
constexpr int32_t kAutoPanelClosingSlot = 628;
constexpr int32_t kAutoPanelGradeScoreType = 7;

// Main slot offset 0 (grade below 2), 1 (2-4) or 2 (5): 530/529/531 and 675/674/676.
int32_t AutoPanelMainSlot(int32_t kind, int32_t grade) {
    const int32_t shared[3] = {530, 529, 531};
    const int32_t perPlayer[3] = {675, 674, 676};
    const int32_t row = grade < 2 ? 0 : grade < 5 ? 1 : 2;
    return kind == 4 ? shared[row] : perPlayer[row];
}

// Creates the player's two slots, firstSlot and the one after it. A lower grade number earns more:
// grade 0 gives 5000, grade 3 gives 2000 and grade 5 gives 0.
void AutoPanelGivePlayer(int32_t player, int32_t grade, int32_t firstSlot, float speed) {
    for (int32_t slot = firstSlot; slot <= firstSlot + 1; ++slot) {
        ui::CreateStopSlot(slot, 25);
        ui::Slots().SetSpeed(slot, speed);
    }
    ui::ShowGradeSprites(player, grade);
    PlayerMgr_Command(player, 0, (5 - grade) * 1000, kAutoPanelGradeScoreType, 0);
}

}  // namespace

UIAutoPanel::UIAutoPanel(int32_t kind, int32_t grade1, int32_t grade2, int32_t icon, int32_t direction, float speed,
                         float hold)
    : m_Kind(kind), m_Direction(direction), m_Speed(speed), m_Hold(hold), m_Grade{grade1, grade2}, m_Icon(icon) {}

// The grade kinds use several slots, so their whole ranges are released, covering the main, player
// and icon slots. Other kinds have just m_Slot, where a negative value means none.
UIAutoPanel::~UIAutoPanel() {
    switch (m_Kind) {
        case 4:
            ui::ReleaseSlots(528, 535);
            break;
        case 7:
            ui::ReleaseSlots(673, 680);
            ui::ReleaseSlots(663, 665);
            break;
        default:
            if (m_Slot >= 0) ui::Slots().ReleaseSlot(m_Slot);
            break;
    }
}

bool UIAutoPanel::IsKnownKind(int32_t kind) {
    return kind == 1 || kind == 4 || kind == 5 || kind == 6 || kind == 7;
}

void UIAutoPanel::Start() {
    A2dSlotLayer& slots = ui::Slots();
    switch (m_Kind) {
        case 1:
            m_Slot = kAutoPanelFadeSlot;
            ui::CreateStopSlot(m_Slot, 7);
            // A nonzero direction plays backwards from 29 to 0. Otherwise a positive hold parks
            // the slot at frame 0 until Update sends it to 29, and no hold plays it straight away.
            if (m_Direction != 0) slots.PlayFrames(m_Slot, 29.0f, 0.0f);
            else slots.PlayFrames(m_Slot, 0.0f, m_Hold > 0.0f ? 0.0f : 29.0f);
            slots.SetSpeed(m_Slot, m_Speed);
            break;
        case 6:
            m_Slot = kAutoPanelWhiteSlot;
            ui::CreateStopSlot(m_Slot, 29);
            // The direction works the other way round from kind 1: nonzero plays forwards.
            if (m_Direction != 0) slots.PlayFrames(m_Slot, 0.0f, 29.0f);
            else slots.PlayFrames(m_Slot, 29.0f, 0.0f);
            slots.SetSpeed(m_Slot, m_Speed);
            break;
        case 5:
            m_Slot = kAutoPanelClosingSlot;
            ui::CreateStopSlot(m_Slot, 7);
            slots.SetFrame(m_Slot, 119.0f);
            break;
        case 4:
        case 7:
            StartGradePanel();
            break;
        default:
            break;
    }
}

void UIAutoPanel::StartGradePanel() {
    A2dSlotLayer& slots = ui::Slots();
    // UpdateGradePanel starts the closing animation of kind 7 only when a positive hold runs out,
    // so a hold of 0 would leave the panel without one.
    if (m_Kind == 7 && m_Hold <= 0.0f) m_Hold = 1.0f;
    // The main slot and the opening sound follow the first grade, even when kind 7 has a different
    // second grade.
    m_Slot = AutoPanelMainSlot(m_Kind, m_Grade[0]);
    SoundMgr_PlaySE(m_Grade[0] >= 5 ? 0xA0038 : 0xA0039, kAutoPanelCueVolume);
    ui::CreateStopSlot(m_Slot, 25);
    slots.SetSpeed(m_Slot, m_Speed);
    const int32_t side = PlayerMgr_GetPlayingSide(0, 0);
    const int32_t firstPlayerSlot = m_Kind == 4 ? 532 : 677;
    // The shared panel shows one grade for both players.
    const int32_t grade2 = m_Kind == 4 ? m_Grade[0] : m_Grade[1];
    // Side 0 or 1 means that player alone, 2 means both. Player 1's pair of slots follows player
    // 0's.
    if (side == 0 || side == 2) AutoPanelGivePlayer(0, m_Grade[0], firstPlayerSlot, m_Speed);
    if (side == 1 || side == 2) AutoPanelGivePlayer(1, grade2, firstPlayerSlot + 2, m_Speed);
    if (m_Kind == 7) {
        if (m_Icon >= 1 && m_Icon <= 3) {
            // Icons 1 to 3 map to slots 663 to 665, so icon 2 uses 664. The slot stays paused
            // until the cue frame.
            const int32_t iconSlot = 662 + m_Icon;
            ui::CreateStopSlot(iconSlot, 25);
            slots.SetPause(iconSlot, true);
        }
        for (int32_t slot = 673; slot <= 680; ++slot) slots.PlayFrames(slot, 0.0f, 120.0f);
    }
}

void UIAutoPanel::Update() {
    A2dSlotLayer& slots = ui::Slots();
    const float delta = FrameTimer_GetDeltaNOGS();
    switch (m_Kind) {
        case 1:
            if (m_Direction == 0 && m_Hold > 0.0f) {
                m_Hold -= delta;
                // The hold is now 0 or less, so this branch is not entered again and the fade is
                // started once.
                if (m_Hold <= 0.0f) slots.PlayTo(m_Slot, 29.0f);
            }
            break;
        case 4:
        case 7:
            UpdateGradePanel();
            break;
        default:
            break;
    }
}

void UIAutoPanel::UpdateGradePanel() {
    A2dSlotLayer& slots = ui::Slots();
    const float frame = slots.GetFrame(m_Slot);
    const float cueFrame = m_Kind == 4 ? 59.0f : 60.0f;
    // The comparison also catches a frame step that jumps over the cue, and m_Sounded keeps the
    // sound from repeating.
    if (m_Sounded == 0 && frame >= cueFrame) {
        m_Sounded = 1;
        SoundMgr_PlaySE(0xA0037, kAutoPanelCueVolume);
        if (m_Kind == 7) {
            for (int32_t slot = 663; slot <= 665; ++slot) slots.SetPause(slot, false);
        }
    }
    if (frame < 120.0f) return;
    if (m_Kind == 4) {
        // Jumping to frame 25 puts the slot below 120, so later updates return above and do not
        // restart the closing.
        slots.PlayFrames(m_Slot, 25.0f, 0.0f);
    } else if (m_Hold > 0.0f) {
        m_Hold -= FrameTimer_GetDeltaNOGS();
        if (m_Hold <= 0.0f) slots.PlayFrames(m_Slot, 25.0f, 0.0f);
    }
}

// For kind 6 and the backward kind 1 this call also counts the hold down, so it should be made
// once per frame; extra calls would shorten the wait.
bool UIAutoPanel::IsFinished() {
    A2dSlotLayer& slots = ui::Slots();
    const float delta = FrameTimer_GetDeltaNOGS();
    switch (m_Kind) {
        case 1:
            if (m_Direction == 0) return m_Hold <= 0.0f && slots.GetFrame(m_Slot) >= 29.0f;
            if (slots.GetFrame(m_Slot) > 0.0f) return false;
            if (m_Hold > 0.0f) m_Hold -= delta;
            return m_Hold <= 0.0f;
        case 6:
            if (!slots.IsEnded(m_Slot)) return false;
            if (m_Hold > 0.0f) m_Hold -= delta;
            return m_Hold <= 0.0f;
        case 5:
        case 4:
            return slots.IsEnded(m_Slot);
        case 7:
            // Reaching the end of the opening is not enough here: the hold must also have run out,
            // which happens as the closing starts.
            return slots.IsEnded(m_Slot) && m_Hold <= 0.0f;
        default:
            // An unknown kind counts as finished at once, so it cannot keep a caller waiting.
            return true;
    }
}
