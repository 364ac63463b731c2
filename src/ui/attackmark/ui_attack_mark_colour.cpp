/*
 * Turns a frame count into a repeating red-to-yellow flash: at period 4, x = 6 lands midway
 * through the blend and gives (1, 0.5, 0, 1).
 */
#include "ui/attackmark/ui_attack_mark_colour.h"

#include "ui/attackmark/ui_attack_mark_int.h"

UIAttackMarkColour UIAttackMark_Blink(float x, int32_t period) {
    const int32_t cycle = 3 * period;
    int32_t k = UIAttackMark_ToInt(x) % cycle;
    // A negative remainder is moved into range: -1 at period 4 becomes 11, which is yellow.
    if (k < 0) k += cycle;
    if (k < period) return kAttackMarkRed;
    if (k < 2 * period) {
        return UIAttackMark_Blend(kAttackMarkRed, kAttackMarkYellow,
                                  static_cast<float>(k - period) / static_cast<float>(period));
    }
    return kAttackMarkYellow;
}
