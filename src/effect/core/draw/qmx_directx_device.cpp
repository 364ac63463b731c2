/*
 * Builds the global drawing device and sends vertex batches to Direct3D. A batch takes its memory
 * from the per-frame arena or from the work heap; the caller fills it, then DrawBatch or
 * DrawBatchRange turns its kind into a Direct3D type and count and passes the vertices to the draw
 * callback. The failed flag is shared by these paths: once the constructor sets it, allocation and
 * drawing do nothing. ResetFrameCounters closes a frame, and arena batches must not be used after
 * it.
 */
#include "effect/core/draw/qmx_directx_device.h"

#include <new>

#include "effect/core/draw/qmx_vertex_format.h"
#include "effect/core/qmx_heap.h"
#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3dx_matrix_stack.h"
#include "xw/device/xw_state_cache.h"

namespace {

QmxDirectXDevice* g_QmxDevice = nullptr;

constexpr uint32_t kDeviceAspectBits = 0x3FAAA993;  // 1.3333, not 4/3

// Copies the bits instead of casting the pointer, which would break the aliasing rules.
float DeviceFloatOfBits(uint32_t bits) {
    float f;
    static_assert(sizeof f == sizeof bits);
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}

// Direct3D takes float render states as a DWORD holding the float's bits, so a plain conversion
// would send the wrong value: 5.0f must arrive as 0x40A00000, not as 5.
DWORD DeviceBitsOfFloat(float f) {
    DWORD bits;
    __builtin_memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

// Looks at the low byte of the kind only, so 0x101 is a triangle strip like 1. The 0 for an
// unknown kind is no valid Direct3D type; DrawBatchVertices tests for it and skips the draw.
D3DPRIMITIVETYPE QmxPrimitiveTypeOfKind(uint32_t kind) {
    switch (kind & 0xFF) {
        case QMX_KIND_TRIANGLE_LIST:
        case QMX_KIND_QUAD_TRIANGLES: return D3DPT_TRIANGLELIST;
        case QMX_KIND_TRIANGLE_STRIP: return D3DPT_TRIANGLESTRIP;
        case QMX_KIND_TRIANGLE_FAN: return D3DPT_TRIANGLEFAN;
        case QMX_KIND_LINE_STRIP: return D3DPT_LINESTRIP;
        case QMX_KIND_LINE_LIST: return D3DPT_LINELIST;
        case QMX_KIND_POINT_LIST: return D3DPT_POINTLIST;
        default: return static_cast<D3DPRIMITIVETYPE>(0);
    }
}

// Incomplete primitives are dropped by the division: 7 vertices make 2 triangles as a list, but 5
// as a strip or fan. The count is unsigned, so without the lower bounds a strip of 1 vertex would
// wrap round to 0xFFFFFFFF primitives.
uint32_t QmxPrimitiveCountOfKind(uint32_t kind, uint32_t n) {
    switch (kind & 0xFF) {
        case QMX_KIND_TRIANGLE_LIST: return n / 3;
        case QMX_KIND_TRIANGLE_STRIP:
        case QMX_KIND_TRIANGLE_FAN: return n >= 2 ? n - 2 : 0;
        case QMX_KIND_LINE_STRIP: return n >= 1 ? n - 1 : 0;
        case QMX_KIND_LINE_LIST: return n / 2;
        case QMX_KIND_QUAD_TRIANGLES: return n / 4;
        case QMX_KIND_POINT_LIST: return n;
        default: return 0;
    }
}

HRESULT QmxDrawCallbackDx::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t count, const void* vertices,
                                         uint32_t stride) {
    // DrawPrimitiveUP reads the vertices from plain memory during the call, so the batch memory
    // may be reused as soon as it returns. It also leaves vertex stream 0 unset, so code drawing
    // from a vertex buffer afterwards must bind its stream again.
    return m_Device != nullptr ? m_Device->DrawPrimitiveUP(type, count, vertices, stride) : D3DERR_INVALIDCALL;
}

// Each failure sets the failed flag and returns at once, leaving the later members at their
// initializers. The arena is not part of that: without it the device still works, but
// AllocFrameBatch returns 0.
QmxDirectXDevice::QmxDirectXDevice(IDirect3DDevice9* device, uint32_t width, uint32_t height)
    : m_Device(device), m_Aspect(DeviceFloatOfBits(kDeviceAspectBits)), m_CurrentProjection(&m_PerspectiveMatrix) {
    m_Arena = static_cast<uint8_t*>(QmxWorkAlloc(QMX_ARENA_SIZE, 32, __FILE__, __LINE__));
    m_DrawCallback = new QmxDrawCallbackDx(device);
    m_CurrentCallback = m_DrawCallback;
    if (m_DrawCallback == nullptr) {
        VoPrintError("QmxDirectXDevice: no memory for the draw callback");
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    D3DXMatrixIdentity(&m_WorldMatrix);
    if (D3DXCreateMatrixStack(0, &m_ViewStack) != D3D_OK) {
        VoPrintError("QmxDirectXDevice: the view stack cannot be made");
        // The destructor releases any view stack that is not null, so the pointer must be null
        // after a failure.
        m_ViewStack = nullptr;
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    SetLookAt(&m_Eye, &m_Target, &m_Up, 0);
    SetPerspective(10920.0f, DeviceFloatOfBits(kDeviceAspectBits), 1.0f, 10000.0f);
    // Bottom is the height and top is 0, so y runs downwards and (0, 0) is the top left corner in
    // pixels. With the near plane at 0 and the far plane at -10000, z = -5000 gets depth 0.5.
    D3DXMatrixOrthoOffCenterLH(&m_ScreenMatrix, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f,
                               0.0f, -10000.0f);
    m_Viewport = {0, 0, width, height, 0.0f, 1.0f};
    m_SavedViewport = m_Viewport;
    SetViewport(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    D3DXMatrixIdentity(&m_IdentityMatrix);
    // Fills the records only; no light is sent to Direct3D here and m_LightEnabled stays 0 for all
    // eight.
    for (D3DLIGHT9& light : m_Lights) {
        light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
    }
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtRH(&m_LightViewMatrix, &m_LightEye, &m_LightTarget, &up);
    m_DefaultMaterial.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultMaterial.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    m_DefaultMaterial.Specular = {0.3f, 0.3f, 0.3f, 1.0f};
    m_DefaultMaterial.Emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    m_DefaultMaterial.Power = 0.0f;
    if (m_Device != nullptr) m_Device->SetMaterial(&m_DefaultMaterial);

    m_BlendMode = QMX_BLEND_NO_PRESET;
    // Mode 3 has no case of its own in BlendPresetOf and gets the default, ordinary alpha
    // blending.
    SetBlendMode(3);
    m_DepthFunction = QMX_NOT_SET;
    m_StateBits = 0;
    // The lock bits must be clear before the three setters below, since a locked setter returns
    // without touching the device or its state bit. Afterwards m_StateBits is 2 + 4 + 8 = 14.
    m_LockBits = 0;
    SetDepthWrite(1);
    SetDepthTest(1);
    SetAlphaTest(1);
    m_StateBits &= ~(QMX_STATE_LIGHTING | 0x10000u);

    // With GREATEREQUAL below, a reference of 1 rejects only pixels whose alpha is 0.
    SetRenderState(D3DRS_ALPHAREF, 1);
    SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    SetRenderState(D3DRS_COLORVERTEX, 1);
    SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
    SetRenderState(D3DRS_POINTSCALEENABLE, 1);
    SetRenderState(D3DRS_POINTSIZE, DeviceBitsOfFloat(5.0f));
    SetRenderState(D3DRS_POINTSIZE_MIN, DeviceBitsOfFloat(0.0f));
    // With A = B = 0 and C = 1, a scaled point shrinks in proportion to its distance: size 5 at
    // distance 100 in a viewport 720 high covers 720 x 5 / 100 = 36 pixels.
    SetRenderState(D3DRS_POINTSCALE_A, DeviceBitsOfFloat(0.0f));
    SetRenderState(D3DRS_POINTSCALE_B, DeviceBitsOfFloat(0.0f));
    SetRenderState(D3DRS_POINTSCALE_C, DeviceBitsOfFloat(1.0f));
    SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 0);
}

// Works after a failed construction too, because the pointers start as null. m_CurrentCallback is
// not deleted, as it points to the same object as m_DrawCallback, and m_Device is not released
// here. The saved surfaces are still set if a saved render target was never restored.
QmxDirectXDevice::~QmxDirectXDevice() {
    if (m_Arena != nullptr) QmxWorkFree(m_Arena, __FILE__, __LINE__);
    if (m_ViewStack != nullptr) m_ViewStack->Release();
    delete m_DrawCallback;
    if (m_SavedRenderTarget != nullptr) m_SavedRenderTarget->Release();
    if (m_SavedDepthSurface != nullptr) m_SavedDepthSurface->Release();
}

void QmxDirectXDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    xwSetRenderState(state, value);
}

// Makes first and end span the whole batch. The data pointer stays null until an allocator has
// accepted the size, so a refused batch has a filled record but no memory. The size here is a
// 32-bit product; both allocators check it again in 64 bits.
void QmxDirectXDevice::FillBatchRecord(QmxVertexBatch* batch, uint32_t format, uint32_t capacity) const {
    const QmxVertexFormatInfo& info = QmxGetVertexFormatInfo(format);
    batch->data = nullptr;
    batch->capacity = capacity;
    batch->first = 0;
    batch->end = capacity;
    batch->wordsPerVertex = info.stride / 4;
    batch->stride = info.stride;
    batch->size = capacity * info.stride;
    batch->formatCode = info.fvf;
    batch->reserved = 0;
    batch->format = format;
}

// Hands out the next piece of the arena by moving m_ArenaOffset forward. Single batches are not
// given back; ResetFrameCounters rewinds the whole arena.
int32_t QmxDirectXDevice::AllocFrameBatch(QmxVertexBatch* batch, uint32_t format, int32_t, int32_t capacity,
                                          int32_t) {
    if (IsFailed() || batch == nullptr || m_Arena == nullptr || capacity < 0) return 0;
    FillBatchRecord(batch, format, static_cast<uint32_t>(capacity));
    const uint32_t stride = batch->stride;
    // Rounds the offset up to a multiple of the stride, which need not be a power of two: offset
    // 100 with stride 24 has remainder 4, so 20 is added and the batch starts at 120.
    if (m_ArenaOffset % stride != 0) m_ArenaOffset += stride - m_ArenaOffset % stride;
    const uint64_t bytes = uint64_t(uint32_t(capacity)) * stride;
    // At offset 2097120 with stride 24, one vertex ends at 2097144 and fits, while two end at
    // 2097168, beyond the 2097152 bytes of the arena.
    if (uint64_t(m_ArenaOffset) + bytes > QMX_ARENA_SIZE) return 0;
    batch->data = m_Arena + m_ArenaOffset;
    m_ArenaOffset += static_cast<uint32_t>(bytes);
    return 1;
}

// Takes the memory from the work heap, so the batch outlives the frame and must be returned with
// FreeBatch.
int32_t QmxDirectXDevice::AllocBatch(QmxVertexBatch* batch, uint32_t format, int32_t, int32_t capacity, int32_t) {
    if (IsFailed() || batch == nullptr || capacity < 0) return 0;
    FillBatchRecord(batch, format, static_cast<uint32_t>(capacity));
    const uint64_t bytes = uint64_t(uint32_t(capacity)) * batch->stride;
    // The allocation size is cast to 32 bits: 200000000 vertices of 24 bytes are 4800000000 bytes,
    // which the cast would cut to 505032704.
    if (bytes > 0xFFFFFFFFu) return 0;
    batch->data = QmxWorkAlloc(static_cast<uint32_t>(bytes), 32, __FILE__, __LINE__);
    return batch->data != nullptr ? 1 : 0;
}

// Only for batches from AllocBatch; a frame batch points into the arena, which is one single
// allocation. Clearing data makes a second call do nothing.
int32_t QmxDirectXDevice::FreeBatch(QmxVertexBatch* batch) {
    if (batch != nullptr && batch->data != nullptr) {
        QmxWorkFree(batch->data, __FILE__, __LINE__);
        batch->data = nullptr;
    }
    return 1;
}

// Callers must have checked that first < end and that a callback is set. For vertices 10 to 40 of
// a 100-vertex triangle list with stride 24, it draws 10 triangles starting at byte 240; the byte
// counter still grows by the full 2400.
void QmxDirectXDevice::DrawBatchVertices(QmxVertexBatch* batch, uint32_t kind) {
    const uint32_t n = batch->end - batch->first;
    const uint32_t count = QmxPrimitiveCountOfKind(kind, n);
    const D3DPRIMITIVETYPE type = QmxPrimitiveTypeOfKind(kind);
    DWORD previous = 0;
    // The batch brings its own FVF, so the current one is saved and put back; otherwise the format
    // chosen with SetVertexFormat would be lost after each draw.
    if (m_Device != nullptr) m_Device->GetFVF(&previous);
    if (m_Device != nullptr) m_Device->SetFVF(batch->formatCode);
    // Kinds without a Direct3D type are counted but not drawn.
    if (type != 0 && count != 0)
        m_CurrentCallback->DrawPrimitive(type, count,
                                         static_cast<const uint8_t*>(batch->data) + size_t(batch->first) * batch->stride,
                                         batch->stride);
    if (m_Device != nullptr) m_Device->SetFVF(previous);
    m_FrameCounters[0] += 1;
    m_FrameCounters[1] += count;
    m_FrameCounters[2] += n;
    m_FrameCounters[3] += batch->size;
}

void QmxDirectXDevice::DrawBatch(QmxVertexBatch* batch, uint32_t kind) {
    if (IsFailed() || batch == nullptr || batch->first >= batch->end || m_CurrentCallback == nullptr) return;
    DrawBatchVertices(batch, kind);
}

// Returns 1 once the batch was handed on; the result of the Direct3D call itself is not reported.
int32_t QmxDirectXDevice::DrawBatchRange(QmxVertexBatch* batch, uint32_t kind) {
    if (IsFailed() || batch == nullptr || batch->first >= batch->end || m_CurrentCallback == nullptr) return 0;
    DrawBatchVertices(batch, kind);
    return 1;
}

// Also rewinds the arena, so call it only after the frame's draws: the next AllocFrameBatch writes
// over the earlier batches.
void QmxDirectXDevice::ResetFrameCounters() {
    for (int i = 0; i < 5; ++i) {
        m_LastFrameCounters[i] = m_FrameCounters[i];
        m_FrameCounters[i] = 0;
    }
    m_ArenaOffset = 0;
}

// A device that failed to construct still occupies the global slot, so further calls return 0
// until QmxDestroyDirectXDevice has run.
int32_t QmxCreateDirectXDevice(IDirect3DDevice9* device, uint32_t width, uint32_t height) {
    if (g_QmxDevice != nullptr) return 0;
    QmxDirectXDevice* created = new QmxDirectXDevice(device, width, height);
    if (created == nullptr) {
        VoPrintError("QmxCreateDirectXDevice: no memory");
        return 0;
    }
    g_QmxDevice = created;
    return created->IsFailed() ? 0 : 1;
}

int32_t QmxDestroyDirectXDevice() {
    if (g_QmxDevice == nullptr) return 0;
    delete g_QmxDevice;
    g_QmxDevice = nullptr;
    return 1;
}

// Replaces the pointer without deleting the previous device. QmxDestroyDirectXDevice deletes
// whatever is set here, so that must be an object made with new.
void QmxSetDirectXDevice(QmxDirectXDevice* device) {
    g_QmxDevice = device;
}

QmxDirectXDevice* QmxGetDirectXDevice() {
    return g_QmxDevice;
}
