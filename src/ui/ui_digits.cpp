/*
 * Takes digits off the right of the magnitude: 123 with count 2 gives 2 and 3.
 */
#include "ui/ui_digits.h"

namespace ui {

void SplitDigits(int64_t value, int32_t count, int32_t* out) {
    // Negating as unsigned also works for the lowest int64_t, whose positive does not fit.
    uint64_t rest = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    for (int32_t i = count - 1; i >= 0; --i) {
        out[i] = static_cast<int32_t>(rest % 10u);
        rest /= 10u;
    }
}

}  // namespace ui
