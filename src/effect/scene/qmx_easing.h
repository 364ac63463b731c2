// QmxEasing: the colour easing that material behaviours use. The easing record is a block of their
// behaviour records:
//   0x18 i32 curve type: 1 linear, 2 sine rising, 3 sine settling, 4 and 6 power, 5 root
//   0x1c f32 exponent    0x20 f32 span (at most 1e-7: the curve is over at once)
// Types 0 and above 6 keep colour a.
#pragma once

#include <cstdint>

inline constexpr uint32_t QMX_EASING_RECORD_SIZE = 0x24;

// The colour between a and b at time of duration; a zero, negative or non-number duration is the
// end of the curve (b).
uint32_t QmxEasing(const void* record, uint32_t a, uint32_t b, float time, float duration);
