// The effect runtime's drawing device: a thin layer over the graphics library's Direct3D 9
// device. It owns the per-frame vertex arena the dynamic primitives take their vertices from,
// shadows the render, stage and sampler states the runtime sets (the device calls go through the
// library's cached setters), holds the view, projection, viewport and world transforms, eight
// fixed-function lights and two materials, keeps one level of saved render target, viewport and
// effect, and counts the frame's draws. One global device; main thread only.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/d3dx_math.h"

class IDirect3DDevice9;
class IDirect3DBaseTexture9;
class IDirect3DTexture9;
class IDirect3DSurface9;
class ID3DXMatrixStack;
class ID3DXEffect;
class QmxCameraRecord;
class QmxMaterial;
struct QmxLight;

inline constexpr uint32_t QMX_ARENA_SIZE = 0x200000;
inline constexpr uint32_t QMX_VERTEX_FORMAT_COUNT = 5;
inline constexpr uint32_t QMX_NOT_SET = 0x7FFFFFFF;
inline constexpr uint32_t QMX_BLEND_NO_PRESET = 8;

// State and lock bits.
inline constexpr uint32_t QMX_STATE_DEPTH_TEST = 2;
inline constexpr uint32_t QMX_STATE_DEPTH_WRITE = 4;
inline constexpr uint32_t QMX_STATE_ALPHA_TEST = 8;
inline constexpr uint32_t QMX_STATE_SEPARATE_ALPHA = 0x10;
inline constexpr uint32_t QMX_STATE_LIGHTING = 0x8000;

// Primitive kinds.
inline constexpr uint32_t QMX_KIND_TRIANGLE_LIST = 0;
inline constexpr uint32_t QMX_KIND_TRIANGLE_STRIP = 1;
inline constexpr uint32_t QMX_KIND_TRIANGLE_FAN = 2;
inline constexpr uint32_t QMX_KIND_LINE_STRIP = 3;
inline constexpr uint32_t QMX_KIND_LINE_LIST = 4;
inline constexpr uint32_t QMX_KIND_QUAD_TRIANGLES = 5;  // the first n / 4 triangles of a list
inline constexpr uint32_t QMX_KIND_POINT_LIST = 6;

struct QmxVertexBatch {
    void* data;
    uint32_t size;       // capacity x stride
    uint32_t capacity;
    uint32_t first;
    uint32_t end;
    uint32_t wordsPerVertex;
    uint32_t stride;
    uint32_t formatCode;  // FVF
    uint32_t reserved;
    uint32_t format;      // vertex format index
};

// The Direct3D primitive type of a kind (0 for kinds without one) and its count for n vertices.
D3DPRIMITIVETYPE QmxPrimitiveTypeOfKind(uint32_t kind);
uint32_t QmxPrimitiveCountOfKind(uint32_t kind, uint32_t vertexCount);

class QmxDrawCallbackDx : public QmxBase {
public:
    explicit QmxDrawCallbackDx(IDirect3DDevice9* device) : m_Device(device) {}
    ~QmxDrawCallbackDx() override = default;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t count, const void* vertices, uint32_t stride);

private:
    IDirect3DDevice9* m_Device;
};

class QmxDirectXDevice : public QmxBase {
public:
    // A failure (draw callback or view stack) leaves the object failed; see QmxCreateDirectXDevice.
    QmxDirectXDevice(IDirect3DDevice9* device, uint32_t width, uint32_t height);
    ~QmxDirectXDevice() override;
    QmxDirectXDevice(const QmxDirectXDevice&) = delete;
    QmxDirectXDevice& operator=(const QmxDirectXDevice&) = delete;

    IDirect3DDevice9* GetDevice() const { return m_Device; }

    // Vertex batches. The arena refuses what does not fit (offset + capacity x stride computed in
    // 64 bits) and a negative capacity.
    int32_t AllocFrameBatch(QmxVertexBatch* batch, uint32_t format, int32_t unused, int32_t capacity, int32_t unused2);
    int32_t AllocBatch(QmxVertexBatch* batch, uint32_t format, int32_t unused, int32_t capacity, int32_t unused2);
    int32_t FreeBatch(QmxVertexBatch* batch);
    void DrawBatch(QmxVertexBatch* batch, uint32_t kind);
    int32_t DrawBatchRange(QmxVertexBatch* batch, uint32_t kind);
    void ResetFrameCounters();
    uint32_t GetArenaOffset() const { return m_ArenaOffset; }
    const uint8_t* GetArena() const { return m_Arena; }

    // Render and sampler states.
    void SetBlendMode(uint32_t mode);
    void SetBlendFunc(uint32_t enable, uint32_t operation, uint32_t source, uint32_t destination);
    void SetDepthTest(uint32_t on);
    void SetDepthWrite(uint32_t on);
    void SetAlphaTest(uint32_t on);
    void SetDepthFunc(uint32_t index);
    void SetSeparateAlphaBlend(uint32_t on, uint32_t source, uint32_t destination, uint32_t operation);
    void SetPointSize(float size);
    void ResetDepthAndAlpha();
    void ResetFixedFunction();
    void ResetShaders();
    void SetStateBits(uint32_t bits) { m_StateBits |= bits; }
    void ClearStateBits(uint32_t bits) { m_StateBits &= ~bits; }
    uint32_t TestLockBits(uint32_t bits) const { return m_LockBits & bits; }
    void SetLockBits(uint32_t bits) { m_LockBits = bits; }
    uint32_t GetStateBits() const { return m_StateBits; }
    void SetStageTexture(uint32_t stage, IDirect3DBaseTexture9* texture);
    void SetStageColorMode(uint32_t stage, uint32_t mode);
    void SetStageMagFilter(uint32_t stage, uint32_t value);
    void SetStageMinFilter(uint32_t stage, uint32_t value);
    void SetStageAddressU(uint32_t stage, uint32_t value);
    void SetStageAddressV(uint32_t stage, uint32_t value);
    void SetStageMagFilterD3D(uint32_t stage, uint32_t value);
    void SetStageMinFilterD3D(uint32_t stage, uint32_t value);
    void SetStageAddressUD3D(uint32_t stage, uint32_t value);
    void SetStageAddressVD3D(uint32_t stage, uint32_t value);
    void SetStageUvOffset(uint32_t stage, float u, float v);

    // Resources: whether the Direct3D call succeeded.
    int32_t CreateDepthSurface(IDirect3DSurface9** out, uint32_t width, uint32_t height);
    int32_t CreateFloatRenderTexture(IDirect3DTexture9** out, uint32_t width, uint32_t height);
    int32_t CreateRenderTexture(IDirect3DTexture9** out, uint32_t width, uint32_t height);
    int32_t CreateDynamicTexture(IDirect3DTexture9** out, uint32_t width, uint32_t height);
    int32_t CreateTextureFromMemory(IDirect3DTexture9** out, const void* data, uint32_t size);
    int32_t FillTexture(IDirect3DTexture9* texture, D3DCOLOR colour, uint32_t width, uint32_t height);
    int32_t ReleaseResource(IDirect3DTexture9* object);
    int32_t ReleaseResource(IDirect3DSurface9* object);

    // Render targets and effects: one saved level each.
    int32_t SaveRenderTarget();
    int32_t SetRenderTarget(IDirect3DTexture9* texture, IDirect3DSurface9* depth, D3DCOLOR clearColour);
    int32_t RestoreRenderTarget();
    int32_t SuspendEffect();
    int32_t ResumeEffect();
    void SetVertexFormat(uint32_t code);
    void ApplyDefaultMaterial();

    // Transforms and viewport.
    void SetLookAt(const D3DXVECTOR3* eye, const D3DXVECTOR3* target, const D3DXVECTOR3* up, int32_t unused);
    void SetViewMatrix(const D3DXMATRIX* matrix);
    void PushIdentityView();
    void PopView();
    void SetPerspective(float fieldOfView, float aspect, float nearZ, float farZ);
    void SetAspect(float aspect);
    void SetOrtho(float width, float height, float nearZ, float farZ);
    void UsePerspective();
    void UseScreenProjection();
    void SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetViewportRecord(const D3DVIEWPORT9* viewport);
    int32_t SaveViewport();
    int32_t RestoreViewport();
    void SetWorldMatrix(const D3DXMATRIX* matrix);

    // Lighting and materials.
    void SetLight(const QmxLight* light);
    void SetAmbient(float r, float g, float b, float a);
    void SetLighting(uint32_t on);
    const D3DXMATRIX* GetLightViewMatrix() const { return &m_LightViewMatrix; }
    void ApplyMaterial(const QmxMaterial* material);

    // Read-back for the primitives and tests.
    const D3DXMATRIX* GetWorldMatrix() const { return &m_WorldMatrix; }
    const D3DXMATRIX* GetViewMatrix() const { return &m_ViewMatrix; }
    // The top of the view stack (the view matrix, or the identity inside PushIdentityView).
    const D3DXMATRIX* GetViewTop() const;
    const D3DXMATRIX* GetCurrentProjection() const { return m_CurrentProjection; }
    const D3DXMATRIX* GetPerspectiveMatrix() const { return &m_PerspectiveMatrix; }
    const D3DXMATRIX* GetScreenMatrix() const { return &m_ScreenMatrix; }
    const D3DVIEWPORT9& GetViewport() const { return m_Viewport; }
    const D3DLIGHT9& GetLightRecord(uint32_t index) const { return m_Lights[index]; }
    uint32_t GetLightEnabled(uint32_t index) const { return m_LightEnabled[index]; }
    const D3DMATERIAL9& GetCurrentMaterial() const { return m_CurrentMaterial; }
    uint32_t GetBlendMode() const { return m_BlendMode; }
    uint32_t GetDepthFunction() const { return m_DepthFunction; }
    IDirect3DBaseTexture9* GetStageTexture(uint32_t stage) const { return m_StageTexture[stage]; }
    uint32_t GetStageColorMode(uint32_t stage) const { return m_StageColorMode[stage]; }
    // draw calls, primitives, vertices, vertex bytes, texture binds.
    const uint32_t* GetFrameCounters() const { return m_FrameCounters; }
    const uint32_t* GetLastFrameCounters() const { return m_LastFrameCounters; }
    int32_t IsEffectSuspended() const { return m_EffectSuspended != 0; }

private:
    void SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    void SetSamplerState(uint32_t stage, D3DSAMPLERSTATETYPE type, uint32_t value, uint32_t* shadow);
    void SetProjection(D3DXMATRIX* matrix);
    void DrawBatchVertices(QmxVertexBatch* batch, uint32_t kind);
    void FillBatchRecord(QmxVertexBatch* batch, uint32_t format, uint32_t capacity) const;

    IDirect3DDevice9* m_Device;
    uint8_t* m_Arena = nullptr;
    uint32_t m_ArenaOffset = 0;
    QmxDrawCallbackDx* m_DrawCallback = nullptr;
    QmxDrawCallbackDx* m_CurrentCallback = nullptr;
    D3DXMATRIX m_WorldMatrix;
    ID3DXMatrixStack* m_ViewStack = nullptr;
    D3DXVECTOR3 m_Eye{0.0f, 0.0f, -200.0f};
    D3DXVECTOR3 m_Target{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_Up{0.0f, 1.0f, 0.0f};
    D3DXMATRIX m_ViewMatrix;
    float m_FieldOfView = 10920.0f;
    float m_Aspect;
    float m_Near = 1.0f;
    float m_Far = 10000.0f;
    D3DXMATRIX* m_CurrentProjection;
    D3DXMATRIX m_PerspectiveMatrix;
    D3DXMATRIX m_ScreenMatrix;
    D3DVIEWPORT9 m_Viewport{};
    D3DVIEWPORT9 m_SavedViewport{};
    uint32_t m_ViewportSaved = 0;
    D3DXMATRIX m_IdentityMatrix;
    uint32_t m_LightEnabled[8] = {};
    D3DLIGHT9 m_Lights[8] = {};
    D3DXMATRIX m_LightViewMatrix;
    D3DXVECTOR3 m_LightEye{50.0f, 50.0f, 0.0f};
    D3DXVECTOR3 m_LightTarget{0.0f, 0.0f, 0.0f};
    D3DMATERIAL9 m_DefaultMaterial{};
    D3DMATERIAL9 m_CurrentMaterial{};
    uint32_t m_DepthFunction = QMX_NOT_SET;
    uint32_t m_BlendMode = QMX_BLEND_NO_PRESET;
    uint32_t m_BlendEnabled = 1;
    uint32_t m_BlendOperation = D3DBLENDOP_ADD;
    uint32_t m_SourceBlend = D3DBLEND_SRCALPHA;
    uint32_t m_DestinationBlend = D3DBLEND_INVSRCALPHA;
    IDirect3DBaseTexture9* m_StageTexture[3] = {};
    uint32_t m_StageColorMode[3] = {8, 8, 8};
    uint32_t m_StageMinFilter[3] = {QMX_NOT_SET, QMX_NOT_SET, QMX_NOT_SET};
    uint32_t m_StageMagFilter[3] = {QMX_NOT_SET, QMX_NOT_SET, QMX_NOT_SET};
    uint32_t m_StageAddressU[3] = {QMX_NOT_SET, QMX_NOT_SET, QMX_NOT_SET};
    uint32_t m_StageAddressV[3] = {QMX_NOT_SET, QMX_NOT_SET, QMX_NOT_SET};
    uint32_t m_RenderTargetSaved = 0;
    IDirect3DSurface9* m_SavedRenderTarget = nullptr;
    IDirect3DSurface9* m_SavedDepthSurface = nullptr;
    ID3DXEffect* m_CurrentEffect = nullptr;
    ID3DXEffect* m_SuspendedEffect = nullptr;
    uint32_t m_EffectSuspended = 0;
    uint32_t m_CurrentFormat = 0;
    uint32_t m_StateBits = 0;
    uint32_t m_LockBits = 0;
    uint32_t m_FrameCounters[5] = {};
    uint32_t m_LastFrameCounters[5] = {};
};

// 0 when a device exists or allocation fails; 0 also when construction failed, which keeps the
// failed device as the global one.
int32_t QmxCreateDirectXDevice(IDirect3DDevice9* device, uint32_t width, uint32_t height);
// 1, or 0 without a device.
int32_t QmxDestroyDirectXDevice();
void QmxSetDirectXDevice(QmxDirectXDevice* device);
QmxDirectXDevice* QmxGetDirectXDevice();
void QmxApplyCamera(QmxCameraRecord* camera);

// The names the game start-up, frame and shutdown call these by.
inline int32_t QmxDirectXDevice_Create(IDirect3DDevice9* device, uint32_t width, uint32_t height) {
    return QmxCreateDirectXDevice(device, width, height);
}
inline int32_t QmxDirectXDevice_Destroy() { return QmxDestroyDirectXDevice(); }
// Nothing without a device.
inline void QmxDirectXDevice_ResetFrameCounters() {
    if (QmxDirectXDevice* device = QmxGetDirectXDevice()) device->ResetFrameCounters();
}
