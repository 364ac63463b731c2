// Object instances: what one drawn copy of a model object owns besides its poses — per-copy
// vertex arrays (with dynamic vertex buffers) for the arrays that are deformed on the processor.
// Layout-exact: the header is 20 bytes, followed by its area for objects with XW_OBJECT_DEFORMED.
#pragma once

#include <cstdint>

#include "framework/memory/ptr32.h"

struct XwListEntry;
struct XwObject;

struct XwObjectInstance {
    uint32_t m_Zero;                    // 0
    Ptr32<XwObject> m_Object;           // 4
    int32_t m_Size;                     // 8: header and area, in bytes
    Ptr32<XwListEntry> m_VertexArrays;  // 12: the start of the area, or null
    uint32_t m_Unused16;                // 16
};
static_assert(sizeof(XwObjectInstance) == 20);

// Bytes an instance of the object needs (0 when skip != 0).
int32_t xwGetObjectInstanceSize(const XwObject* object, int32_t skip);
// Lays the instance out (instance must lie in the arena, 4-byte aligned) and creates its vertex
// buffers; with a null instance only the size. skip != 0: 0, nothing written.
int32_t xwInitObjectInstance(XwObjectInstance* instance, const XwObject* object, int32_t skip);
// Releases the buffers the instance owns; returns its object (null for a null instance).
const XwObject* xwReleaseObjectInstance(XwObjectInstance* instance);
// n instances back to back in buffer, out[i] := the start of each; bytes used.
int32_t xwInitObjectInstances(XwObjectInstance** out, const XwObject* object, int32_t skip, void* buffer, int32_t n);
int32_t xwGetObjectInstanceArraySize(const XwObject* object, int32_t skip, int32_t n);
void xwReleaseObjectInstances(XwObjectInstance* const* instances, int32_t n);
// Requests the standard shader variants of the instance's own vertex arrays (as the object's
// request does for its list); 0 when the instance has no list, -1 when a request fails.
int32_t xwRequestInstanceShaders(const XwObjectInstance* instance, uint32_t drawMode, uint32_t drawOptions);
inline int32_t xwRequestInstanceShaderVariants(const XwObjectInstance* instance, uint32_t drawMode, uint32_t drawOptions) { return xwRequestInstanceShaders(instance, drawMode, drawOptions); }
// The vertex-array-to-node table of the area (n words after the list), or null.
int32_t* xwGetObjectInstanceNodeTable(const XwObjectInstance* instance);
