// Float to int conversion of the attack-mark timers and colours: truncation toward zero,
// saturating at the int range, NaN reading 0.
#pragma once

#include <cmath>
#include <cstdint>

inline int32_t UIAttackMark_ToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}
