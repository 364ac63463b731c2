// Splits a number into its decimal digits for the UI's digit sprites.
#pragma once

#include <cstdint>

namespace ui {

// The `count` lowest decimal digits of |value|, most significant first. Blanking of leading
// positions is each widget's choice.
void SplitDigits(int64_t value, int32_t count, int32_t* out);

}  // namespace ui
