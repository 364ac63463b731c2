// Clears, draws and surface copies: the device validates and clips, the back end executes.
#include <algorithm>

#include "platform/d3d9/d3d9_device.h"

using d3d9::Call;

namespace {

// The result isn't normalised: rectangles that don't overlap give an inverted one, so callers test
// it with IsEmpty. For example, {0,0,100,100} and {120,0,200,50} give {120,0,100,50}, whose right
// lies left of its left.
RECT Intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Right and bottom are exclusive, so equal edges already mean no pixels; the <= also catches the
// inverted results of Intersect.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT SurfaceRect(const IDirect3DSurface9* surface) {
    return {0, 0, static_cast<LONG>(surface->Desc().Width), static_cast<LONG>(surface->Desc().Height)};
}

// Lists use separate vertices per primitive, while strips and fans share them: 4 triangles take 12
// vertices as a list but 6 as a strip. An unknown type yields 0, which SubmitDraw rejects.
UINT VerticesFor(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
        case D3DPT_POINTLIST: return primitives;
        case D3DPT_LINELIST: return primitives * 2;
        case D3DPT_LINESTRIP: return primitives + 1;
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
    }
}

}  // namespace

HRESULT IDirect3DDevice9::Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    Note(Call::Clear, count, flags, color);
    // The whole call fails here, including any colour clear asked for in the same flags.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_State.depthStencil) {
        return D3DERR_INVALIDCALL;
    }
    if (count > 0 && !rects) {
        return D3DERR_INVALIDCALL;
    }
    const D3DVIEWPORT9& vp = m_State.viewport;
    // Turns origin and size into edges: X = 10 with Width = 100 gives left 10 and right 110.
    RECT area{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
              static_cast<LONG>(vp.Y + vp.Height)};
    if (m_State.renderStates[D3DRS_SCISSORTESTENABLE]) {
        area = Intersect(area, m_State.scissor);
    }
    // Comes after the argument checks, so a held frame reports the same errors as a drawn one.
    if (DrawsHeldPicture()) {
        return D3D_OK;
    }
    // A count of zero clears the whole clipped viewport, even if rects is non-null.
    if (count == 0) {
        if (!IsEmpty(area)) {
            m_Backend->Clear(m_State, area, flags, color, z, stencil);
        }
        return D3D_OK;
    }
    for (DWORD i = 0; i < count; ++i) {
        // Each rectangle is clipped on its own; one that falls wholly outside is skipped and the
        // call still succeeds.
        const RECT part = Intersect(area, rects[i]);
        if (!IsEmpty(part)) {
            m_Backend->Clear(m_State, part, flags, color, z, stencil);
        }
    }
    return D3D_OK;
}

// Shared last step of the three draw methods: it rejects draws with no vertices or no vertex
// layout, then passes the current state and the call to the back end.
HRESULT IDirect3DDevice9::SubmitDraw(const d3d9::DrawCall& call) {
    if (call.vertexCount == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (!m_State.declaration && m_State.fvf == 0) {
        d3d9::LogOnce("draw-no-input", "draw without a vertex declaration or FVF is ignored");
        return D3DERR_INVALIDCALL;
    }
    // A held draw still returns success, so callers see no difference.
    if (!DrawsHeldPicture()) m_Backend->Draw(m_State, call);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    Note(Call::DrawPrimitive, type, startVertex, primitiveCount);
    d3d9::DrawCall call;
    call.type = type;
    call.vertexCount = VerticesFor(type, primitiveCount);
    call.startVertex = startVertex;
    if (!m_State.streams[0].buffer) {
        return D3DERR_INVALIDCALL;
    }
    return SubmitDraw(call);
}

// The unnamed parameters, the minimum index and vertex count, are ignored.
HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                               UINT primitiveCount) {
    Note(Call::DrawIndexedPrimitive, type, startIndex, primitiveCount);
    if (!m_State.indices || !m_State.streams[0].buffer) {
        return D3DERR_INVALIDCALL;
    }
    d3d9::DrawCall call;
    call.type = type;
    call.vertexCount = VerticesFor(type, primitiveCount);
    call.baseVertex = baseVertex;
    call.startIndex = startIndex;
    call.indexed = true;
    const UINT indexBytes = m_State.indices->Format() == D3DFMT_INDEX32 ? 4 : 2;
    // The range read must end within the buffer: 10 listed triangles from index 6 with 16-bit
    // indices need (6 + 30) * 2 = 72 bytes. The index values themselves are not examined here.
    if (static_cast<uint64_t>(startIndex + call.vertexCount) * indexBytes > m_State.indices->Size()) {
        return D3DERR_INVALIDCALL;
    }
    return SubmitDraw(call);
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                          UINT stride) {
    Note(Call::DrawPrimitiveUP, type, primitiveCount, stride);
    if (!vertices || stride == 0) {
        return D3DERR_INVALIDCALL;
    }
    d3d9::DrawCall call;
    call.type = type;
    call.vertexCount = VerticesFor(type, primitiveCount);
    call.userVertices = vertices;
    call.userStride = stride;
    call.userBytes = call.vertexCount * stride;
    // The result is kept rather than returned at once, so stream 0 is unbound even when SubmitDraw
    // rejects the draw. The early return above leaves the binding alone.
    const HRESULT hr = SubmitDraw(call);
    // As in Direct3D 9, a user-pointer draw leaves stream 0 unbound.
    d3d9::StreamBinding& stream = m_State.streams[0];
    // The cast is needed because a bare nullptr would not let the template deduce its type.
    d3d9::AssignRef(stream.buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    stream.offset = 0;
    stream.stride = 0;
    m_State.dirty |= d3d9::kDirtyVertexInput;
    return hr;
}

HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    // Runs before the null checks, so a missing surface is noted as handle 0.
    Note(Call::StretchRect, source ? source->Handle() : 0, dest ? dest->Handle() : 0, filter);
    if (!source || !dest || source == dest || dest->Desc().Pool != D3DPOOL_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    const RECT s = sourceRect ? *sourceRect : SurfaceRect(source);
    const RECT d = destRect ? *destRect : SurfaceRect(dest);
    const auto inside = [](const RECT& r, const RECT& bounds) {
        return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
    };
    // Rectangles are refused, not clipped: on a 64-wide surface, a right edge of 65 fails the
    // call.
    if (IsEmpty(s) || IsEmpty(d) || !inside(s, SurfaceRect(source)) || !inside(d, SurfaceRect(dest))) {
        return D3DERR_INVALIDCALL;
    }
    return m_Backend->StretchRect(source, s, dest, d, filter);
}

HRESULT IDirect3DDevice9::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    Note(Call::ColorFill, surface ? surface->Handle() : 0, color);
    if (!surface || surface->Desc().Pool != D3DPOOL_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    // Unlike StretchRect, an oversized rectangle is trimmed to the surface, and one entirely
    // outside succeeds without filling anything.
    const RECT r = rect ? Intersect(*rect, SurfaceRect(surface)) : SurfaceRect(surface);
    if (IsEmpty(r)) {
        return D3D_OK;
    }
    return m_Backend->ColorFill(surface, r, color);
}

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
    Note(Call::GetRenderTargetData, renderTarget ? renderTarget->Handle() : 0, dest ? dest->Handle() : 0);
    // The destination must be in system memory and match the render target's size and format
    // exactly.
    if (!renderTarget || !dest || dest->Desc().Pool != D3DPOOL_SYSTEMMEM ||
        !(renderTarget->Desc().Usage & D3DUSAGE_RENDERTARGET) || renderTarget->Desc().Width != dest->Desc().Width ||
        renderTarget->Desc().Height != dest->Desc().Height || renderTarget->Desc().Format != dest->Desc().Format) {
        return D3DERR_INVALIDCALL;
    }
    return m_Backend->ReadSurface(renderTarget, dest);
}
