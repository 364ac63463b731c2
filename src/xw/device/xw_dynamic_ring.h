// The dynamic vertex ring: one dynamic vertex buffer that every processor-built vertex of the
// frame goes through. Locks append behind data the GPU may still read (no-overwrite); only a
// lock that does not fit wraps to the start and discards the buffer.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_device.h"

// Installs the ring and resets its cursor and lock offset.
void xwSetDynamicVertexBuffer(IDirect3DVertexBuffer9* buffer, uint32_t size);
// Forgets the buffer (when the device goes).
void xwResetDynamicVertexBuffer();
IDirect3DVertexBuffer9* xwGetDynamicVertexBuffer();
uint32_t xwGetDynamicVertexBufferSize();

// Locks the next bytes of the ring and returns the lock flags used (D3DLOCK_NOOVERWRITE or
// D3DLOCK_DISCARD); *out is null when there is no ring, the request exceeds it or the lock fails.
DWORD xwLockDynamicVertices(void** out, uint32_t bytes);
void xwUnlockDynamicVertices();
// Offset of the last lock: the stream offset to bind.
uint32_t xwGetDynamicVertexOffset();
