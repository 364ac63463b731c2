// Device life cycle, object creation and presentation.
#include "platform/d3d9/d3d9_device.h"

#include <cstdio>
#include <cstring>

#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_formats.h"

// Sets up the CPU side alone and cannot report failure. The surfaces come from Initialize, which
// must be called afterwards and returns an HRESULT. Missing sizes and format are filled in before
// InitState, and Initialize later builds the back buffer from the same parameters.
IDirect3DDevice9::IDirect3DDevice9(std::unique_ptr<d3d9::Backend> backend, const D3DPRESENT_PARAMETERS& parameters,
                                   const D3DCAPS9& caps)
    : m_Backend(std::move(backend)),
      m_Parameters(parameters),
      m_Caps(caps),
      m_Creation{0, D3DDEVTYPE_HAL, parameters.hDeviceWindow, 0} {
    if (m_Parameters.BackBufferWidth == 0) {
        m_Parameters.BackBufferWidth = 640;
    }
    if (m_Parameters.BackBufferHeight == 0) {
        m_Parameters.BackBufferHeight = 480;
    }
    if (m_Parameters.BackBufferFormat == D3DFMT_UNKNOWN) {
        m_Parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    InitState();
}

// The body runs before the members are destroyed, so m_Backend is still there for every
// DestroyObject call. The bindings and the device's own two surfaces are given up first; the loop
// then deals with what is still registered.
IDirect3DDevice9::~IDirect3DDevice9() {
    ReleaseBindings();
    d3d9::AssignRef(m_BackBuffer, static_cast<IDirect3DSurface9*>(nullptr));
    d3d9::AssignRef(m_AutoDepthStencil, static_cast<IDirect3DSurface9*>(nullptr));
    // Objects the game still holds outlive the device: they lose their back-end names.
    for (d3d9::Object* object : m_Objects) {
        // The back end frees its names while the object is still attached, then the object is cut
        // loose. The loop walks m_Objects itself, so neither call may lead back into ForgetObject,
        // which would erase from the set during the walk.
        m_Backend->DestroyObject(object);
        object->Orphan();
    }
    m_Objects.clear();
}

ULONG IDirect3DDevice9::Release() {
    // The count is kept in a local because no member may be read after `delete this`.
    const ULONG left = --m_RefCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

// The result of erase guards the back end: an object's names are freed if it was still registered,
// so a second call for the same object does nothing.
void IDirect3DDevice9::ForgetObject(d3d9::Object* object) {
    if (m_Objects.erase(object)) {
        m_Backend->DestroyObject(object);
    }
}

// The counter goes up whether or not logging is on. The entry points call this before they check
// their arguments, so refused calls are counted too. A log line longer than 95 characters is cut
// by snprintf.
void IDirect3DDevice9::Note(d3d9::Call call, DWORD a, DWORD b, DWORD c) {
    ++m_Counts[static_cast<uint32_t>(call)];
    if (m_Logging) {
        char line[96];
        std::snprintf(line, sizeof line, "%s %u %u %u", d3d9::CallName(call), a, b, c);
        m_Log.emplace_back(line);
    }
}

uint32_t IDirect3DDevice9::TotalCallCount() const {
    uint32_t total = 0;
    for (uint32_t count : m_Counts) {
        total += count;
    }
    return total;
}

// Clears the counters but leaves the text log as it is.
void IDirect3DDevice9::ResetCallCounts() { std::memset(m_Counts, 0, sizeof m_Counts); }

// Puts the value states back to their defaults but leaves the bound objects alone; ReleaseBindings
// handles those. m_Parameters must already hold the new settings, because the depth-test default
// depends on EnableAutoDepthStencil.
void IDirect3DDevice9::InitState() {
    d3d9::DeviceState& s = m_State;
    ++m_ConstantWrites;
    for (DWORD i = 0; i < D3D9_RENDER_STATE_COUNT; ++i) {
        s.renderStates[i] = d3d9::DefaultRenderState(i, m_Parameters.EnableAutoDepthStencil != 0);
    }
    for (auto& sampler : s.samplerStates) {
        for (DWORD t = 0; t < D3D9_SAMPLER_STATE_COUNT; ++t) {
            sampler[t] = d3d9::DefaultSamplerState(t);
        }
    }
    for (DWORD stage = 0; stage < D3D9_TEXTURE_STAGE_COUNT; ++stage) {
        for (DWORD t = 0; t < D3D9_TEXTURE_STAGE_STATE_COUNT; ++t) {
            s.stageStates[stage][t] = d3d9::DefaultTextureStageState(stage, t);
        }
    }
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    s.transforms.fill(identity);
    // Everything is marked changed, so the back end does not go on using values from before a
    // reset.
    s.dirty = d3d9::kDirtyAll;
}

// Creates the back buffer and, if asked for, the depth surface, and binds both. On failure it
// returns at once without undoing earlier steps: the surfaces stay in their members, where the
// destructor or a later Reset clears them.
HRESULT IDirect3DDevice9::Initialize() {
    const D3DSURFACE_DESC desc{m_Parameters.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                               D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, m_Parameters.BackBufferWidth,
                               m_Parameters.BackBufferHeight};
    m_BackBuffer = new IDirect3DSurface9(this, desc, false);
    HRESULT hr = m_Backend->CreateSurface(m_BackBuffer);
    if (FAILED(hr)) {
        return hr;
    }
    // Target 0 now holds the surface beside m_BackBuffer. The game may bind another target without
    // the device losing its back buffer, and teardown has to clear both places.
    d3d9::AssignRef(m_State.renderTargets[0], m_BackBuffer);
    if (m_Parameters.EnableAutoDepthStencil) {
        // An unknown depth format falls back to D24S8. The surface takes its size from the back
        // buffer's description, so a 640 x 480 back buffer gets a 640 x 480 depth surface.
        const D3DFORMAT format =
            m_Parameters.AutoDepthStencilFormat == D3DFMT_UNKNOWN ? D3DFMT_D24S8 : m_Parameters.AutoDepthStencilFormat;
        const D3DSURFACE_DESC depth{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                    D3DMULTISAMPLE_NONE, 0, desc.Width, desc.Height};
        m_AutoDepthStencil = new IDirect3DSurface9(this, depth, false);
        hr = m_Backend->CreateSurface(m_AutoDepthStencil);
        if (FAILED(hr)) {
            return hr;
        }
        d3d9::AssignRef(m_State.depthStencil, m_AutoDepthStencil);
    }
    // Has to come after target 0 is bound, since the size is read from that surface.
    ResetViewportToTarget();
    return D3D_OK;
}

// Clears the object pointers in the state: textures, targets, depth surface, declaration, streams,
// indices and shaders. It sets no dirty bits; in Reset the InitState call that follows marks
// everything, and the destructor draws nothing more. A new kind of binding in DeviceState needs
// its own line here, or it would survive a reset.
void IDirect3DDevice9::ReleaseBindings() {
    d3d9::DeviceState& s = m_State;
    for (auto& texture : s.textures) {
        d3d9::AssignRef(texture, static_cast<IDirect3DBaseTexture9*>(nullptr));
    }
    for (auto& target : s.renderTargets) {
        d3d9::AssignRef(target, static_cast<IDirect3DSurface9*>(nullptr));
    }
    d3d9::AssignRef(s.depthStencil, static_cast<IDirect3DSurface9*>(nullptr));
    d3d9::AssignRef(s.declaration, static_cast<IDirect3DVertexDeclaration9*>(nullptr));
    for (auto& stream : s.streams) {
        d3d9::AssignRef(stream.buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    }
    d3d9::AssignRef(s.indices, static_cast<IDirect3DIndexBuffer9*>(nullptr));
    d3d9::AssignRef(s.vertexShader, static_cast<IDirect3DVertexShader9*>(nullptr));
    d3d9::AssignRef(s.pixelShader, static_cast<IDirect3DPixelShader9*>(nullptr));
}

// Covers the whole of target 0, or the back buffer size from the parameters when no target is
// bound. For a 640 x 480 target the viewport is origin 0,0 with size 640 x 480 and depth 0 to 1.
// The scissor is a RECT, so its last two values are the right and bottom edges, which equal the
// size because the origin is 0.
void IDirect3DDevice9::ResetViewportToTarget() {
    IDirect3DSurface9* target = m_State.renderTargets[0];
    const UINT w = target ? target->Desc().Width : m_Parameters.BackBufferWidth;
    const UINT h = target ? target->Desc().Height : m_Parameters.BackBufferHeight;
    m_State.viewport = {0, 0, w, h, 0.0f, 1.0f};
    m_State.scissor = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    m_State.dirty |= d3d9::kDirtyViewport | d3d9::kDirtyScissor;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps) const {
    if (!caps) {
        return D3DERR_INVALIDCALL;
    }
    *caps = m_Caps;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) const {
    if (!parameters) {
        return D3DERR_INVALIDCALL;
    }
    *parameters = m_Creation;
    return D3D_OK;
}

// Replaces the HAL type and zero flags the constructor stored with the ones given here; the window
// from the constructor stays.
void IDirect3DDevice9::NoteCreation(D3DDEVTYPE type, DWORD behaviorFlags) {
    m_Creation.DeviceType = type;
    m_Creation.BehaviorFlags = behaviorFlags;
}

// There is one swap chain with one back buffer, so any other index is refused. The caller receives
// a reference of its own and must release it.
HRESULT IDirect3DDevice9::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
    if (!surface || swapChain != 0 || index != 0 || !m_BackBuffer) {
        return D3DERR_INVALIDCALL;
    }
    m_BackBuffer->AddRef();
    *surface = m_BackBuffer;
    return D3D_OK;
}

// The rectangles, window and dirty region are ignored: the whole back buffer is shown.
HRESULT IDirect3DDevice9::Present(const RECT*, const RECT*, void*, const void*) {
    Note(d3d9::Call::Present);
    const bool picture = !m_HoldPicture;
    // The hold lasts for one call. It is cleared before the back end runs, so the next Present
    // shows its picture again even if this one fails.
    m_HoldPicture = false;
    return m_Backend->Present(m_BackBuffer, m_Parameters.PresentationInterval, picture);
}

// The order matters. The old bindings and surfaces are dropped first, then the new parameters are
// stored, then InitState reads them for the defaults, and Initialize builds the new surfaces and
// the viewport. Null parameters are refused before anything is touched. Textures and buffers that
// the game still holds are unbound, not recreated.
HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* parameters) {
    Note(d3d9::Call::Reset);
    if (!parameters) {
        return D3DERR_INVALIDCALL;
    }
    ReleaseBindings();
    d3d9::AssignRef(m_BackBuffer, static_cast<IDirect3DSurface9*>(nullptr));
    d3d9::AssignRef(m_AutoDepthStencil, static_cast<IDirect3DSurface9*>(nullptr));
    m_Parameters = *parameters;
    if (m_Parameters.BackBufferFormat == D3DFMT_UNKNOWN) {
        m_Parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    InitState();
    return Initialize();
}

// Scenes do not nest: a second BeginScene without an EndScene between is refused and leaves the
// scene open.
HRESULT IDirect3DDevice9::BeginScene() {
    Note(d3d9::Call::BeginScene);
    if (m_InScene) {
        return D3DERR_INVALIDCALL;
    }
    m_InScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
    Note(d3d9::Call::EndScene);
    if (!m_InScene) {
        return D3DERR_INVALIDCALL;
    }
    m_InScene = false;
    return D3D_OK;
}

// Checks the request, settles the number of levels, then lets the back end create its side. The
// caller's pointer is nulled early, so later failures leave it null.
HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*) {
    Note(d3d9::Call::CreateTexture, width, height, format);
    if (!texture) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    d3d9::FormatInfo info;
    // GetFormatInfo both refuses unknown formats and fills `info`, which the depth check below
    // reads.
    if (width == 0 || height == 0 || width > m_Caps.MaxTextureWidth || height > m_Caps.MaxTextureHeight ||
        !d3d9::GetFormatInfo(format, &info)) {
        return D3DERR_INVALIDCALL;
    }
    // Render targets and depth textures must be in the default pool, and each usage needs a format
    // of its own kind.
    if ((usage & D3DUSAGE_RENDERTARGET) && (!d3d9::IsRenderTargetFormat(format) || pool != D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    if ((usage & D3DUSAGE_DEPTHSTENCIL) && (!info.depth || pool != D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    const UINT full = d3d9::FullMipCount(width, height);
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        levels = 1;  // the chain exists but only the top level is visible
    } else if (levels == 0 || levels > full) {
        // A request for 0 levels means the full chain, and one for too many is cut down to it
        // instead of being refused.
        levels = full;
    }
    auto* result = new IDirect3DTexture9(this, width, height, levels, usage, format, pool);
    const HRESULT hr = m_Backend->CreateTexture(result);
    if (FAILED(hr)) {
        // Gives back the creation reference of the half-made texture; the caller has not seen the
        // pointer yet.
        result->Release();
        return hr;
    }
    *texture = result;
    return D3D_OK;
}

// Counted under the same call as 2D textures, with the edge logged as both width and height.
HRESULT IDirect3DDevice9::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DCubeTexture9** texture, HANDLE*) {
    Note(d3d9::Call::CreateTexture, edge, edge, format);
    if (!texture) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    d3d9::FormatInfo info;
    // Cube textures are for sampling here: depth formats and both target usages are refused. Faces
    // are square, so the width limit alone is checked.
    if (edge == 0 || edge > m_Caps.MaxTextureWidth || !d3d9::GetFormatInfo(format, &info) || info.depth ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) {
        return D3DERR_INVALIDCALL;
    }
    const UINT full = d3d9::FullMipCount(edge, edge);
    if (levels == 0 || levels > full) {
        levels = full;
    }
    auto* result = new IDirect3DCubeTexture9(this, edge, levels, usage, format, pool);
    const HRESULT hr = m_Backend->CreateCubeTexture(result);
    if (FAILED(hr)) {
        result->Release();
        return hr;
    }
    *texture = result;
    return D3D_OK;
}

// A refused argument leaves the caller's pointer as it was, while a back-end failure sets it to
// null. The same holds for index buffers.
HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, HANDLE*) {
    Note(d3d9::Call::CreateVertexBuffer, length, usage);
    if (!buffer || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    auto* result = new IDirect3DVertexBuffer9(this, length, usage, fvf, pool);
    const HRESULT hr = m_Backend->CreateBuffer(result, false);
    if (FAILED(hr)) {
        result->Release();
        *buffer = nullptr;
        return hr;
    }
    *buffer = result;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, HANDLE*) {
    Note(d3d9::Call::CreateIndexBuffer, length, usage, format);
    if (!buffer || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    auto* result = new IDirect3DIndexBuffer9(this, length, usage, format, pool);
    // The flag tells the back end that this is an index buffer; the vertex path passes false.
    const HRESULT hr = m_Backend->CreateBuffer(result, true);
    if (FAILED(hr)) {
        result->Release();
        *buffer = nullptr;
        return hr;
    }
    *buffer = result;
    return D3D_OK;
}

namespace {

// Common last step of the three surface creators, which check arguments and fill the description
// themselves. The back end is passed in because a free function has no access to the device's
// private members.
HRESULT MakeSurface(IDirect3DDevice9* device, d3d9::Backend& backend, const D3DSURFACE_DESC& desc, bool lockable,
                    IDirect3DSurface9** surface) {
    auto* result = new IDirect3DSurface9(device, desc, lockable);
    const HRESULT hr = backend.CreateSurface(result);
    if (FAILED(hr)) {
        result->Release();
        *surface = nullptr;
        return hr;
    }
    *surface = result;
    return D3D_OK;
}

}  // namespace

// The multisample type and quality are ignored, and the description reports D3DMULTISAMPLE_NONE,
// so callers see what they really got.
HRESULT IDirect3DDevice9::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                             DWORD, BOOL lockable, IDirect3DSurface9** surface, HANDLE*) {
    Note(d3d9::Call::CreateRenderTarget, width, height, format);
    if (!surface || width == 0 || height == 0 || !d3d9::IsRenderTargetFormat(format)) {
        return D3DERR_INVALIDCALL;
    }
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                               D3DMULTISAMPLE_NONE, 0, width, height};
    return MakeSurface(this, *m_Backend, desc, lockable != 0, surface);
}

// The discard flag is ignored as well, and the surface is created as not lockable whatever the
// format.
HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                                    DWORD, BOOL, IDirect3DSurface9** surface, HANDLE*) {
    Note(d3d9::Call::CreateDepthStencilSurface, width, height, format);
    if (!surface || width == 0 || height == 0 || !d3d9::IsDepthFormat(format)) {
        return D3DERR_INVALIDCALL;
    }
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                               D3DMULTISAMPLE_NONE, 0, width, height};
    return MakeSurface(this, *m_Backend, desc, false, surface);
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                      IDirect3DSurface9** surface, HANDLE*) {
    Note(d3d9::Call::CreateOffscreenPlainSurface, width, height, format);
    d3d9::FormatInfo info;
    // The managed pool and depth formats are refused. The surface carries no usage flags and is
    // lockable, unlike a depth surface.
    if (!surface || width == 0 || height == 0 || !d3d9::GetFormatInfo(format, &info) || info.depth ||
        pool == D3DPOOL_MANAGED) {
        return D3DERR_INVALIDCALL;
    }
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    return MakeSurface(this, *m_Backend, desc, true, surface);
}

// Copies the elements up to the end mark, whose stream is 0xFF; the mark itself is not stored.
HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** declaration) {
    Note(d3d9::Call::CreateVertexDeclaration);
    if (!elements || !declaration) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<D3DVERTEXELEMENT9> list;
    for (UINT i = 0; elements[i].Stream != 0xFF; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        // The index test stops the walk when the end mark is missing. With the limit of 64
        // elements, indices 0 to 63 may hold elements and the mark may stand at 64 at the latest.
        if (i >= MAXD3DDECLLENGTH || e.Stream >= d3d9::kStreams || e.Type >= D3DDECLTYPE_UNUSED ||
            e.Usage > D3DDECLUSAGE_SAMPLE) {
            *declaration = nullptr;
            return D3DERR_INVALIDCALL;
        }
        list.push_back(e);
    }
    *declaration = new IDirect3DVertexDeclaration9(this, std::move(list));
    return D3D_OK;
}

// Shared by both shader kinds. `out` is written on success alone, so callers must start it at
// null. The unpacked code must be of the kind asked for: pixel code handed to CreateVertexShader
// is refused and logged.
HRESULT IDirect3DDevice9::CreateShaderObject(const DWORD* function, bool pixel, d3d9::Shader** out) {
    d3d9::ShaderCode code;
    if (!d3d9::UnpackShaderCode(function, &code) || code.pixel != pixel) {
        d3d9::Log("Create%sShader: the code is not a compiled %s shader", pixel ? "Pixel" : "Vertex",
                  pixel ? "pixel" : "vertex");
        return D3DERR_INVALIDCALL;
    }
    // Bytes 4 to 7 of the code give its total size, counted from the start of `function`. The read
    // follows the unpack check, which has turned away code it does not recognise.
    uint32_t total;
    std::memcpy(&total, reinterpret_cast<const uint8_t*>(function) + 4, 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(function);
    // The shader gets its own copy of the bytes, so it does not depend on the caller's array
    // afterwards.
    std::vector<uint8_t> blob(bytes, bytes + total);
    // The cast gives the two branches a common type, as the conditional operator cannot join two
    // unrelated derived pointers. One branch runs, so the blob is moved once.
    d3d9::Shader* shader = pixel ? static_cast<d3d9::Shader*>(new IDirect3DPixelShader9(this, code, std::move(blob)))
                                 : new IDirect3DVertexShader9(this, code, std::move(blob));
    const HRESULT hr = m_Backend->CreateShader(shader);
    if (FAILED(hr)) {
        shader->Release();
        return hr;
    }
    *out = shader;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
    Note(d3d9::Call::CreateVertexShader);
    if (!shader) {
        return D3DERR_INVALIDCALL;
    }
    *shader = nullptr;
    d3d9::Shader* created = nullptr;
    const HRESULT hr = CreateShaderObject(function, false, &created);
    *shader = static_cast<IDirect3DVertexShader9*>(created);
    return hr;
}

HRESULT IDirect3DDevice9::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
    Note(d3d9::Call::CreatePixelShader);
    if (!shader) {
        return D3DERR_INVALIDCALL;
    }
    *shader = nullptr;
    d3d9::Shader* created = nullptr;
    // The `true` makes the helper build a pixel shader, which the downcast below relies on.
    const HRESULT hr = CreateShaderObject(function, true, &created);
    *shader = static_cast<IDirect3DPixelShader9*>(created);
    return hr;
}

namespace d3d9 {

// Joins the two construction steps, so the caller gets either a device with its surfaces ready or
// null. The back end passes to the device and goes with it.
HRESULT CreateDevice(std::unique_ptr<Backend> backend, const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS9& caps,
                     IDirect3DDevice9** device) {
    auto* created = new IDirect3DDevice9(std::move(backend), parameters, caps);
    const HRESULT hr = created->Initialize();
    if (FAILED(hr)) {
        // Drops the creation reference, and the destructor then clears whatever surfaces
        // Initialize had already made.
        created->Release();
        *device = nullptr;
        return hr;
    }
    *device = created;
    return D3D_OK;
}

}  // namespace d3d9
