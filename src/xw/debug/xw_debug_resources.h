// Device-side set-up of the mesh and node debug visualisation.
#pragma once

#include <cstdint>

class IDirect3DVertexDeclaration9;

// The wire sphere of the node-bounds drawing: three unit circles (in the xy, yz and zx planes)
// of 20 segments each, as line-list point pairs.
inline constexpr int32_t kXwDebugSphereSegments = 20;
inline constexpr int32_t kXwDebugSpherePoints = 3 * kXwDebugSphereSegments * 2;

// Builds the precomputed wire shapes (the sphere rings) used by the node-bounds drawing.
void xwDebugInitShapes();
// kXwDebugSpherePoints (x, y, z) triples.
const float* xwDebugGetSpherePoints();

// Creates the three debug vertex declarations with the device; releases them. Kind 0 rigid
// (position, colour: 16 bytes), 1 skinned (position, blend weights, colour: 28), 2 skinned with
// blend indices (position, weights, indices, colour: 32).
void xwDebugCreateDeclarations();
void xwDebugReleaseDeclarations();
// Null outside 0..2 or without a device.
IDirect3DVertexDeclaration9* xwDebugGetDeclaration(int32_t skinningKind);
// The vertex size of a skinning kind's declaration; 0 outside 0..2.
uint32_t xwDebugVertexSize(int32_t skinningKind);
