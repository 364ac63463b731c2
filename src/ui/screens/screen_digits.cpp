/*
 * Turns a number into one image per sprite, treating zeros before the first nonzero digit
 * differently from those after it.
 */
#include "ui/screens/screen_digits.h"

#include "ui/ui_digits.h"
#include "ui/ui_slots.h"

namespace ui {

void ShowDigitRow(uint32_t firstSprite, int32_t count, int64_t value, uint32_t digitImage,
                  uint32_t blankImage) {
    if (count <= 0 || count > 10) return;
    int32_t digits[10];
    SplitDigits(value < 0 ? 0 : value, count, digits);
    // Once false it stays false: 705 in five digits splits into 0, 0, 7, 0, 5, giving two blanks
    // and then 7, 0, 5.
    bool leading = true;
    for (int32_t i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        if (digits[i] != 0 || last) leading = false;
        // digits[] is most significant first; sprites are least significant first.
        const uint32_t sprite = firstSprite + static_cast<uint32_t>(count - 1 - i);
        if (!leading)
            Slots().SetSpriteImage(sprite, digitImage + static_cast<uint32_t>(digits[i]));
        else if (blankImage != 0)
            Slots().SetSpriteImage(sprite, blankImage);
    }
}

}  // namespace ui
