// Small numeric helpers of the flying soldiers (E07, E09): a truncation of table values to whole
// damage that never overflows, and normalisation that reports a zero-length input.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

// The value truncated toward zero; 0 when it is not finite, and saturated to the int32 range.
inline int32_t TruncatedPower(float value) {
    if (!std::isfinite(value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// out = v / |v|; false (out untouched) when v has no usable length.
inline bool NormalizeChecked(D3DXVECTOR3* out, const D3DXVECTOR3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 1e-6f) || !std::isfinite(length)) return false;
    *out = D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
    return true;
}
