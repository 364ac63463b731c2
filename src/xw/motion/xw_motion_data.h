// Motions as stored in the model container's motion chunks, used in place after relocation.
//
// XwMotion (20 bytes)
//   0  u32 motion word: kind 0x1 node, 0x2 camera, 0x4 light, 0x8 morph; wrap bits 0x40, 0x1f0000;
//          0x20000 also asks node channels to clamp at their last active frame
//   4  f32 start frame          8  f32 end frame
//  12  i32 channel count       16  ptr channel array
//
// XwMotionChannel (40 bytes)
//   0  u32 target word (what is animated; bits 0x1c the rotation value width; 0x1000000 enables
//          a morph channel)
//   4  u32 key word: key kind under 0xe77, the channel's own wrap bits 0x40, 0x1f0000
//   8  i32 subject: node or morph target index
//  12  f32 first active frame  16  f32 last active frame (inclusive)
//  20  f32 wrap start          24  f32 wrap end
//  28  u32 key count           32  u32 not read
//  36  ptr keys (layout chosen by target word and key kind; keys packed without gaps)
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/memory/ptr32.h"

inline constexpr uint32_t XW_MOTION_NODE = 0x1;
inline constexpr uint32_t XW_MOTION_CAMERA = 0x2;
inline constexpr uint32_t XW_MOTION_LIGHT = 0x4;
inline constexpr uint32_t XW_MOTION_MORPH = 0x8;
inline constexpr uint32_t XW_MOTION_CLAMP_AT_END = 0x20000;

// Wrap bits of a motion word or a key word.
inline constexpr uint32_t XW_WRAP_ALWAYS = 0x40;
inline constexpr uint32_t XW_WRAP_MODE_MASK = 0x1f0000;
inline constexpr uint32_t XW_WRAP_ONCE = 0x10000;
inline constexpr uint32_t XW_WRAP_CLAMP = 0x20000;
inline constexpr uint32_t XW_WRAP_REPEAT = 0x40000;
inline constexpr uint32_t XW_WRAP_PINGPONG = 0x80000;

// Key kinds (key word & XW_KEY_KIND_MASK).
inline constexpr uint32_t XW_KEY_KIND_MASK = 0xe77;
inline constexpr uint32_t XW_KEY_LINEAR = 2;
inline constexpr uint32_t XW_KEY_CONSTANT = 4;
inline constexpr uint32_t XW_KEY_BEZIER = 16;
inline constexpr uint32_t XW_KEY_HERMITE = 32;
inline constexpr uint32_t XW_KEY_EVENTS = 64;
inline constexpr uint32_t XW_KEY_QUAT_LINEAR = 512;
inline constexpr uint32_t XW_KEY_QUAT_SLERP = 1024;
inline constexpr uint32_t XW_KEY_QUAT_SPLINE = 2048;

// Node-motion target words.
inline constexpr uint32_t XW_TARGET_ANGLE_WIDTH_MASK = 0x1c;
inline constexpr uint32_t XW_TARGET_ANGLE_16 = 0x10;
inline constexpr uint32_t XW_TARGET_ROTATION_MASK = 0x7800;
inline constexpr uint32_t XW_TARGET_ANGLE_X = 0x800;
inline constexpr uint32_t XW_TARGET_ANGLE_Y = 0x1000;
inline constexpr uint32_t XW_TARGET_ANGLE_Z = 0x2000;
inline constexpr uint32_t XW_TARGET_ANGLES = 0x3800;
inline constexpr uint32_t XW_TARGET_QUATERNION = 0x4000;
inline constexpr uint32_t XW_TARGET_TRANSLATION_MASK = 0x700;
inline constexpr uint32_t XW_TARGET_SCALE_MASK = 0x38000;
inline constexpr uint32_t XW_TARGET_USER_MASK = 0xc0000;
inline constexpr uint32_t XW_TARGET_USER_INT = 0x40000;
inline constexpr uint32_t XW_TARGET_USER_FLOAT = 0x80000;
inline constexpr uint32_t XW_TARGET_VISIBILITY = 0x100000;
inline constexpr uint32_t XW_TARGET_MORPH_ENABLE = 0x1000000;

struct XwMotionChannel {
    uint32_t m_Target;      // 0
    uint32_t m_KeyWord;     // 4
    int32_t m_Subject;      // 8
    float m_First;          // 12
    float m_Last;           // 16
    float m_WrapStart;      // 20
    float m_WrapEnd;        // 24
    uint32_t m_KeyCount;    // 28
    uint32_t m_Reserved;    // 32
    Ptr32<uint8_t> m_Keys;  // 36 (bytes: the layout depends on the channel)
};
static_assert(sizeof(XwMotionChannel) == 40);
static_assert(offsetof(XwMotionChannel, m_Subject) == 8);
static_assert(offsetof(XwMotionChannel, m_KeyCount) == 28);
static_assert(offsetof(XwMotionChannel, m_Keys) == 36);

struct XwMotion {
    uint32_t m_Word;                    // 0
    float m_Start;                      // 4
    float m_End;                        // 8
    int32_t m_ChannelCount;             // 12
    Ptr32<XwMotionChannel> m_Channels;  // 16
};
static_assert(sizeof(XwMotion) == 20);
static_assert(offsetof(XwMotion, m_Channels) == 16);

// Key layouts. Frames are f32 unless the layout name says 16.
struct XwKeyFloat {  // float, kinds 2 and 4
    float frame, value;
};
struct XwKeyFloatBezier {  // handle offsets are relative to their own key
    float frame, value, inFrame, inValue, outFrame, outValue;
};
struct XwKeyFloatHermite {
    float frame, value, inSlope, outSlope;
};
struct XwKeyAngle {  // 32-bit angle, kinds 2 and 4
    float frame;
    int32_t angle;
};
struct XwKeyAngleBezier {
    float frame;
    int32_t angle;
    float inFrame, inValue, outFrame, outValue;
};
struct XwKeyAngleHermite {
    float frame;
    int32_t angle;
    float inSlope, outSlope;
};
struct XwKeyAngle16 {
    int16_t frame, angle;
};
struct XwKeyAngle16Hermite {
    int16_t frame, angle;
    float inSlope, outSlope;
};
struct XwKeyAngles16 {
    int16_t frame, x, y, z;
};
struct XwKeyAngles32 {
    float frame;
    int32_t x, y, z;
};
struct XwKeyQuat {
    float frame, x, y, z, w;
};
struct XwKeyVector {
    float frame, x, y, z;
};
struct XwKeyVisibility {
    int16_t frame;
    uint16_t unused;
    int32_t value;
};
struct XwKeyUInt {
    float frame;
    uint32_t value;
};
struct XwKeyInt {  // constant and event keys
    float frame;
    int32_t value;
};
struct XwKeyTwoFloats {
    float frame, a, b;
};
struct XwKeyTwoWords {
    float frame;
    uint32_t a, b;
};
static_assert(sizeof(XwKeyFloat) == 8 && sizeof(XwKeyFloatBezier) == 24 && sizeof(XwKeyFloatHermite) == 16);
static_assert(sizeof(XwKeyAngle) == 8 && sizeof(XwKeyAngleBezier) == 24 && sizeof(XwKeyAngleHermite) == 16);
static_assert(sizeof(XwKeyAngle16) == 4 && sizeof(XwKeyAngle16Hermite) == 12);
static_assert(sizeof(XwKeyAngles16) == 8 && sizeof(XwKeyAngles32) == 16 && sizeof(XwKeyQuat) == 20);
static_assert(sizeof(XwKeyVector) == 16 && sizeof(XwKeyVisibility) == 8 && sizeof(XwKeyUInt) == 8);
static_assert(sizeof(XwKeyInt) == 8 && sizeof(XwKeyTwoFloats) == 12 && sizeof(XwKeyTwoWords) == 12);
static_assert(offsetof(XwKeyAngle16Hermite, inSlope) == 4 && offsetof(XwKeyVisibility, value) == 4);
