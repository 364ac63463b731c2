// Deep copies of model objects in one contiguous block (header, materials, vertex arrays,
// primitive sets, nodes, mesh groups, every pointer into the block), with or without device
// buffers, and the creation and release of device buffers in place.
#pragma once

#include <cstdint>

struct XwListEntry;
struct XwObject;

// Buffer creation options.
inline constexpr uint32_t XW_COPY_NO_SKINNED_BUFFERS = 0x1;    // skinned arrays get no buffer
inline constexpr uint32_t XW_COPY_NO_PROCESSOR_DATA = 0x2;     // non-skinned copies keep no vertex data
inline constexpr uint32_t XW_COPY_UNFILLED_SKINNED = 0x10000;  // skinned: unfilled (stride - 12) x count

// Bytes written (the size alone with a null destination). The destination must lie in the arena;
// start it on a 16-byte boundary so the size equals the bytes written. 0 with a message when the
// destination cannot hold pointers. The third argument has no effect.
int32_t xwCopyObject(void* destination, const XwObject* object, int32_t unused);
int32_t xwGetObjectCopySize(const XwObject* object);
// The same with device buffers for the copy's arrays and strip sets; destination == object creates
// them in place and returns 0.
int32_t xwCopyObjectWithBuffers(void* destination, const XwObject* object, uint32_t options);
int32_t xwGetObjectBufferCopySize(const XwObject* object, uint32_t options);
// The effect runtime's names: the model object is the buffered copy of the container's object.
inline int32_t xwGetModelObjectSize(const XwObject* object, uint32_t options) { return xwGetObjectBufferCopySize(object, options); }
inline int32_t xwBuildModelObject(void* block, const XwObject* object, uint32_t options) { return xwCopyObjectWithBuffers(block, object, options); }
int32_t xwCreateVertexBuffers(XwListEntry* vertexArrays, int32_t count, uint32_t options);
int32_t xwCreateIndexBuffers(XwListEntry* primitiveSets, int32_t count);
// Releases every buffer the object's arrays and sets own (a second call finds nothing).
void xwReleaseObjectBuffers(XwObject* object);
