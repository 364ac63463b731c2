// Morph target sets as stored in light-list containers, used in place after relocation.
//
// XwMorphTargetSet (8 bytes)
//   0  i32 target count            4  ptr target entries (8 bytes each)
// XwMorphTarget (8 bytes)
//   0  i32 per-array entry count (the object's vertex-array count)
//   4  ptr per-array entries (8 bytes each)
// XwMorphArrayEntry (8 bytes)
//   0  u32 kind: 0x2 the target has data for this vertex array
//   4  ptr target array
// XwMorphTargetArray (20 bytes)
//   0  u32 not read                4  u32 component flags (xw_vertex_components.h, morph table)
//   8  i32 stride in bytes        12  i32 vertex count
//  16  ptr data (count x stride bytes)
//
// Weights are one float per target, in target order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/memory/ptr32.h"

inline constexpr uint32_t XW_MORPH_ENTRY_HAS_DATA = 0x2;

struct XwMorphTargetArray {
    uint32_t m_Unused0;     // 0
    uint32_t m_Flags;       // 4
    int32_t m_Stride;       // 8
    int32_t m_Count;        // 12
    Ptr32<uint8_t> m_Data;  // 16
};
static_assert(sizeof(XwMorphTargetArray) == 20);
static_assert(offsetof(XwMorphTargetArray, m_Data) == 16);

struct XwMorphArrayEntry {
    uint32_t m_Kind;                    // 0
    Ptr32<XwMorphTargetArray> m_Array;  // 4
};
static_assert(sizeof(XwMorphArrayEntry) == 8);

struct XwMorphTarget {
    int32_t m_ArrayCount;               // 0
    Ptr32<XwMorphArrayEntry> m_Arrays;  // 4
};
static_assert(sizeof(XwMorphTarget) == 8);

struct XwMorphTargetSet {
    int32_t m_TargetCount;           // 0
    Ptr32<XwMorphTarget> m_Targets;  // 4
};
static_assert(sizeof(XwMorphTargetSet) == 8);

// The target array of vertex array `array` of target `target`, or null when the target has no
// data for it. Entries past the target's own entry count, or past objectArrays, count as absent.
const XwMorphTargetArray* xwMorphTargetArray(const XwMorphTargetSet* set, int32_t target, int32_t array,
                                             int32_t objectArrays);

// Checks a relocated target set against the image [image, image + size) it lives in: the target
// and entry lists, every target array with data and its count x stride bytes inside the image and
// 4-byte aligned, and strides that hold every component the flags name. Prints what is wrong and
// returns 0; 1 when the set can be blended.
int32_t xwValidateMorphTargets(const XwMorphTargetSet* set, const void* image, size_t size);
