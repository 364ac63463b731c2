// The name entry's keyboard: the key grid, the characters and their images, and the key presses.
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "sound/sound_mgr.h"
#include "ui/screens/screen_digits.h"
#include "ui/screens/ui_name_entry.h"
#include "ui/ui_slots.h"

namespace {

// By key index; '\0' for a position without a character key.
constexpr char kNameKeyChars[kNameKeyCount + 1] = "ABCDEFGH\0IJKLMNOPQRSTUVWXYZ1234567890!?/\0\0\0\0\0";

constexpr float kNameGridLeft = 140.0f;
constexpr float kNameGridTop = 110.0f;
constexpr float kNameKeyWidth = 176.0f;
constexpr float kNameKeyHeight = 120.0f;
// Nine keys of 176 pixels end at 1724 and five rows of 120 at 710: those edges belong to no key
// (the right one would otherwise wrap to the next row's first key).
constexpr float kNameGridRight = kNameGridLeft + 9.0f * kNameKeyWidth;
constexpr float kNameGridBottom = kNameGridTop + 5.0f * kNameKeyHeight;
// Player 2's character images follow player 1's.
constexpr uint32_t kNamePlayerImageStride = 39;

}  // namespace

namespace ui {

char NameKeyChar(int32_t index) {
    return index >= 0 && index < kNameKeyCount ? kNameKeyChars[index] : '\0';
}

// Slot numbers do not follow key order: the letters use 722-747, the digits 1 to 9 use 713-721, 0
// uses 712, and the marks and edit keys use 748-753. Index 35 gives 721, 36 gives 712 and 37 gives
// 748. Together they cover exactly the slots UpdateOpening creates.
int32_t NameKeySlot(int32_t index) {
    if (index >= 0 && index <= 7) return 722 + index;
    if (index >= 9 && index <= 26) return 730 + index - 9;
    if (index >= 27 && index <= 35) return 713 + index - 27;
    if (index >= 36 && index <= kNameKeyEnd) return index == 36 ? 712 : 748 + index - 37;
    return -1;
}

// The point (500, 300) lies 360 right of and 190 below the corner, which makes column 2, row 1 and
// index 11, the K.
int32_t NameKeyAt(float x, float y) {
    // Written as a negated inside test, so a NaN coordinate also returns -1 instead of reaching
    // the integer casts.
    if (!(x >= kNameGridLeft && x < kNameGridRight && y >= kNameGridTop && y < kNameGridBottom)) return -1;
    const auto column = static_cast<int32_t>((x - kNameGridLeft) / kNameKeyWidth);
    const auto row = static_cast<int32_t>((y - kNameGridTop) / kNameKeyHeight);
    return column + 9 * row;
}

uint32_t NameCharImage(int32_t player, int32_t index) {
    uint32_t image = 0;
    if (index >= 0 && index <= 26 && index != 8)
        image = 1575830u + static_cast<uint32_t>(index < 8 ? index : index - 1);
    else if (index >= 27 && index <= 35)
        image = 1575821u + static_cast<uint32_t>(index - 27);
    else if (index == 36)
        image = 1575820u;
    else if (index >= 37 && index <= 39)
        image = 1575856u + static_cast<uint32_t>(index - 37);
    // Tested before the stride is added, otherwise player 2 would get image 39 for an index
    // without a character.
    if (image == 0) return 0;
    return image + (player == 1 ? kNamePlayerImageStride : 0u);
}

}  // namespace ui

// A press animation already under way is not restarted by another shot at the same key.
void UINameEntry::PlayKeyPress(int32_t slot) {
    A2dSlotLayer& slots = ui::Slots();
    const float frame = slots.GetFrame(slot);
    if (!(frame >= 180.0f && frame <= 239.0f)) slots.PlayFrames(slot, 180.0f, 239.0f);
}

// Called every frame the aim rests on a key. It starts over when the last hover or press run has
// ended, and leaves one in progress alone.
void UINameEntry::PlayKeyHover(int32_t slot) {
    A2dSlotLayer& slots = ui::Slots();
    const float frame = slots.GetFrame(slot);
    if (frame <= 120.0f || (frame > 148.0f && frame <= 149.0f) || frame >= 239.0f)
        slots.PlayFrames(slot, 120.0f, 149.0f);
}

// Halves the slot's speed, so EditKey has to restore it before playing a character's frames.
void UINameEntry::LoopCursor(int32_t player, int32_t position) {
    A2dSlotLayer& slots = ui::Slots();
    const int32_t cursor = ui::NameCursorSlot(player, position);
    m_CursorLooping[player][position] = true;
    slots.SetLoop(cursor, true);
    slots.SetSpeed(cursor, 0.5f);
    slots.PlayFrames(cursor, 20.0f, 39.0f);
}

// Equal start and end frames hold the cursor still. Clearing the flag lets EditKey loop this
// position again later.
void UINameEntry::StillCursor(int32_t player, int32_t position, float frame) {
    A2dSlotLayer& slots = ui::Slots();
    const int32_t cursor = ui::NameCursorSlot(player, position);
    m_CursorLooping[player][position] = false;
    slots.SetLoop(cursor, false);
    slots.PlayFrames(cursor, frame, frame);
}

void UINameEntry::HandleKey(int32_t player, float x, float y, bool pressed) {
    const int32_t p = Index(player);
    const int32_t index = ui::NameKeyAt(x, y);
    // The sound marks every change of target, including leaving the keyboard, which gives index
    // -1.
    if (index != m_Hover[p]) {
        m_Hover[p] = index;
        SoundMgr_PlaySE(0xA0067, 1.0f);
    }
    const int32_t slot = ui::NameKeySlot(index);
    if (slot < 0) return;
    if (!pressed) {
        PlayKeyHover(slot);
        return;
    }
    if (m_Active[p] == 0) return;
    if (index == kNameKeyEnd) {
        SoundMgr_PlaySE(0xA0065, 1.0f);
        PlayKeyPress(slot);
        // IsNameValid may put in the default name, so Confirm works on the text as checked here.
        if (IsNameValid(p) != 0) {
            m_Active[p] = 0;
            ShellMgr_SendByte(GAME_MSG_INITIAL_CONFIRMED, 0);
            Confirm(p);
        } else {
            RefuseName(p);
        }
        return;
    }
    EditKey(p, index);
}

// Returns the player to an empty entry with the first cursor blinking. The player stays active and
// can go on typing until the time-out.
void UINameEntry::RefuseName(int32_t p) {
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t i = 0; i < 3; ++i) {
        m_Chars[p][i] = -1;
        // The refused word does not stay on show while the player types again.
        slots.SetSpriteImage(ui::NameSprite(p, i), ui::kBlankImage);
    }
    m_Count[p] = 0;
    RebuildName(p);
    slots.PlayFrames(702, 30.0f, 239.0f);
    SoundMgr_PlaySE(0xA003D, 1.0f);
    LoopCursor(p, 0);
    StillCursor(p, 1, 19.0f);
    StillCursor(p, 2, 19.0f);
}

void UINameEntry::EditKey(int32_t p, int32_t index) {
    A2dSlotLayer& slots = ui::Slots();
    const int32_t slot = ui::NameKeySlot(index);
    // The number of filled positions, which is also the position the next key writes to; 3 means
    // full.
    int32_t& count = m_Count[p];
    if (index == kNameKeyBackspace) {
        if (count < 1) return;
        ShellMgr_SendByte(GAME_MSG_INITIAL_CONFIRMED, 1);
        SoundMgr_PlaySE(0xA0064, 1.0f);
        PlayKeyPress(slot);
        // At a count of 3 no cursor is waiting, and position 3 would run past the arrays.
        if (count < 3) StillCursor(p, count, 19.0f);
        // Decrement first: with two characters typed, position 1 is the one to clear.
        --count;
        m_Chars[p][count] = -1;
        slots.SetSpriteImage(ui::NameSprite(p, count), ui::kBlankImage);
    } else if (index == kNameKeySpace) {
        // A space is taken in the first two positions only; an empty third one already reads as a
        // space in RebuildName. No index is stored, since the unfilled position still holds -1.
        if (count > 1) return;
        ShellMgr_SendByte(GAME_MSG_INITIAL_CONFIRMED, 0);
        SoundMgr_PlaySE(0xA0068, 1.0f);
        PlayKeyPress(slot);
        slots.SetSpriteImage(ui::NameSprite(p, count), ui::kBlankImage);
        StillCursor(p, count, 19.0f);
        ++count;
    } else {
        if (count > 2) return;
        PlayKeyPress(slot);
        SoundMgr_PlaySE(0xA0068, 1.0f);
        // The character itself: the bytes 0 and 1 already stand for end, space and backspace.
        ShellMgr_SendByte(GAME_MSG_INITIAL_CONFIRMED, static_cast<unsigned char>(ui::NameKeyChar(index)));
        m_Chars[p][count] = index;
        slots.SetSpriteImage(ui::NameSprite(p, count), ui::NameCharImage(p, index));
        const int32_t cursor = ui::NameCursorSlot(p, count);
        m_CursorLooping[p][count] = false;
        slots.SetLoop(cursor, false);
        slots.SetSpeed(cursor, 1.0f);
        slots.PlayFrames(cursor, 40.0f, 59.0f);
        ++count;
    }
    RebuildName(p);
    // Moves the blinking to the position now waiting. The count test must come first, because a
    // full name has no next cursor to look up.
    if (count < 3 && !m_CursorLooping[p][count] &&
        ui::Slots().GetFrame(ui::NameCursorSlot(p, count)) >= 19.0f) {
        LoopCursor(p, count);
    }
}
