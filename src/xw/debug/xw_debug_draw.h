// The diagnostic draws that replace a sub-mesh's normal draw under the debug draw-mode bits.
#pragma once

#include <cstdint>

struct XwDrawState;
struct XwListEntry;
struct XwSubMesh;

// Vertex normals, tangents and binormals as lines (draw mode 0x300).
void xwDebugDrawVectors(const XwSubMesh* subMesh, const XwListEntry* primitiveSet, XwDrawState* draw);
// The flat colourings (draw mode 0x1000..0x7000, passed in mode).
void xwDebugDrawColoured(uint32_t mode, const XwSubMesh* subMesh, const XwListEntry* primitiveSet,
                         XwDrawState* draw);
