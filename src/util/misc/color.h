// Colour conversions and packing on single-precision components, and direction angles.
//
// Hue is in turns (0 to 1 around the circle; only its remainder modulo one turn matters, with the
// sign of the hue kept, so negative hues land in the default sector). Nothing is clamped.
#pragma once

#include <cstdint>

namespace prj {

// (hue, saturation, lightness) to (red, green, blue).
void hsl_to_rgb(const float hsl[3], float rgb[3]);
// (hue, saturation, value) to (red, green, blue).
void hsv_to_rgb(const float hsv[3], float rgb[3]);

// c0 from bits 0-7 up to c3 from bits 24-31, each byte / 255.
void unpack_color(uint32_t word, float c[4]);
// Each component * 255 truncated: c3 in bits 24-31, c0 in 16-23, c1 in 8-15, c2 in 0-7. So
// unpack then pack exchanges bytes 0 and 2, as the packing is the other channel order.
uint32_t pack_color(const float c[4]);

// (pitch, yaw, roll) in radians of a direction: pitch = atan2(-y, |xz|), yaw = atan2(x, z), roll 0.
void direction_to_angles(const float direction[3], float angles[3]);

}  // namespace prj
