// The draw state of mesh drawing: one global record, rewritten by every draw entry point and
// read by the material code, the standard shader binding and the draw hooks during a draw.
// A runtime record (no file holds it), so its references are native pointers.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwListEntry;
struct XwObject;

struct XwDrawState {
    int32_t m_Material;          // current material index
    int32_t m_PrevMaterial;      // -1 at the start of every entry point
    int32_t m_VertexArray;       // current vertex-array index
    int32_t m_PrevVertexArray;   // -1 at the start
    int32_t m_Node;              // node index of the sub-mesh
    int32_t m_SubMesh;           // sub-mesh index within its group
    int32_t m_Group;             // group index
    const XwListEntry* m_MaterialEntry;
    const XwListEntry* m_VertexArrayEntry;  // object's list, or an instance's
    const XwObject* m_Object;
    const XwMatrix* m_Palette;   // or the world matrix of the copy being drawn; null for single-world draws
    const uint32_t* m_NodeFlags; // of the copy being drawn, or null
    uint32_t m_GroupMask;        // as passed (0x80000000 kept)
    uint32_t m_Unused;
    uint32_t m_DrawMode;
    uint32_t m_DrawOptions;
    int32_t m_Pass;              // 0 before the first pass of a sub-mesh
    int32_t m_Repeat;            // set by a hook to draw the sub-mesh again
};

XwDrawState* xwGetDrawState();
