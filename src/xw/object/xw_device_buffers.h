// Device vertex and index buffers of model vertex arrays and strip sets, kept as 32-bit device
// ids in the records. An array or set that owns its buffer has ownership bit 0x10.
#pragma once

#include <cstdint>

struct XwVertexArray;
struct XwPrimitiveSet;

inline constexpr uint32_t XW_OWNS_BUFFER = 0x10;

// A write-only vertex buffer (dynamic when asked) in the default pool, filled with the first
// fill bytes of data when data is given. 0 when size is 0, the device refuses, or no device.
uint32_t xwCreateVertexBufferId(uint32_t size, const void* data, uint32_t fill, bool dynamic);
// A 16-bit write-only index buffer in the default pool filled with count indices; 0 on failure.
uint32_t xwCreateIndexBufferId(const uint16_t* indices, int32_t count);

// Gives the array a buffer of size bytes (filled from data when given) and the declaration of
// its format; ownership := ownership bits only when the buffer exists. 1, or 0 with nothing owned.
int32_t xwAttachVertexBuffer(XwVertexArray* array, uint32_t size, const void* data, int32_t skinning,
                             uint32_t ownership, bool dynamic);
int32_t xwAttachIndexBuffer(XwPrimitiveSet* set);

// Releases what the record owns (buffer, declaration through the cache), clears bit 0x10 and
// the handles; nothing for a record that owns nothing.
void xwReleaseVertexArrayBuffer(XwVertexArray* array);
void xwReleaseIndexBuffer(XwPrimitiveSet* set);
