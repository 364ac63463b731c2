#include "xw/device/xw_dynamic_ring.h"

#include "framework/base/vo_debug.h"

namespace {

IDirect3DVertexBuffer9* g_Ring = nullptr;
uint32_t g_RingSize = 0;
uint32_t g_Cursor = 0;
uint32_t g_LockOffset = 0;

}  // namespace

void xwSetDynamicVertexBuffer(IDirect3DVertexBuffer9* buffer, uint32_t size) {
    g_Ring = buffer;
    g_RingSize = buffer ? size : 0;
    g_Cursor = 0;
    g_LockOffset = 0;
}

void xwResetDynamicVertexBuffer() { xwSetDynamicVertexBuffer(nullptr, 0); }

IDirect3DVertexBuffer9* xwGetDynamicVertexBuffer() { return g_Ring; }

uint32_t xwGetDynamicVertexBufferSize() { return g_RingSize; }

DWORD xwLockDynamicVertices(void** out, uint32_t bytes) {
    const bool wraps = static_cast<uint64_t>(g_Cursor) + bytes > g_RingSize;
    const DWORD flags = wraps ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
    *out = nullptr;
    // Refused requests leave the cursor alone: moving it to 0 without the discard would let the
    // next no-overwrite lock write over vertices drawn this frame.
    if (!g_Ring || bytes == 0) {
        return flags;
    }
    if (bytes > g_RingSize) {
        VoPrintError("xwLockDynamicVertices: %u bytes do not fit the ring of %u bytes\n", bytes, g_RingSize);
        return flags;
    }
    const uint32_t offset = wraps ? 0 : g_Cursor;
    if (FAILED(g_Ring->Lock(offset, bytes, out, flags))) {
        *out = nullptr;
        return flags;
    }
    g_LockOffset = offset;
    g_Cursor = offset + bytes;
    return flags;
}

void xwUnlockDynamicVertices() {
    if (g_Ring && g_Ring->IsLocked()) {
        g_Ring->Unlock();
    }
}

uint32_t xwGetDynamicVertexOffset() { return g_LockOffset; }
