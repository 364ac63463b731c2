// The graphics library's math records. A matrix is sixteen floats in the Direct3D memory layout
// (translation in elements 12..14) read in the column-vector order: xwMatrixMultiply(out, a, b)
// applies b first. Angles are int32 in units of 2pi / 65536.
#pragma once

#include <bit>
#include <cstdint>

struct XwMatrix {
    float m[16];
};
static_assert(sizeof(XwMatrix) == 64);

struct XwVector3 {
    float x, y, z;
};
static_assert(sizeof(XwVector3) == 12);

struct XwVector4 {
    float x, y, z, w;
};
static_assert(sizeof(XwVector4) == 16);

// w is the scalar part; the identity is (0, 0, 0, 1).
struct XwQuaternion {
    float x, y, z, w;
};
static_assert(sizeof(XwQuaternion) == 16);

inline constexpr int32_t XW_ANGLE_FULL_TURN = 65536;
inline constexpr int32_t XW_ANGLE_RIGHT = 16384;
// 65536 / 2pi and 2pi / 65536 as the library's single-precision constants.
inline constexpr float XW_RAD_TO_ANGLE = 10430.378f;
inline constexpr float XW_ANGLE_TO_RAD = 9.58738e-5f;
static_assert(std::bit_cast<uint32_t>(XW_RAD_TO_ANGLE) == 0x4622F983u);
static_assert(std::bit_cast<uint32_t>(XW_ANGLE_TO_RAD) == 0x38C90FDBu);

namespace xwmath {

// Float to int32 truncating toward zero. NaN and out-of-range values give INT32_MIN, as the
// processor's truncating conversion does, instead of undefined behaviour.
inline int32_t TruncToInt32(float f) {
    if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(f);
}

}  // namespace xwmath
