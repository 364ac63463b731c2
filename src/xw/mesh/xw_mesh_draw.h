// Drawing model objects: group selection by mask, hidden nodes, the draw hooks, world and bone
// matrices per sub-mesh, the shader bind and one indexed triangle-strip draw per strip.
//
// Draw mode bits: 0x1 nothing, 0x300 debug vectors, 0x7000 debug colourings, the rest is read
// by the material code and the standard shader's feature record.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwListEntry;
struct XwObject;
struct XwObjectInstance;

inline constexpr uint32_t XW_GROUP_MASK_ALL = 0x80000000u;

// One object posed by a palette. xwDrawObject and xwRenderObject are the same call.
void xwDrawObjectMeshes(const XwObject* object, const XwMatrix* palette, const uint32_t* nodeFlags, uint32_t mask,
                        uint32_t drawMode, uint32_t drawOptions);
void xwDrawObject(const XwObject* object, const XwMatrix* palette, const uint32_t* nodeFlags, uint32_t mask,
                  uint32_t drawMode, uint32_t drawOptions);
void xwRenderObject(const XwObject* object, const XwMatrix* palette, const uint32_t* nodeFlags, uint32_t mask,
                    uint32_t drawMode, uint32_t drawOptions);
// One world matrix (null identity) for every sub-mesh; no bone matrices.
void xwDrawObjectWorld(const XwObject* object, const XwMatrix* world, const uint32_t* nodeFlags, uint32_t mask,
                       uint32_t drawMode, uint32_t drawOptions);
// n copies, the material applied once per sub-mesh for all of them; null copies are skipped.
void xwDrawObjectPalettes(const XwObject* object, const XwMatrix* const* palettes, const uint32_t* const* nodeFlags,
                          uint32_t mask, uint32_t drawMode, uint32_t drawOptions, int32_t n);
void xwDrawObjectWorlds(const XwObject* object, const XwMatrix* const* worlds, const uint32_t* const* nodeFlags,
                        uint32_t mask, uint32_t drawMode, uint32_t drawOptions, int32_t n);
// The per-instance groups (flag 0x200) from the instances' own vertex arrays.
void xwDrawObjectInstanceMeshes(const XwObjectInstance* instance, const XwMatrix* world, const uint32_t* nodeFlags,
                                uint32_t mask, uint32_t drawMode, uint32_t drawOptions);
void xwDrawObjectInstancesWorlds(const XwObjectInstance* const* instances, const XwMatrix* const* worlds,
                                 const uint32_t* const* nodeFlags, uint32_t mask, uint32_t drawMode,
                                 uint32_t drawOptions, int32_t n);

// Whether the object entry points draw a group with these flags under the mask.
bool xwGroupSelected(uint32_t groupFlags, uint32_t mask);
// The same for the instance entry points.
bool xwInstanceGroupSelected(uint32_t groupFlags, uint32_t mask);
int32_t xwCountDrawnGroups(const XwObject* object, uint32_t mask);

// The plain draw of one sub-mesh: stream 0 and indices from the entries' device buffers, one
// triangle-strip draw per strip.
void xwDrawStrips(const XwListEntry* vertexArray, const XwListEntry* primitiveSet);
