// Morph working copies of a model object. The selective copy (one contiguous block) is the
// 88-byte object header with its own vertex-array list: morphed arrays are 48-byte copies with
// their vertex data and a dynamic vertex buffer of their own (ownership 0x91); every other entry
// is the source's (shared). Request bit 0x2000 asks for the full object copy with device buffers
// instead. The morph blend rewrites the copied arrays every frame.
#pragma once

#include <cstdint>

struct XwObject;
struct XwMorphTargetSet;

// Morph request bits: 0x1 positions, 0x2 normals, 0x4 tangents, 0x8 binormals, 0x10 colour 0,
// 0x20 colour 1, 0x40..0x200 texture-coordinate sets 0..3.
inline constexpr uint32_t XW_MORPH_REQUEST_ALL = 1023;
inline constexpr uint32_t XW_MORPH_REQUEST_FULL_COPY = 0x2000;
// Ownership bits of a working copy's own arrays, beside XW_OWNS_BUFFER.
inline constexpr uint32_t XW_MORPH_OWNS_ARRAY = 0x80;
inline constexpr uint32_t XW_MORPH_OWNS_COPY = 0x100;
// Runtime bit of a full working copy's strip sets.
inline constexpr uint32_t XW_MORPH_OWNS_SET = 0x20;

// The morph-target component flags a request selects.
uint32_t xwMorphRequestFlags(uint32_t request);
// 1 when some target changes vertex array `array` in a component the request selects.
int32_t xwIsMorphedArray(const XwObject* object, const XwMorphTargetSet* targets, int32_t array,
                         uint32_t request);

// Bytes of the working copy; -1 when the object is missing or the size does not fit 32 bits.
int32_t xwGetMorphWorkSize(const XwObject* object, const XwMorphTargetSet* targets, uint32_t request);
// Builds the working copy in work (which must hold xwGetMorphWorkSize bytes, in the arena, on a
// 16-byte boundary for the full copy) and returns the bytes used; 0 with a message when it cannot.
// A morphed array whose vertex buffer cannot be created keeps the source's shared entry: it draws
// unmorphed from the source's own buffer and the blend leaves it alone.
int32_t xwCreateMorphWork(void* work, const XwObject* object, const XwMorphTargetSet* targets,
                          uint32_t request);
// Releases the device objects the working copy owns; nothing for an object without flag 0x100.
void xwReleaseMorphWork(XwObject* work);
