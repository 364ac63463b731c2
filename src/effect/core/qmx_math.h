// Math helpers of the effect runtime: 16-bit angles (65536 units a turn), float rounding, 20.12
// fixed point, memory fill and copy, byte swaps, matrix words and colour packing.
#pragma once

#include <cstdint>

// Radians per angle unit (2*pi / 65536) and angle units per radian (65536 / 2*pi).
inline constexpr float QMX_ANGLE_TO_RADIANS = 9.58738e-5f;
inline constexpr float QMX_RADIANS_TO_ANGLE = 10430.378f;
inline constexpr float QMX_PI = 3.14159265f;

// Sine and cosine by a polynomial around the nearest quarter turn; the angle is taken modulo 65536.
float QmxSinAngle(int32_t angle);
float QmxCosAngle(int32_t angle);
void QmxSinCosAngle(int32_t angle, float* sine, float* cosine);
float QmxTanAngle(int32_t angle);
// Inverse functions give angle units, truncated toward zero.
int32_t QmxAcosAngle(float x);
int32_t QmxAtanAngle(float x);
int32_t QmxAtan2Angle(float y, float x);
float QmxAtan2(float y, float x);
// The radian value in [-pi/2, pi/2] whose sine is that of the angle.
float QmxAngleToSineRadians(int32_t angle);

int32_t QmxAbs(int32_t value);
float QmxFabs(float x);
float QmxFloor(float x);
float QmxCeil(float x);
float QmxTruncate(float x);
float QmxFrac(float x);
float QmxLerp(float a, float b, float t);
float QmxFmod(float x, float y);
float QmxPow(float x, float y);
float QmxSqrtf(float x);
int32_t QmxClampInt(int32_t minimum, int32_t maximum, int32_t value);

// 20.12 fixed point.
int32_t QmxFixedMul(int32_t a, int32_t b);
int32_t QmxFixedDivInt(int32_t a, int32_t b);
int32_t QmxFixedMod(int32_t a, int32_t b);

void QmxMemMove(void* destination, const void* source, uint32_t byteCount);
void QmxMemMove16(void* destination, const void* source, uint32_t byteCount);
void QmxMemSet(void* destination, uint8_t value, uint32_t byteCount);
void QmxMemSet16(void* destination, uint16_t value, uint32_t unitCount);
void QmxMemSet32(void* destination, uint32_t value, uint32_t wordCount);

inline constexpr uint16_t QmxByteSwap16(uint16_t value) {
    return static_cast<uint16_t>(value << 8 | value >> 8);
}
inline constexpr uint32_t QmxByteSwap32(uint32_t value) {
    return value << 24 | (value & 0xFF00u) << 8 | (value >> 8 & 0xFF00u) | value >> 24;
}

// A 4x4 matrix is 16 floats, row after row.
void QmxMatrixSet(float* matrix, float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                  float m13, float m20, float m21, float m22, float m23, float m30, float m31, float m32,
                  float m33);
// 0 when the two matrices are equal word by word (so -0 differs from 0), else 1.
int32_t QmxMatrixDiffers(const float* a, const float* b);
// ARGB word from channels in 0..1.
uint32_t QmxPackColor(float r, float g, float b, float a);

namespace qmx {
// Float to integer as the x86 truncating conversion does it: NaN and out-of-range values give the
// lowest value of the type instead of undefined behaviour.
int32_t TruncateToInt32(double value);
int64_t TruncateToInt64(double value);
}  // namespace qmx
