// Processor skinning of the deformed vertex arrays of object instances: each skinned array of the
// object is blended by its palette table and vertex weights and written into the instance's
// dynamic vertex buffer, which the instance groups (0x200) are then drawn from.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwObject;
struct XwObjectInstance;
struct XwVertexArray;

// Slots of the skinning work buffers: the longest palette table skinning accepts.
inline constexpr int32_t XW_SKIN_SLOTS = 16;
// Influences without blend indices go to table entries 0..3 in order.
inline constexpr int32_t XW_SKIN_PLAIN_SLOTS = 4;

// Whether one skinned array stays inside the work buffers and the palette: a table of at most 16
// entries (4 without blend indices), entries below the palette size, blend-index bytes below the
// table length. Prints what is wrong and returns 0; 1 for a sound or unskinned array.
int32_t xwCheckSkinnedArray(const XwVertexArray* array, int32_t paletteSize, int32_t arrayIndex);
// The two halves: the table (cheap, run before every skinning) and the per-vertex data.
int32_t xwCheckSkinnedTable(const XwVertexArray* array, int32_t paletteSize, int32_t arrayIndex);
int32_t xwCheckSkinnedVertices(const XwVertexArray* array, int32_t arrayIndex);
// The same for every vertex array of an object with flag 0x10; 1 for other objects.
int32_t xwCheckSkinnedArrays(const XwObject* object);

int32_t xwSkinInstance(XwObjectInstance* instance, const XwMatrix* palette, int32_t skip);
// 0 for an object without flag 0x10; nothing when skip != 0. With node flags, the arrays of
// hidden nodes (0x1) are left as they are.
int32_t xwSkinInstanceVisible(XwObjectInstance* instance, const XwMatrix* palette, const uint32_t* nodeFlags,
                              int32_t skip);
void xwSkinInstances(XwObjectInstance* const* instances, const XwMatrix* const* palettes, int32_t skip, int32_t n);
// Skins one array into its copy's vertex buffer; 0 when the array is refused or cannot be locked.
int32_t xwSkinVertexArray(XwVertexArray* copy, const XwVertexArray* source, const XwMatrix* palette);
