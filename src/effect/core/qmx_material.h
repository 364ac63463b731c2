// The fixed-function material every primitive carries, and the colour operations on 32-bit ARGB
// words (alpha in the top byte, then red, green, blue) that effect nodes animate colours with.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

struct QmxColorValue {
    float r, g, b, a;
};

class QmxMaterial : public QmxBase {
public:
    QmxMaterial() = default;
    ~QmxMaterial() override = default;

    QmxColorValue m_Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    QmxColorValue m_Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    QmxColorValue m_Specular = {0.3f, 0.3f, 0.3f, 1.0f};
    QmxColorValue m_Emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_Power = 0.0f;
};

// Per channel (1 - t) a + t b, truncated; the low 8 bits form the channel.
uint32_t QmxLerpColor(uint32_t a, uint32_t b, float t);
// Modes: 0 b, 1 a + b (at most 255), 2 a - b (at least 0), 3 (a + b) / 2, 4 a b / 255, 5 a,
// 6 b's alpha with a's colour, 7 a's alpha with b's colour; any other mode 0xFFFFFFFF.
uint32_t QmxBlendColor(uint32_t a, uint32_t b, int32_t mode);
// One draw of the runtime's generator per channel between a's and b's, in the order red, green,
// blue, alpha.
uint32_t QmxRandomColor(uint32_t a, uint32_t b);
// Midway at angle 0, b at a quarter turn, a at three quarters.
uint32_t QmxWaveColor(uint32_t a, uint32_t b, int32_t angle);
