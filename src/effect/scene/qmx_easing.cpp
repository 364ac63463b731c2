#include "effect/scene/qmx_easing.h"

#include <cmath>
#include <cstring>

#include "effect/core/qmx_material.h"
#include "effect/core/qmx_math.h"

namespace {

constexpr float kEasingDegreesToAngle = 182.04445f;

float EasingReadFloat(const uint8_t* record, uint32_t offset) {
    float value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The sine of an angle in degrees taken in whole turns when above 360, through 16-bit angles.
float EasingSineDegrees(float degrees) {
    if (degrees > 360.0f) degrees -= 360.0f * std::floor(degrees / 360.0f);
    return QmxSinAngle(qmx::TruncateToInt32(degrees * kEasingDegreesToAngle));
}

}  // namespace

uint32_t QmxEasing(const void* record, uint32_t a, uint32_t b, float time, float duration) {
    if (record == nullptr) return a;
    const auto* bytes = static_cast<const uint8_t*>(record);
    int32_t type;
    std::memcpy(&type, bytes + 0x18, sizeof type);
    if (type < 1 || type > 6) return a;
    if (!(EasingReadFloat(bytes, 0x20) > 1e-7f)) return b;
    const float t = time / duration;
    if (!(duration > 0.0f) || !std::isfinite(t)) return b;
    const float exponent = EasingReadFloat(bytes, 0x1c);
    float s = 0.0f;
    switch (type) {
        case 1: s = t; break;
        case 2: s = EasingSineDegrees(t * 90.0f); break;
        case 3: s = EasingSineDegrees(t * 90.0f + 270.0f) + 1.0f; break;
        case 4:
        case 6: s = QmxPow(t, exponent); break;
        case 5: s = QmxPow(t, 1.0f / exponent); break;
        default: break;
    }
    if (s > 1.0f) s = 1.0f;
    return QmxLerpColor(a, b, s);
}
