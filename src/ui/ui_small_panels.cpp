/*
 * Runs short-lived screen panels on numbered animation slots. Constructors create and set up the
 * slots, Update watches how far a slot has played and raises a finished flag to be polled, and
 * destructors release the slots. While pause level 3 is not running, hold times do not count down.
 * A character panel or damage mark that gets no slot keeps -1, which every later slot call has to
 * check first.
 */
#include "ui/ui_small_panels.h"

#include <initializer_list>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/base/vo_debug.h"
#include "game/game_setting.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr.h"
#include "ui/ui_continue_count.h"
#include "scenegfx/math/ka_random.h"
#include "ui/ui_slots.h"

namespace {

// Set by the panel's constructor and left set when the panel goes; UI_ResetCharacterInfoShown
// clears it.
bool g_CharacterInfoShown[15] = {};

// Indexed by character. Characters 4, 9 and 14 share slot 109, so a slot number does not always
// identify the character.
constexpr int32_t kCharacterInfoSlots[15] = {101, 100, 102, 103, 109, 104, 105, 106, 107, 109, 110, 111, 112, 108, 109};
// Entry i pairs with entry i of kCharacterInfoImages, so the two tables must keep the same order
// and length.
constexpr uint32_t kCharacterInfoSprites[15] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 32, 33};
constexpr uint32_t kCharacterInfoImages[15] = {1707147, 1707148, 1707149, 1707150, 1707151, 1707154, 1707155, 1707156,
                                               1707157, 1707158, 1707159, 1707160, 1707161, 1707162, 1707163};
constexpr uint32_t kSkipPromptSprite = 393717;
// Indexed by language. Entry 0 is not read, because the constructor swaps the image only for
// languages 1 to 6.
constexpr uint32_t kSkipPromptImages[7] = {0, 1707128, 2100344, 1969272, 2362488, 2493560, 2231416};

bool SmallPanelsRunning() { return g_CPauseMgr.IsRunning(3); }

}  // namespace

int32_t UICharacterInfo_SlotOf(int32_t character) {
    return character >= 0 && character < 15 ? kCharacterInfoSlots[character] : -1;
}

void UI_ResetCharacterInfoShown() {
    for (bool& shown : g_CharacterInfoShown) shown = false;
}

// The flag is saved in the initialiser list, before the body clears it, and the destructor puts it
// back. This happens even for a panel that gets no slot.
UICharacterInfo::UICharacterInfo(int32_t character, float x, float y, float hold)
    : m_Hold(hold), m_X(x), m_Y(y), m_Character(character), m_SavedLook(UI_GetContinueTypeFlag()) {
    UI_SetContinueTypeFlag(0);
    const int32_t slot = UICharacterInfo_SlotOf(character);
    // The slot test comes first because a negative slot means the character is outside the flag
    // array.
    if (slot < 0 || g_CharacterInfoShown[character]) return;
    g_CharacterInfoShown[character] = true;
    m_Slot = slot;
    A2dSlotLayer& slots = ui::Slots();
    ui::CreateStopSlot(m_Slot, 7);
    // Slots 109 to 112 play to frame 190, the others to 30, where Update starts the hold.
    // Character 0 has slot 101 and so stops at 30.
    slots.PlayTo(m_Slot, m_Slot > 108 ? 190.0f : 30.0f);
    slots.SetSpeed(m_Slot, 2.0f);
    if (m_Slot == 110 || m_Slot == 111) slots.SetScale(m_Slot, 0.7f, 0.7f, 1.0f);
    slots.SetPosition(m_Slot, m_X, m_Y, 0.0f);
    // Language 1 replaces the images of all fifteen sprites, not just those of this character.
    if (GameSetting_GetLanguage() == 1) {
        for (int32_t i = 0; i < 15; ++i) slots.SetSpriteImage(kCharacterInfoSprites[i], kCharacterInfoImages[i]);
    }
}

UICharacterInfo::~UICharacterInfo() {
    UI_SetContinueTypeFlag(m_SavedLook);
    if (m_Slot >= 0) ui::Slots().ReleaseSlot(m_Slot);
}

// Steps through three states: wait for frame 30, count the hold down, then play towards frame 50
// and finish at 45. The state moves at most one step per call.
void UICharacterInfo::Update() {
    if (!SmallPanelsRunning()) return;
    if (m_Slot < 0) {
        m_Finished = 1;
        return;
    }
    A2dSlotLayer& slots = ui::Slots();
    // Slot 109 skips the hold and the play-out; its panel lasts until the slot reports its end.
    if (m_Slot == 109) {
        if (slots.IsEnded(m_Slot)) m_Finished = 1;
        return;
    }
    const float frame = slots.GetFrame(m_Slot);
    switch (m_State) {
        case 0:
            if (frame >= 30.0f) m_State = 1;
            break;
        case 1:
            m_Hold -= FrameTimer_GetDeltaNOGS();
            if (m_Hold <= 0.0f) {
                slots.PlayTo(m_Slot, 50.0f);
                m_State = 2;
            }
            break;
        case 2:
            // Finishing at 45 does not wait for the target of 50, so a step that jumps over single
            // frames still ends the panel.
            if (frame >= 45.0f) {
                m_State = 3;
                m_Finished = 1;
            }
            break;
        default:
            break;
    }
}

void UICharacterInfo::Draw() {
    if (m_Slot >= 0) ui::Slots().SetHidden(m_Slot, false);
}

// GetSlot derives the slot from m_Kind, which the initialiser list has set by now: 527 for kind 0,
// 526 for any other. The position is the centre of a 1920x1080 or 1280x720 screen.
UIDecMarker::UIDecMarker(int32_t kind, float /*unused*/) : m_Kind(kind) {
    const int32_t slot = GetSlot();
    const bool fullHd = App_IsFullHD();
    ui::CreateStopSlot(slot, 7);
    ui::Slots().SetPosition(slot, fullHd ? 960.0f : 640.0f, fullHd ? 540.0f : 360.0f, 0.0f);
    ui::Slots().SetSpeed(slot, 1.2f);
}

UIDecMarker::~UIDecMarker() { ui::Slots().ReleaseSlot(GetSlot()); }

void UIDecMarker::Update() {
    if (SmallPanelsRunning() && ui::Slots().IsEnded(GetSlot())) m_Finished = 1;
}

void UIDecMarker::Draw() { ui::Slots().SetHidden(GetSlot(), false); }

// The three slots get the same flags and target frame, which lets Update read slot 536 alone for
// the whole banner.
UIRollout::UIRollout(float hold) : m_Hold(hold) {
    SoundMgr_PlaySE(0xA0077, 1.0f);
    for (int32_t slot = 536; slot <= 538; ++slot) {
        ui::CreateStopSlot(slot, 29);
        ui::Slots().PlayTo(slot, 50.0f);
    }
}

UIRollout::~UIRollout() { ui::ReleaseSlots(536, 538); }

void UIRollout::Update() {
    if (!SmallPanelsRunning()) return;
    A2dSlotLayer& slots = ui::Slots();
    const float frame = slots.GetFrame(536);
    switch (m_State) {
        case 0:
            if (frame >= 50.0f) m_State = 1;
            break;
        case 1:
            m_Hold -= FrameTimer_GetDeltaNOGS();
            if (m_Hold <= 0.0f) {
                // Playing back to frame 0 rolls the banner out; state 2 then waits for a frame
                // below 1 instead of an exact 0.
                for (int32_t slot = 536; slot <= 538; ++slot) slots.PlayTo(slot, 0.0f);
                m_State = 2;
            }
            break;
        case 2:
            if (frame < 1.0f) m_Finished = 1;
            break;
        default:
            break;
    }
}

void UIRollout::Draw() {
    for (int32_t slot = 536; slot <= 538; ++slot) ui::Slots().SetHidden(slot, false);
}

UIPressStartToSkip::UIPressStartToSkip() {
    A2dSlotLayer& slots = ui::Slots();
    // In step with the HUD's blinking start prompt.
    const bool firstPlays = PlayerMgr_IsPlaying(0, 0) != 0;
    // Reads slot 35 or 30 depending on whether player 0 is playing. A frame past 59 lies outside
    // the 0 to 59 loop set below, so the frame of the next slot, 36 or 31, is used instead.
    float frame = slots.GetFrame(firstPlays ? 35 : 30);
    if (frame > 59.0f) frame = slots.GetFrame(firstPlays ? 36 : 31);
    for (int32_t slot : {38, 39}) {
        slots.CreateSlot(slot, ui::kSlotLoop, 31, 0);
        slots.PlayFrames(slot, 0.0f, 59.0f);
        // Both start hidden; Draw decides which one shows.
        slots.SetHidden(slot, true);
        slots.SetFrame(slot, frame);
    }
    const int32_t language = GameSetting_GetLanguage();
    if (language >= 1 && language <= 6) slots.SetSpriteImage(kSkipPromptSprite, kSkipPromptImages[language]);
}

UIPressStartToSkip::~UIPressStartToSkip() { ui::ReleaseSlots(38, 39); }

// Hiding both first makes a prompt disappear on the next draw after its player stops playing. Slot
// 38 belongs to player 0 and slot 39 to player 1.
void UIPressStartToSkip::Draw() {
    A2dSlotLayer& slots = ui::Slots();
    slots.SetHidden(38, true);
    slots.SetHidden(39, true);
    if (PlayerMgr_IsPlaying(0, 0) != 0) slots.SetHidden(38, false);
    if (PlayerMgr_IsPlaying(1, 0) != 0) slots.SetHidden(39, false);
}

int32_t UIDamageMark_SlotOf(int32_t kind) {
    switch (kind) {
        case 1: case 7: case 10: return 135;
        case 2: case 9: return 133;
        case 3: return 134;
        case 8: return 136;
        case 11: return 138;
        case 4: case 5: case 6: return 132;
        default: return -1;
    }
}

// Each slot that UIDamageMark_SlotOf can return needs an end frame here: with -1, Update would see
// the mark as done at once.
float UIDamageMark_EndFrameOf(int32_t slot) {
    switch (slot) {
        case 132: return 28.0f;
        case 133: return 59.0f;
        case 135: return 85.0f;
        case 137: return 47.0f;
        case 134: case 136: case 138: return 88.0f;
        default: return -1.0f;
    }
}

UIDamageMark::UIDamageMark(int32_t kind, float x, float y, float angle, float scale)
    : m_Position{x, y, 0.0f}, m_Kind(kind), m_Angle(angle), m_Scale(scale) {
    // Kinds 1, 4 to 7 and 10 ignore the caller's angle and take 0, 30 or -30 degrees at random.
    if (kind == 1 || kind == 10 || (kind >= 4 && kind <= 7)) {
        const float angles[3] = {0.0f, 30.0f, -30.0f};
        m_Angle = angles[KaMathRandInt(3)];
    }
    // Kinds 3 and 11 are drawn at half the requested scale, so 1.0 becomes 0.5.
    if (kind == 3 || kind == 11) m_Scale *= 0.5f;
    if (kind == 11) m_Angle = static_cast<float>(KaMathRandInt(360));
    const int32_t slot = UIDamageMark_SlotOf(kind);
    if (slot < 0) {
        // Kind 0 is an ordinary "no mark" and stays silent; other kinds without a slot are logged.
        if (kind != 0) VoPrintWarning("[UIMgr] damage kind %d has no mark\n", kind);
        m_Done = 1;
        return;
    }
    m_Slot = slot;
    A2dSlotLayer& slots = ui::Slots();
    // Kinds can share a slot, as 4, 5 and 6 do with 132, so what an earlier mark left there is
    // released before the slot is created again.
    slots.ReleaseSlot(m_Slot);
    ui::CreateStopSlot(m_Slot, 22);
    // m_Angle stays in degrees and is converted only here: 30 becomes about 0.524 radians.
    slots.SetRotation(m_Slot, 0.0f, 0.0f, m_Angle * 3.14159265f / 180.0f);
    slots.SetSpeed(m_Slot, 1.0f);
    slots.SetPosition(m_Slot, m_Position[0], m_Position[1], m_Position[2]);
    slots.SetScale(m_Slot, m_Scale, m_Scale, 1.0f);
}

UIDamageMark::~UIDamageMark() {
    if (m_Slot >= 0) ui::Slots().ReleaseSlot(m_Slot);
}

void UIDamageMark::Update() {
    if (m_Slot < 0) {
        m_Done = 1;
        return;
    }
    if (!SmallPanelsRunning()) return;
    if (ui::Slots().GetFrame(m_Slot) >= UIDamageMark_EndFrameOf(m_Slot)) m_Done = 1;
}
