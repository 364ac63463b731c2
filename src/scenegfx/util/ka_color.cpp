#include "scenegfx/util/ka_color.h"

namespace {
uint32_t Channel(float v, int shift) {
    return (static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFFu) << shift;
}
uint32_t Component(uint32_t c, int shift) { return (c >> shift) & 0xFFu; }
}  // namespace

uint32_t KaColorToPacked(float r, float g, float b, float a) {
    return Channel(a, 24) | Channel(r, 16) | Channel(g, 8) | Channel(b, 0);
}

uint32_t KaColorModulate(uint32_t x, uint32_t y) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((Component(x, shift) * Component(y, shift) + 255u) / 256u) << shift;
    return out;
}

uint32_t KaColorLerp(uint32_t x, uint32_t y, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>(Component(x, shift));
        const float b = static_cast<float>(Component(y, shift));
        out |= (static_cast<uint32_t>(static_cast<int32_t>(a + (b - a) * t)) & 0xFFu) << shift;
    }
    return out;
}

void KaLerpFloat4(float out[4], const float a[4], const float b[4], float t) {
    for (int i = 0; i < 4; ++i) out[i] = a[i] * (1.0f - t) + b[i] * t;
}

void KaLerpInt3(int32_t out[3], const int32_t a[3], const int32_t b[3], float t) {
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int32_t>(static_cast<float>(a[i]) * (1.0f - t) + static_cast<float>(b[i]) * t);
}
