#include "effect/core/qmx_math.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace qmx {

int32_t TruncateToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int64_t TruncateToInt64(double value) {
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace qmx

namespace {

float SinePolynomial(float x) {
    float x2 = x * x;
    return x * (1.0f + x2 * (-0.16666667f + x2 * 0.008333334f));
}

float CosinePolynomial(float x) {
    float x2 = x * x;
    return 1.0f + x2 * (x2 * (0.041666668f - x2 * 0.0013888889f) - 0.5f);
}

float Radians(int32_t units) {
    return static_cast<float>(units) * QMX_ANGLE_TO_RADIANS;
}

}  // namespace

void QmxSinCosAngle(int32_t angle, float* sine, float* cosine) {
    int32_t a = angle & 0xFFFF;
    float s;
    float c;
    // The top three bits pick the nearest quarter turn; the polynomials stay within an eighth.
    switch (a >> 13) {
        case 0:
            s = SinePolynomial(Radians(a));
            c = CosinePolynomial(Radians(a));
            break;
        case 1:
        case 2:
            s = CosinePolynomial(Radians(a - 0x4000));
            c = -SinePolynomial(Radians(a - 0x4000));
            break;
        case 3:
        case 4:
            s = -SinePolynomial(Radians(a - 0x8000));
            c = -CosinePolynomial(Radians(a - 0x8000));
            break;
        case 5:
        case 6:
            s = -CosinePolynomial(Radians(a - 0xC000));
            c = SinePolynomial(Radians(a - 0xC000));
            break;
        default:
            s = SinePolynomial(Radians(a - 0x10000));
            c = CosinePolynomial(Radians(a - 0x10000));
            break;
    }
    if (sine != nullptr) *sine = s;
    if (cosine != nullptr) *cosine = c;
}

float QmxSinAngle(int32_t angle) {
    float s;
    QmxSinCosAngle(angle, &s, nullptr);
    return s;
}

float QmxCosAngle(int32_t angle) {
    float c;
    QmxSinCosAngle(angle, nullptr, &c);
    return c;
}

float QmxTanAngle(int32_t angle) {
    return std::tan(static_cast<float>(angle) * QMX_ANGLE_TO_RADIANS);
}

int32_t QmxAcosAngle(float x) {
    return qmx::TruncateToInt32(std::acos(x) * QMX_RADIANS_TO_ANGLE);
}

int32_t QmxAtanAngle(float x) {
    return qmx::TruncateToInt32(std::atan(x) * QMX_RADIANS_TO_ANGLE);
}

int32_t QmxAtan2Angle(float y, float x) {
    return qmx::TruncateToInt32(std::atan2(y, x) * QMX_RADIANS_TO_ANGLE);
}

float QmxAtan2(float y, float x) {
    return std::atan2(y, x);
}

float QmxAngleToSineRadians(int32_t angle) {
    int32_t a = angle & 0xFFFF;
    float radians = Radians(a);
    switch (a >> 14) {
        case 0:
            return radians;
        case 1:
        case 2:
            return QMX_PI - radians;
        default:
            return radians - 2.0f * QMX_PI;
    }
}

int32_t QmxAbs(int32_t value) {
    // The lowest value stays itself, as the two's-complement negation gives it.
    return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

float QmxFabs(float x) {
    return std::fabs(x);
}

float QmxFloor(float x) {
    return std::floor(x);
}

float QmxCeil(float x) {
    return std::ceil(x);
}

float QmxTruncate(float x) {
    return x < 0.0f ? -std::floor(-x) : std::floor(x);
}

float QmxFrac(float x) {
    return x < 0.0f ? x - std::ceil(x) : x - std::floor(x);
}

float QmxLerp(float a, float b, float t) {
    return (1.0f - t) * a + t * b;
}

float QmxFmod(float x, float y) {
    return std::fmod(x, y);
}

float QmxPow(float x, float y) {
    return std::pow(x, y);
}

float QmxSqrtf(float x) {
    return std::sqrt(x);
}

int32_t QmxClampInt(int32_t minimum, int32_t maximum, int32_t value) {
    if (value > maximum) return maximum;
    if (value < minimum) return minimum;
    return value;
}

int32_t QmxFixedMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<int64_t>(a) * b >> 12);
}

int32_t QmxFixedDivInt(int32_t a, int32_t b) {
    // A zero divisor gives 0 and the one overflowing quotient wraps, instead of a division fault.
    if (b == 0) return 0;
    int64_t quotient = static_cast<int64_t>(a) / b;
    return static_cast<int32_t>(static_cast<uint32_t>(quotient) << 12);
}

int32_t QmxFixedMod(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) -
                                static_cast<uint32_t>(QmxFixedMul(b, QmxFixedDivInt(a, b))));
}

void QmxMemMove(void* destination, const void* source, uint32_t byteCount) {
    if (destination == source || byteCount == 0) return;
    std::memmove(destination, source, byteCount);
}

void QmxMemMove16(void* destination, const void* source, uint32_t byteCount) {
    QmxMemMove(destination, source, byteCount / 2 * 2);
}

void QmxMemSet(void* destination, uint8_t value, uint32_t byteCount) {
    if (byteCount != 0) std::memset(destination, value, byteCount);
}

void QmxMemSet16(void* destination, uint16_t value, uint32_t unitCount) {
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < unitCount; ++i) std::memcpy(out + 2 * i, &value, 2);
}

void QmxMemSet32(void* destination, uint32_t value, uint32_t wordCount) {
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < wordCount; ++i) std::memcpy(out + 4 * i, &value, 4);
}

void QmxMatrixSet(float* matrix, float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                  float m13, float m20, float m21, float m22, float m23, float m30, float m31, float m32,
                  float m33) {
    const float values[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
    std::memcpy(matrix, values, sizeof values);
}

int32_t QmxMatrixDiffers(const float* a, const float* b) {
    return std::memcmp(a, b, 16 * sizeof(float)) == 0 ? 0 : 1;
}

uint32_t QmxPackColor(float r, float g, float b, float a) {
    auto channel = [](float v) { return static_cast<uint32_t>(qmx::TruncateToInt32(v * 255.0f)); };
    return channel(a) << 24 | (channel(r) & 0xFF) << 16 | (channel(g) & 0xFF) << 8 | (channel(b) & 0xFF);
}
