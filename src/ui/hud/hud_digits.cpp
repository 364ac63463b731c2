/*
 * Splits counter values into digit positions, decides which positions show a digit, a plus sign or
 * nothing, and puts the result on sprites and slots. SplitBonusCells builds on SplitDigitsBlank
 * and FirstSetDigit, and its cells and digits then go to HudShowCell one position at a time.
 * HudCounterShown and HudSetSlotsHidden serve the counters' Draw methods, which hide their slots
 * first and unhide them when the condition holds.
 */
#include "ui/hud/hud_digits.h"

#include "game/game_mgr_services.h"
#include "player/player_mgr_services.h"
#include "render/render_channel_services.h"
#include "ui/ui_digits.h"
#include "ui/ui_slots.h"

namespace ui {

void SplitDigitsBlank(int64_t value, int32_t count, int32_t* out, bool zeroAllBlank) {
    SplitDigits(value < 0 ? 0 : value, count, out);
    const int32_t keep = zeroAllBlank ? count : count - 1;
    for (int32_t i = 0; i < keep && out[i] == 0; ++i) out[i] = -1;
}

int32_t FirstSetDigit(const int32_t* digits, int32_t count) {
    int32_t i = 0;
    while (i < count && digits[i] < 0) ++i;
    return i;
}

}  // namespace ui

namespace ui {

void SplitBonusCells(int64_t value, int32_t count, bool zeroAllBlank, int32_t* digits, HudCell* cells) {
    SplitDigitsBlank(value, count, digits, zeroAllBlank);
    // 250 in six positions gives -1 -1 -1 2 5 0, so first is 3 and the plus goes to position 2.
    // With no leading blank, or with all positions blank, there is no plus.
    const int32_t first = FirstSetDigit(digits, count);
    for (int32_t i = 0; i < count; ++i)
        cells[i] = digits[i] >= 0 ? HudCell::Digit : i + 1 == first && first < count ? HudCell::Plus : HudCell::Blank;
}

bool HudCounterShown(int32_t player, int32_t state) {
    const int32_t game = GmMgr_GetState();
    return (game == 7 || game == 8 || game == 9) && PlayerMgr_IsPlaying(player, 1) != 0 &&
           RenderChannel_IsReady(68) && state != 0;
}

void HudSetSlotsHidden(int32_t first, int32_t last, bool hidden) {
    A2dSlotLayer& slots = Slots();
    for (int32_t slot = first; slot <= last; ++slot) {
        // Unhiding skips unused slots, while hiding goes to the whole range.
        if (!hidden && !slots.IsSlotUsed(slot)) continue;
        slots.SetHidden(slot, hidden);
    }
}

// A blank cell leaves the old image on the sprite, so the caller has to blank the slot itself.
void HudShowCell(uint32_t sprite, HudCell cell, int32_t digit) {
    if (cell == HudCell::Digit) Slots().SetSpriteImage(sprite, kHudFontA + static_cast<uint32_t>(digit));
    if (cell == HudCell::Plus) Slots().SetSpriteImage(sprite, kHudPlusSign);
}

}  // namespace ui
