// Digit rows of the end screens: consecutive sprites, least significant digit first.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr uint32_t kBlankImage = 1313556;

// Shows the `count` lowest digits of value (negative shows 0) in sprites firstSprite,
// firstSprite + 1, ... with digit image `digitImage` + d. Leading zeros show `blankImage`, or leave
// their sprite alone when `blankImage` is 0; the units digit is always shown.
void ShowDigitRow(uint32_t firstSprite, int32_t count, int64_t value, uint32_t digitImage,
                  uint32_t blankImage);

}  // namespace ui
