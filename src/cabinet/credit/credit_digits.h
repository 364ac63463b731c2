// The sprites the credit display shows its count with. The digit slots (tens and units of the
// shared pool and of each player, in both language layouts) each draw a sprite of their own in
// the credit scene's sprite set; the display gives it the image of the digit it shows, taken
// from the HUD's font A digits (sprites kCreditDigitImages + 0..9).
#pragma once

#include <cstdint>

inline constexpr uint32_t kCreditDigitSpriteSet = 3;
inline constexpr uint32_t kCreditDigitSpriteFirstLocal = 0xE000;
inline constexpr uint32_t kCreditDigitImages = 1444674;

// The sprite that digit slot `slot` (6 to 23) draws.
constexpr uint32_t CreditMgr_DigitSprite(int32_t slot) {
    return (kCreditDigitSpriteSet << 17) | (kCreditDigitSpriteFirstLocal + static_cast<uint32_t>(slot));
}
