// A colour multiplier or opacity in 0..1 as a byte.
#pragma once

#include <algorithm>
#include <cstdint>

// Values outside 0..1 are held at the ends; NaN counts as 0.
inline uint8_t AetColourByte(float v) {
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return static_cast<uint8_t>(std::min(scaled, 255.0f));
}
