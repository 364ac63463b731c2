/*
 * Cuts vertex arrays into pieces no larger than the dynamic vertex buffer and draws each one. The
 * splitters derive the capacity in vertices from the buffer size and the stride, then call
 * DrawPiece, which has the caller's writer fill the locked range. Lists are cut between whole
 * primitives, while strips repeat vertices at each cut so that no primitive is lost.
 */
#include "xw/prim/xw_prim_split.h"

#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"

namespace xwprim {

void DrawPiece(D3DPRIMITIVETYPE type, int32_t first, int32_t count, UINT stride, const VertexWriter& write) {
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr || count <= 0) return;
    void* out = nullptr;
    xwLockDynamicVertices(&out, static_cast<uint32_t>(count) * stride);
    // Without memory the piece is skipped, and the writer is not called.
    if (out == nullptr) return;
    write(out, first, count);
    // The range must be unlocked before it is drawn from.
    xwUnlockDynamicVertices();
    device->SetStreamSource(0, xwGetDynamicVertexBuffer(), xwGetDynamicVertexOffset(), stride);
    UINT primitives = 0;
    switch (type) {
        case D3DPT_TRIANGLELIST:
            primitives = count / 3;
            break;
        case D3DPT_TRIANGLESTRIP:
            primitives = count - 2;
            break;
        case D3DPT_LINELIST:
            primitives = count / 2;
            break;
        case D3DPT_LINESTRIP:
            primitives = count - 1;
            break;
        case D3DPT_POINTLIST:
            primitives = count;
            break;
        default:
            break;
    }
    // Too few vertices for one primitive, such as two in a triangle strip, give zero here and no
    // draw call.
    if (primitives > 0) device->DrawPrimitive(type, 0, primitives);
    device->SetStreamSource(0, nullptr, 0, 0);
}

void DrawTriangles(bool strip, int32_t count, UINT stride, const VertexWriter& write) {
    const int32_t c = static_cast<int32_t>(xwGetDynamicVertexBufferSize() / stride);
    if (!strip) {
        // Whole triangles per piece: room for 1000 vertices gives 999, so 2500 vertices go out as
        // 999, 999 and 501.
        const int32_t f = 3 * (c / 3);
        const int32_t g = 3 * (count / 3);  // a trailing partial triangle is dropped
        if (f == 0 || g == 0) return;
        int32_t at = 0;
        while (g - at > f) {
            DrawPiece(D3DPT_TRIANGLELIST, at, f, stride, write);
            at += f;
        }
        DrawPiece(D3DPT_TRIANGLELIST, at, g - at, stride, write);
        return;
    }
    if (c < 3 || count < 3) return;
    if (count <= c) {
        DrawPiece(D3DPT_TRIANGLESTRIP, 0, count, stride, write);
        return;
    }
    // Each later piece starts two vertices back, and every start must be even because a strip's
    // winding alternates. With room for 101 vertices, v is 100 and e is 98; 250 vertices go out as
    // 0-97, 96-195 and 194-249, giving 96 + 98 + 54 = 248 triangles.
    const int32_t v = c & ~1;
    if (v < 3) return;
    const int32_t e = v - 2;
    DrawPiece(D3DPT_TRIANGLESTRIP, 0, e, stride, write);
    int32_t at = e;
    while (count - at > e) {
        DrawPiece(D3DPT_TRIANGLESTRIP, at - 2, e + 2, stride, write);
        at += e;
    }
    if (count > at) DrawPiece(D3DPT_TRIANGLESTRIP, at - 2, count - at + 2, stride, write);
}

void DrawLines(bool strip, int32_t count, UINT stride, const VertexWriter& write) {
    int32_t n = static_cast<int32_t>(xwGetDynamicVertexBufferSize() / stride);
    if (n < 2) return;
    if (!strip) {
        // Even counts keep both ends of a line in one piece and drop an odd last vertex.
        n &= ~1;
        count &= ~1;
        int32_t at = 0;
        while (count - at > n) {
            DrawPiece(D3DPT_LINELIST, at, n, stride, write);
            at += n;
        }
        if (count - at >= 2) DrawPiece(D3DPT_LINELIST, at, count - at, stride, write);
        return;
    }
    if (count < 2) return;
    if (count <= n) {
        DrawPiece(D3DPT_LINESTRIP, 0, count, stride, write);
        return;
    }
    // Later pieces repeat the previous vertex to draw the joining segment. With room for 100, 250
    // vertices go out as 0-98, 98-197 and 197-249.
    DrawPiece(D3DPT_LINESTRIP, 0, n - 1, stride, write);
    int32_t at = n - 1;
    while (count - at > n - 1) {
        DrawPiece(D3DPT_LINESTRIP, at - 1, n, stride, write);
        at += n - 1;
    }
    if (count > at) DrawPiece(D3DPT_LINESTRIP, at - 1, count - at + 1, stride, write);
}

void DrawPoints(int32_t count, UINT stride, const VertexWriter& write) {
    const int32_t n = static_cast<int32_t>(xwGetDynamicVertexBufferSize() / stride);
    if (n < 1) return;
    for (int32_t at = 0; at < count; at += n) DrawPiece(D3DPT_POINTLIST, at, count - at < n ? count - at : n, stride, write);
}

}  // namespace xwprim
