// The Direct3D 9 device stand-in: one state machine with the documented defaults and Get*
// read-back, over a back end that draws with GL or only records.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_state.h"

namespace d3d9 {

// Device entry points, counted per call.
#define VO_D3D9_CALLS(X)                                                                               \
    X(Present) X(Reset) X(BeginScene) X(EndScene) X(Clear) X(SetViewport) X(SetScissorRect)              \
    X(SetRenderState) X(GetRenderState) X(SetSamplerState) X(GetSamplerState) X(SetTextureStageState)    \
    X(GetTextureStageState) X(SetTexture) X(GetTexture) X(SetRenderTarget) X(SetDepthStencilSurface)     \
    X(CreateTexture) X(CreateVertexBuffer) X(CreateIndexBuffer) X(CreateRenderTarget)                    \
    X(CreateDepthStencilSurface) X(CreateOffscreenPlainSurface) X(CreateVertexDeclaration)               \
    X(SetVertexDeclaration) X(SetFVF) X(SetStreamSource) X(SetStreamSourceFreq) X(SetIndices)            \
    X(CreateVertexShader) X(SetVertexShader) X(SetVertexShaderConstantF) X(SetVertexShaderConstantI)     \
    X(SetVertexShaderConstantB) X(CreatePixelShader) X(SetPixelShader) X(SetPixelShaderConstantF)        \
    X(SetPixelShaderConstantI) X(SetPixelShaderConstantB) X(DrawPrimitive) X(DrawIndexedPrimitive)       \
    X(DrawPrimitiveUP) X(StretchRect) X(ColorFill) X(GetRenderTargetData) X(SetTransform)                \
    X(SetMaterial) X(SetLight) X(LightEnable) X(SetClipPlane)

enum class Call : uint32_t {
#define VO_D3D9_ENUM(name) name,
    VO_D3D9_CALLS(VO_D3D9_ENUM)
#undef VO_D3D9_ENUM
        Count
};

const char* CallName(Call call);

}  // namespace d3d9

class IDirect3DDevice9 {
public:
    IDirect3DDevice9(std::unique_ptr<d3d9::Backend> backend, const D3DPRESENT_PARAMETERS& parameters,
                     const D3DCAPS9& caps);
    IDirect3DDevice9(const IDirect3DDevice9&) = delete;
    IDirect3DDevice9& operator=(const IDirect3DDevice9&) = delete;

    ULONG AddRef() { return ++m_RefCount; }
    ULONG Release();

    HRESULT TestCooperativeLevel() const { return D3D_OK; }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) const;
    // The focus window is the presentation's device window: the stand-in's CreateDevice is
    // handed the SDL window, while callers ask for the window handle the device was made for.
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) const;
    void NoteCreation(D3DDEVTYPE type, DWORD behaviorFlags);
    UINT GetAvailableTextureMem() const { return 512u * 1024u * 1024u; }
    HRESULT EvictManagedResources() { return D3D_OK; }
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface);
    HRESULT Present(const RECT* source, const RECT* dest, void* window, const void* dirtyRegion);
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters);
    HRESULT BeginScene();
    HRESULT EndScene();

    HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport) const;
    HRESULT SetScissorRect(const RECT* rect);
    HRESULT GetScissorRect(RECT* rect) const;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
    HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture);
    // The returned texture holds a reference.
    HRESULT GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture);

    // Binding a render target resets the viewport and the scissor rectangle to its size.
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface);
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared);
    // Sampled only (no render-target or depth usage).
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* shared);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared);
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared);
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* shared);
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared);

    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration);
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration);
    HRESULT SetFVF(DWORD fvf);
    HRESULT GetFVF(DWORD* fvf) const;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride);
    HRESULT SetStreamSourceFreq(UINT stream, UINT divider);
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices);
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices);

    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader);
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader);
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader);
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count);
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) const;
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count);
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count);
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader);
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader);
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader);
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count);
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) const;
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count);
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count);

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);

    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter);
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color);
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest);

    // Fixed-function state: stored and read back; with shaders bound it has no visible effect.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const;
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT GetMaterial(D3DMATERIAL9* material) const;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) const;
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable) const;
    HRESULT SetClipPlane(DWORD index, const float* plane);
    HRESULT GetClipPlane(DWORD index, float* plane) const;

    // --- Stand-in services (not part of the Direct3D interface) ---
    // Creates the back buffer and the automatic depth-stencil surface; called once after construction.
    HRESULT Initialize();
    d3d9::Backend& Backend() { return *m_Backend; }
    const d3d9::DeviceState& State() const { return m_State; }
    // Counts every change to the float constant registers (each write call, and the reset of all
    // of them): while it stays the same, the registers hold what they held.
    uint64_t ConstantWrites() const { return m_ConstantWrites; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_Parameters; }
    bool IsRecording() const { return m_Backend->IsRecording(); }
    uint32_t CallCount(d3d9::Call call) const { return m_Counts[static_cast<uint32_t>(call)]; }
    uint32_t TotalCallCount() const;
    void ResetCallCounts();
    // With logging on, every call appends one line ("SetRenderState 27 1").
    void SetCallLogging(bool on) { m_Logging = on; }
    const std::vector<std::string>& CallLog() const { return m_Log; }
    void ClearCallLog() { m_Log.clear(); }
    void TrackObject(d3d9::Object* object) { m_Objects.insert(object); }
    // The frame until the next Present draws the picture the screen shows already: its clears and
    // draws into the back buffer are left out, the Present leaves the screen as it is and keeps
    // only the presentation's pacing. Drawing into other targets goes on.
    void HoldNextPicture() { m_HoldPicture = true; }
    void ForgetObject(d3d9::Object* object);

private:
    ~IDirect3DDevice9();
    void Note(d3d9::Call call, DWORD a = 0, DWORD b = 0, DWORD c = 0);
    void InitState();
    void ResetViewportToTarget();
    void ReleaseBindings();
    HRESULT SubmitDraw(const d3d9::DrawCall& call);
    HRESULT CreateShaderObject(const DWORD* function, bool pixel, d3d9::Shader** out);
    HRESULT SetConstantsF(bool pixel, UINT start, const float* data, UINT count);
    bool DrawsHeldPicture() const { return m_HoldPicture && m_State.renderTargets[0] == m_BackBuffer; }

    std::unique_ptr<d3d9::Backend> m_Backend;
    D3DPRESENT_PARAMETERS m_Parameters;
    D3DCAPS9 m_Caps;
    D3DDEVICE_CREATION_PARAMETERS m_Creation;
    d3d9::DeviceState m_State;
    uint64_t m_ConstantWrites = 0;
    IDirect3DSurface9* m_BackBuffer = nullptr;
    IDirect3DSurface9* m_AutoDepthStencil = nullptr;
    bool m_InScene = false;
    ULONG m_RefCount = 1;
    uint32_t m_Counts[static_cast<uint32_t>(d3d9::Call::Count)] = {};
    bool m_Logging = false;
    bool m_HoldPicture = false;
    std::vector<std::string> m_Log;
    std::unordered_set<d3d9::Object*> m_Objects;
};

namespace d3d9 {

std::unique_ptr<Backend> MakeRecordingBackend();

// Builds and initialises a device over a back end; on failure *device is null.
HRESULT CreateDevice(std::unique_ptr<Backend> backend, const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS9& caps,
                     IDirect3DDevice9** device);

// Creates a device over the recording back end. Caps default to DefaultCaps().
HRESULT CreateRecordingDevice(const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS9* caps,
                              IDirect3DDevice9** device);

// Replaces a reference-holding pointer slot, keeping the reference counts right.
template <typename T>
void AssignRef(T*& slot, T* value) {
    if (value) {
        value->AddRef();
    }
    if (slot) {
        slot->Release();
    }
    slot = value;
}

// Writes a one-line message of the stand-in to the debugger output.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As Log, but only the first time for the given key (unsupported paths, not every frame).
void LogOnce(const char* key, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace d3d9
