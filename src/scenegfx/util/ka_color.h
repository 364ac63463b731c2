// Packed colour helpers: 32-bit words 0xAARRGGBB.
#pragma once

#include <cstdint>

// Each component x 255, truncated and masked to its byte.
uint32_t KaColorToPacked(float r, float g, float b, float a);
// Per component (x * y + 255) / 256.
uint32_t KaColorModulate(uint32_t x, uint32_t y);
// Per component x + (y - x) * t, truncated.
uint32_t KaColorLerp(uint32_t x, uint32_t y, float t);
// out = a * (1 - t) + b * t over four floats.
void KaLerpFloat4(float out[4], const float a[4], const float b[4], float t);
// The same over three integers through floats, truncated.
void KaLerpInt3(int32_t out[3], const int32_t a[3], const int32_t b[3], float t);
