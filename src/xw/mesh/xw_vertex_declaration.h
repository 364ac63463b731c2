// Vertex declarations of mesh drawing: elements built from a vertex format word, a cache of one
// reference-counted declaration per format key, and the declaration currently set on the device.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_device.h"

struct XwListEntry;
struct XwMultiStreamArray;

// Position, weights and blend indices (skinning requested on a skinned format), normal, colours
// 0 and 1, texture-coordinate sets (float or half-float pairs), tangent, binormal; stream 0.
// At most kXwMaxVertexElements elements including the end marker, whose index is returned.
inline constexpr int32_t kXwMaxVertexElements = 16;
int32_t xwBuildVertexElements(D3DVERTEXELEMENT9* elements, uint32_t format, int32_t skinning);
// The same for a plain (kind 0x1) vertex-array entry; other kinds give only the end marker (0).
int32_t xwBuildVertexArrayElements(D3DVERTEXELEMENT9* elements, const XwListEntry* vertexArray, int32_t skinning);

// The cache key: the format word without 0x400, 0x800 and 0xf000 when skinning is not requested.
uint32_t xwVertexDeclarationKey(uint32_t format, int32_t skinning);
// A declaration for the format with one more reference for the caller (created on a miss); null
// without a device or when the device refuses.
IDirect3DVertexDeclaration9* xwGetVertexDeclaration(uint32_t format, int32_t skinning);
IDirect3DVertexDeclaration9* xwGetVertexArrayDeclaration(const XwListEntry* vertexArray, int32_t skinning);
// Drops one reference; the cache forgets the declaration with its last one. Returns the count left.
int32_t xwReleaseVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
// The number of declarations the cache holds (tests).
int32_t xwGetVertexDeclarationCacheSize();
// The live declaration of a 32-bit device id, or null.
IDirect3DVertexDeclaration9* xwVertexDeclarationFromId(uint32_t id);

// Sets the declaration on the device unless it is the remembered current one and the device still
// holds it (code elsewhere may have set another on the device directly).
void xwSetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
// The next xwSetVertexDeclaration always reaches the device (after others set it directly).
void xwForgetVertexDeclaration();
// The declaration step of a draw: a plain array's own declaration (none set when it has none), or
// the built-in declaration its stream formats choose for a multi-stream array; then no shaders.
void xwSetDrawVertexDeclaration(const XwListEntry* vertexArray);
// The built-in declaration index for a multi-stream array's streams (see xw_prim_resources.h).
int32_t xwChooseMultiStreamDeclaration(const XwMultiStreamArray& array);
