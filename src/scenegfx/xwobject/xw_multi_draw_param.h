// One copy of a multi-object model: its placement, motion choice and timing. Copy records are
// 76 bytes with this layout whether they come from node data (read and written in place) or
// from an instance table; the first three words are a header that is never read.
//
//   0 header (3 words)   12 position x, y, z, unused   28 rotation x, y, z (degrees), unused
//   44 scale x, y, z, unused   60 i32 motion index (-1: random at set-up)   64 f32 speed
//   68 f32 start frame (-1.0: random at set-up)   72 i32 order flag
#pragma once

#include <cstddef>
#include <cstdint>

struct xwMultiDrawParam {
    uint32_t header[3] = {};   // 0
    float position[4] = {};    // 12
    float rotation[4] = {};    // 28
    float scale[4] = {};       // 44
    int32_t motionIndex = 0;   // 60
    float speed = 0.0f;        // 64
    float startFrame = 0.0f;   // 68
    int32_t orderFlag = 0;     // 72  nonzero: the extra matrix applies after the copy's transform
};
static_assert(sizeof(xwMultiDrawParam) == 76);
static_assert(offsetof(xwMultiDrawParam, position) == 12);
static_assert(offsetof(xwMultiDrawParam, motionIndex) == 60);
static_assert(offsetof(xwMultiDrawParam, orderFlag) == 72);

inline constexpr uint32_t XW_MULTI_DRAW_PARAM_SIZE = sizeof(xwMultiDrawParam);
