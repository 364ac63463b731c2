// GL back end: context, device objects, framebuffers, clears, copies and presentation.
#include "platform/d3d9/gl_backend.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/gl_backend_impl.h"
#include "platform/d3d9/gl_call_counter.h"
#include "platform/d3d9/gl_call_recorder.h"
#include "platform/d3d9/gl_held_calls.h"
#include "platform/win32/window.h"

namespace d3d9 {

// Gives each vertex element a fixed attribute location from 0 to 15, the sixteen that GL
// guarantees, or -1 when there is no place for it. TEXCOORD 3 goes to 8 + 3 = 11 and COLOR 1 to 5,
// while TEXCOORD 8 and NORMAL 1 get -1. POSITION and POSITIONT share location 0. Start relies on 4
// and 5 being the two colours.
int AttributeLocation(BYTE usage, BYTE usageIndex) {
    switch (usage) {
        case D3DDECLUSAGE_POSITION:
        case D3DDECLUSAGE_POSITIONT: return usageIndex == 0 ? 0 : -1;
        case D3DDECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 1 : -1;
        case D3DDECLUSAGE_BLENDINDICES: return usageIndex == 0 ? 2 : -1;
        case D3DDECLUSAGE_NORMAL: return usageIndex == 0 ? 3 : -1;
        case D3DDECLUSAGE_COLOR: return usageIndex < 2 ? 4 + usageIndex : -1;
        case D3DDECLUSAGE_TANGENT: return usageIndex == 0 ? 6 : -1;
        case D3DDECLUSAGE_BINORMAL: return usageIndex == 0 ? 7 : -1;
        case D3DDECLUSAGE_TEXCOORD: return usageIndex < 8 ? 8 + usageIndex : -1;
        default: return -1;
    }
}

namespace gl {
// A format that ToGlFormat does not know counts as having no stencil. The answer picks the
// attachment point in FramebufferFor.
bool DepthSurfaceHasStencil(IDirect3DSurface9* surface) {
    GlFormat format;
    return ToGlFormat(surface->Desc().Format, &format) && format.stencil;
}

// The depthStencil flag is left out of the comparison: KeyOf and SurfaceFramebuffer both derive it
// from the format of the depth surface, so it goes with the depth name.
bool FramebufferKey::operator==(const FramebufferKey& other) const {
    return std::memcmp(color, other.color, sizeof color) == 0 &&
           std::memcmp(colorLevel, other.colorLevel, sizeof colorLevel) == 0 && depth == other.depth;
}

// Equal keys give equal digests, but different keys may share one, so FramebufferFor uses the
// digest as a quick filter and confirms a hit with operator==. A field added to the comparison may
// be left out here; a field mixed in here must also be compared.
uint32_t FramebufferKey::Digest() const {
    // FNV-1a over the attachment names and levels.
    uint32_t h = 2166136261u;
    // Mixes a whole 32-bit word at a time, not single bytes; the unsigned product wraps modulo
    // 2^32.
    const auto mix = [&h](uint32_t v) { h = (h ^ v) * 16777619u; };
    for (UINT i = 0; i < kRenderTargets; ++i) {
        mix(color[i]);
        mix(static_cast<uint32_t>(colorLevel[i]));
    }
    mix(depth);
    return h;
}

// Deletes the GL objects while their context is current, then the context, then the window if this
// object made it. A null m_Context means that Start did not get as far as creating one, so there
// are no GL objects to delete.
GlBackend::~GlBackend() {
    DriverAllocations driver;
    SetReflecting(false);
    if (m_Context) {
        FlushHeldCalls();  // they belong to the context current now
        // GL names mean something only within their own context, so the deletions below need this
        // one current; another may have been made current since Start.
        SDL_GL_MakeCurrent(m_Window, static_cast<SDL_GLContext>(m_Context));
        m_Fragments.Stop(m_CounterGl);
        for (auto& [key, fbo] : m_Framebuffers) {
            m_Gl.DeleteFramebuffers(1, &fbo);
        }
        m_Gl.DeleteFramebuffers(1, &m_ScratchRead);
        m_Gl.DeleteFramebuffers(1, &m_ScratchDraw);
        m_Gl.DeleteSamplers(kSamplerSlots, m_Samplers);
        m_Gl.DeleteBuffers(1, &m_UserBuffer);
        m_Gl.DeleteVertexArrays(1, &m_Vao);
        m_Gl.DeleteProgramPipelines(1, &m_Pipeline);
        m_Gl.DeleteProgram(m_FixedVertex.program);
        m_Gl.DeleteProgram(m_FixedPixel.program);
        // Slots of destroyed shaders are null, because DestroyObject resets them and keeps them
        // for reuse.
        for (const auto& info : m_Programs)
            if (info != nullptr) DeleteShaderPrograms(*info);
        ForgetAllStorage();
        // The deletions above may themselves still be held, and they have to reach GL before the
        // context goes.
        FlushHeldCalls();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    }
    // A window passed in to Start stays with the caller.
    if (m_OwnsWindow && m_Window) {
        SDL_DestroyWindow(m_Window);
    }
}

namespace {

// A software driver allocates its per-frame memory (the frame's bins, constant uploads) on the
// calling thread and frees it once the frame is rasterised. With the C library's default
// thresholds the top of the heap goes back to the kernel after each frame and the next frame
// faults it in again, zeroed page by page; a heap that keeps what it held is reused instead.
// Large blocks still come from the kernel apart, and a heap that shrinks by more than the trim
// threshold still gives it back.
void KeepFrameMemory() {
    // 32 << 20 is 32 MiB: requests below it are served from the heap, larger ones get a mapping of
    // their own that is returned when freed.
    constexpr int kMmapThreshold = 32 << 20;
    // 64 MiB of free memory may gather at the top of the heap before it is given back.
    constexpr int kTrimThreshold = 64 << 20;
    // Both settings hold for the whole process, not just for the driver. Setting them also stops
    // glibc from adjusting its thresholds by itself.
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

}  // namespace

// Brings up video, window, context, entry points, shared GL objects and built-in programs, in that
// order, as each step needs the one before. A failing step puts a message in error and returns
// false.
bool GlBackend::Start(void* window, UINT width, UINT height, std::string* error) {
    DriverAllocations driver;
    KeepFrameMemory();
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // SDL reads these attributes when it creates a window and a context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A window from the caller is borrowed and must be an SDL_Window that can take a GL context.
    // Without one, a hidden window is created and owned here, since a context cannot be made
    // without a window.
    if (window) {
        m_Window = static_cast<SDL_Window*>(window);
    } else {
        m_Window = SDL_CreateWindow("d3d9", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, static_cast<int>(width),
                                    static_cast<int>(height), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        m_OwnsWindow = true;
        if (!m_Window) {
            *error = std::string("SDL window: ") + SDL_GetError();
            return false;
        }
    }
    m_HasScreen = win32::HasDisplay();
    FlushHeldCalls();  // they belong to the context current now
    m_Context = SDL_GL_CreateContext(m_Window);
    if (!m_Context) {
        *error = std::string("GL 4.5 core context: ") + SDL_GetError();
        return false;
    }
    if (SDL_GL_MakeCurrent(m_Window, static_cast<SDL_GLContext>(m_Context)) != 0 || !LoadApi(&m_Gl)) {
        *error = "GL 4.5 core entry points are missing";
        return false;
    }
    // The copy is taken before HoldCalls receives m_Gl, so the fragment counter's table starts
    // from the addresses as loaded and then goes through HoldCallsUnseen instead.
    m_CounterGl = m_Gl;
    HoldCalls(&m_Gl);
    HoldCallsUnseen(&m_CounterGl);
    // Direct3D's clip depth runs from 0 to 1 where GL's default is -1 to 1, and its row 0 is the
    // top of the picture. With this setting, render targets keep the top row first, so rectangles
    // pass to GL unflipped; only the window's own framebuffer needs a flip.
    m_Gl.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    m_Gl.CreateVertexArrays(1, &m_Vao);
    // The core profile refuses to draw without a vertex array object bound.
    m_Gl.BindVertexArray(m_Vao);
    m_Gl.CreateProgramPipelines(1, &m_Pipeline);
    m_Gl.BindProgramPipeline(m_Pipeline);
    m_Gl.CreateSamplers(kSamplerSlots, m_Samplers);
    // Sampler i stays on texture unit i. A bound sampler object overrides the sampling parameters
    // stored in the texture.
    for (UINT i = 0; i < kSamplerSlots; ++i) {
        m_Gl.BindSampler(i, m_Samplers[i]);
    }
    // 4 << 20 is 4 MiB. The buffer gets its size here but no contents.
    m_UserBufferSize = 4u << 20;
    m_Gl.CreateBuffers(1, &m_UserBuffer);
    m_Gl.NamedBufferData(m_UserBuffer, m_UserBufferSize, nullptr, GL_STREAM_DRAW);
    m_Gl.CreateFramebuffers(1, &m_ScratchRead);
    m_Gl.CreateFramebuffers(1, &m_ScratchDraw);
    // Rows are stored without padding on the CPU side. GL's default alignment of 4 would take a
    // row of three 16-bit texels as 8 bytes instead of 6 and skew the picture, both in uploads and
    // in read-backs.
    m_Gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    m_Gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Direct3D draws an absent vertex colour as opaque white.
    m_Gl.VertexAttrib4f(4, 1.0f, 1.0f, 1.0f, 1.0f);
    // Location 5 is COLOR 1 in AttributeLocation. When absent it reads as zero in all four
    // components, unlike the first colour.
    m_Gl.VertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 0.0f);
    if (!CreateFixedPrograms()) {
        *error = "the built-in programs do not compile";
        return false;
    }
    SetReflecting(true);
    // A zero from FragmentCounterRequested leaves the counter off; any other value starts it and
    // is passed on as its print interval.
    if (const uint64_t printEvery = FragmentCounterRequested(); printEvery != 0) m_Fragments.Start(m_CounterGl, printEvery);
    return true;
}

// Fills the new GL buffer at once from the CPU copy. The dynamic usage only selects a hint for the
// driver; size and contents are the same either way.
HRESULT GlBackend::CreateBuffer(Buffer* buffer, bool) {
    DriverAllocations driver;
    GLuint name = 0;
    m_Gl.CreateBuffers(1, &name);
    const bool dynamic = (buffer->Usage() & D3DUSAGE_DYNAMIC) != 0;
    m_Gl.NamedBufferData(name, buffer->Size(), buffer->Data(), dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    buffer->m_BackendName = name;
    return D3D_OK;
}

// Copies a byte range of the CPU copy to the same offset in the GL buffer.
void GlBackend::UploadBuffer(Buffer* buffer, UINT offset, UINT size, bool discard) {
    DriverAllocations driver;
    // Discarding drops the contents of the whole buffer, not just the range, so the driver need
    // not wait for draws that still read the old bytes. Whatever lies outside offset to offset +
    // size is undefined until it is written again.
    if (discard) {
        m_Gl.InvalidateBufferData(buffer->m_BackendName);
    }
    m_Gl.NamedBufferSubData(buffer->m_BackendName, offset, size, buffer->Data() + offset);
}

HRESULT GlBackend::CreateTexture(IDirect3DTexture9* texture) {
    DriverAllocations driver;
    UINT levels = texture->GetLevelCount();
    // Automatic mipmaps need room for the full chain, whatever level count the texture reports:
    // 256 by 64 texels take 9 levels, from 256 down to 1.
    if (texture->Usage() & D3DUSAGE_AUTOGENMIPMAP) {
        levels = FullMipCount(texture->Width(), texture->Height());
    }
    const bool drawnInto = (texture->Usage() & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
    const GLuint name = MakeTexture(texture->Format(), texture->Width(), texture->Height(), levels, drawnInto);
    // A zero name is MakeTexture's failure; the texture's m_BackendName is then left as it was.
    if (!name) {
        return D3DERR_INVALIDCALL;
    }
    texture->m_BackendName = name;
    return D3D_OK;
}

// Sends one level of the CPU copy to GL. Depth formats and formats without a GL counterpart return
// with nothing done and no error.
void GlBackend::UploadTextureLevel(IDirect3DTexture9* texture, UINT level) {
    DriverAllocations driver;
    GlFormat f;
    if (!ToGlFormat(texture->Format(), &f) || f.depth) {
        return;
    }
    EnsureStorage(texture->m_BackendName);
    // Clear may skip a clear that m_Cleared takes for a repeat, so each write to the texels from
    // elsewhere has to be reported, or a needed clear would be dropped.
    m_Cleared.Written(texture->m_BackendName);
    const std::vector<uint8_t>& data = texture->LevelShadow(level);
    const auto w = static_cast<GLsizei>(texture->Width(level));
    const auto h = static_cast<GLsizei>(texture->Height(level));
    // Compressed data comes in blocks, so GL takes the internal format and a byte count in place
    // of a pixel format and type.
    if (f.compressed) {
        m_Gl.CompressedTextureSubImage2D(texture->m_BackendName, static_cast<GLint>(level), 0, 0, w, h,
                                         f.internalFormat, static_cast<GLsizei>(data.size()), data.data());
    } else {
        m_Gl.TextureSubImage2D(texture->m_BackendName, static_cast<GLint>(level), 0, 0, w, h, f.format, f.type,
                               data.data());
    }
}

// A read-back must see every draw queued before it. The software driver's raster threads may
// still be writing the target when it maps it for reading (seen with a composite of the target
// queued after the draws into it: the read raced them); waiting for the queue to empty first
// makes the pixels those of the calls made.
void GlBackend::WaitForQueuedDraws() { m_Gl.Finish(); }

// The reverse of UploadTextureLevel: overwrites the CPU copy of one level with GL's texels.
// Compressed, depth and unknown formats return early and leave the CPU copy unchanged.
void GlBackend::ReadTextureLevel(IDirect3DTexture9* texture, UINT level) {
    DriverAllocations driver;
    GlFormat f;
    if (!ToGlFormat(texture->Format(), &f) || f.compressed || f.depth) {
        return;
    }
    EnsureStorage(texture->m_BackendName);
    WaitForQueuedDraws();
    std::vector<uint8_t>& data = texture->LevelShadow(level);
    // The byte count keeps GL within the vector: if the level needs more room, GL raises an error
    // instead of writing past the end.
    m_Gl.GetTextureImage(texture->m_BackendName, static_cast<GLint>(level), f.format, f.type,
                         static_cast<GLsizei>(data.size()), data.data());
}

// GL rebuilds the smaller levels from the base level, so the base has to be up to date first. The
// texture counts as written, since its other levels change.
void GlBackend::GenerateMips(IDirect3DBaseTexture9* texture) {
    EnsureStorage(texture->m_BackendName);
    m_Cleared.Written(texture->m_BackendName);
    m_Gl.GenerateTextureMipmap(texture->m_BackendName);
}

// Allocates all six faces and every level in one go; TextureStorage2D fixes size and format for
// good. Depth formats are refused.
HRESULT GlBackend::CreateCubeTexture(IDirect3DCubeTexture9* texture) {
    DriverAllocations driver;
    GlFormat f;
    if (!ToGlFormat(texture->Format(), &f) || f.depth) {
        return D3DERR_INVALIDCALL;
    }
    const auto levels = static_cast<GLsizei>(texture->GetLevelCount());
    const auto edge = static_cast<GLsizei>(texture->Edge());
    GLuint name = 0;
    m_Gl.CreateTextures(GL_TEXTURE_CUBE_MAP, 1, &name);
    m_Gl.TextureStorage2D(name, levels, f.internalFormat, edge, edge);
    m_Gl.TextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    // Levels count from 0, so a chain of 4 ends at level 3.
    m_Gl.TextureParameteri(name, GL_TEXTURE_MAX_LEVEL, levels - 1);
    texture->m_BackendName = name;
    return D3D_OK;
}

// Uploads one face of one level; no EnsureStorage is needed, as CreateCubeTexture allocates the
// storage itself.
void GlBackend::UploadCubeFace(IDirect3DCubeTexture9* texture, D3DCUBEMAP_FACES face, UINT level) {
    DriverAllocations driver;
    GlFormat f;
    if (!ToGlFormat(texture->Format(), &f) || f.depth) {
        return;
    }
    // The faces are the layers of a cube map in Direct3D's face order (+x, -x, +y, -y, +z, -z).
    const std::vector<uint8_t>& data = texture->FaceShadow(face, level);
    const auto edge = static_cast<GLsizei>(texture->Edge(level));
    if (f.compressed) {
        m_Gl.CompressedTextureSubImage3D(texture->m_BackendName, static_cast<GLint>(level), 0, 0,
                                         static_cast<GLint>(face), edge, edge, 1, f.internalFormat,
                                         static_cast<GLsizei>(data.size()), data.data());
    } else {
        // The face number serves as the z offset with a depth of 1: +y has the value 2 and so goes
        // to layer 2.
        m_Gl.TextureSubImage3D(texture->m_BackendName, static_cast<GLint>(level), 0, 0, static_cast<GLint>(face),
                               edge, edge, 1, f.format, f.type, data.data());
    }
}

// Makes a texture of a single level to stand for a surface that belongs to no texture, so that it
// can be attached and copied like any other.
HRESULT GlBackend::CreateSurface(IDirect3DSurface9* surface) {
    DriverAllocations driver;
    const D3DSURFACE_DESC& desc = surface->Desc();
    if (desc.Pool == D3DPOOL_SYSTEMMEM || desc.Pool == D3DPOOL_SCRATCH) {
        return D3D_OK;  // CPU memory only
    }
    const bool drawnInto = (desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
    const GLuint name = MakeTexture(desc.Format, desc.Width, desc.Height, 1, drawnInto);
    if (!name) {
        return D3DERR_INVALIDCALL;
    }
    surface->m_BackendName = name;
    return D3D_OK;
}

// Reports the bound attachments as drawn into, after which an identical Clear is no longer a
// repeat and has to be carried out. Depth is given as level 0, the level FramebufferFor attaches.
void GlBackend::NoteBoundDrawn() {
    ClearedAttachment colors[kRenderTargets];
    for (UINT i = 0; i < kRenderTargets; ++i) colors[i] = {m_BoundKey.color[i], m_BoundKey.colorLevel[i]};
    m_Cleared.Drawn(colors, kRenderTargets, {m_BoundKey.depth, 0});
}

// Removes every cached framebuffer that uses the texture. GL may hand a deleted name out again,
// and a new texture with that name would then match an old key and get a framebuffer without its
// attachment.
void GlBackend::DropFramebuffersOf(GLuint texture) {
    m_Cleared.Written(texture);
    auto uses = [texture](const FramebufferKey& key) {
        return key.depth == texture || std::find(std::begin(key.color), std::end(key.color), texture) != std::end(key.color);
    };
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();) {
        if (uses(it->first)) {
            m_GlState.FramebufferDeleted(it->second);
            m_Gl.DeleteFramebuffers(1, &it->second);
            // Deleting the bound framebuffer makes GL fall back to framebuffer 0, so the
            // remembered key is emptied and the next state update is told to bind again.
            if (it->first == m_BoundKey) {
                m_BoundKey = {};
                m_Forced |= kDirtyFramebuffer;
            }
            // m_FramebufferDigests runs parallel to m_Framebuffers, so both lose the same index.
            // The digest has to go first, because the index is computed from the iterator that the
            // next line replaces.
            m_FramebufferDigests.erase(m_FramebufferDigests.begin() + (it - m_Framebuffers.begin()));
            it = m_Framebuffers.erase(it);
        } else {
            ++it;
        }
    }
}

// Frees what stands behind an object, according to its dynamic type, and sets its name to 0. A
// surface that lies in a container shares the container's texture and must not delete it.
void GlBackend::DestroyObject(Object* object) {
    if (auto* buffer = dynamic_cast<Buffer*>(object)) {
        m_Gl.DeleteBuffers(1, &buffer->m_BackendName);
        // GL may reuse the deleted buffer's name, so a remembered binding could wrongly pass for a
        // new buffer.
        ForgetBufferBindings();
    } else if (dynamic_cast<IDirect3DBaseTexture9*>(object) ||
               (dynamic_cast<IDirect3DSurface9*>(object) && !static_cast<IDirect3DSurface9*>(object)->Container())) {
        if (object->m_BackendName) {
            // The framebuffers go while the texture still exists and its name still identifies
            // them.
            DropFramebuffersOf(object->m_BackendName);
            ForgetStorage(object->m_BackendName);
            m_Gl.DeleteTextures(1, &object->m_BackendName);
            // Deleting a texture unbinds it from every unit.
            for (GLuint& bound : m_BoundTextureNames)
                if (bound == object->m_BackendName) bound = 0;
        }
    } else if (dynamic_cast<Shader*>(object)) {
        if (ProgramInfo* info = FindProgram(object)) {
            const ProgramInfo* variant = info->withoutAlphaTest.get();
            // Checked before the programs are deleted, as the bound pointers would dangle
            // afterwards. The pixel stage may also be using the variant owned by this entry, so
            // that is compared too. Either match clears both stages, and the shaders are bound
            // anew.
            if (m_BoundVertex == info || m_BoundPixel == info || (variant != nullptr && m_BoundPixel == variant)) {
                m_BoundVertex = m_BoundPixel = nullptr;
                m_Forced |= kDirtyShaders;
            }
            DeleteShaderPrograms(*info);
            // For shaders m_BackendName is a slot number counted from 1, not a GL name: 3 stands
            // for m_Programs[2]. That leaves 0 free to mean none. The slot itself is kept for the
            // next shader.
            m_Programs[object->m_BackendName - 1].reset();
            m_FreeProgramSlots.push_back(object->m_BackendName);
        }
    }
    object->m_BackendName = 0;
}

// A surface inside a texture resolves to the container's name and the surface's level; one on its
// own has its own name and level 0. Nothing is allocated, so the name may be taken without
// touching GL.
void SurfaceName(IDirect3DSurface9* surface, GLuint* texture, GLint* level) {
    if (surface->Container()) {
        *texture = surface->Container()->m_BackendName;
        *level = static_cast<GLint>(surface->Level());
    } else {
        *texture = surface->m_BackendName;
        *level = 0;
    }
}

// The form for callers about to use the texels: it also makes sure of the storage.
void GlBackend::SurfaceTexture(IDirect3DSurface9* surface, GLuint* texture, GLint* level) {
    SurfaceName(surface, texture, level);
    EnsureStorage(*texture);
}

// Describes the bound targets without a GL call, so Clear can consult its records before it binds
// anything. The level of the depth surface is dropped, as the key has no field for it.
FramebufferKey GlBackend::KeyOf(const DeviceState& state) const {
    FramebufferKey key;
    for (UINT i = 0; i < kRenderTargets; ++i) {
        if (state.renderTargets[i]) {
            SurfaceName(state.renderTargets[i], &key.color[i], &key.colorLevel[i]);
        }
    }
    if (state.depthStencil) {
        GLint level = 0;
        SurfaceName(state.depthStencil, &key.depth, &level);
        key.depthStencil = DepthSurfaceHasStencil(state.depthStencil);
    }
    return key;
}

// Looks a framebuffer up by its attachments and builds it on the first request. The digests are
// scanned first because they are cheap to compare; the full key then decides.
GLuint GlBackend::FramebufferFor(const FramebufferKey& key) {
    const uint32_t digest = key.Digest();
    for (size_t i = 0; i < m_FramebufferDigests.size(); ++i) {
        if (m_FramebufferDigests[i] == digest && m_Framebuffers[i].first == key) {
            return m_Framebuffers[i].second;
        }
    }
    GLuint fbo = 0;
    m_Gl.CreateFramebuffers(1, &fbo);
    GLenum buffers[kRenderTargets];
    for (UINT i = 0; i < kRenderTargets; ++i) {
        // Draw buffer i stays paired with target i even across gaps: with targets 0 and 2 set, the
        // list begins with attachment 0, none, attachment 2, so a shader's output 2 still lands in
        // target 2.
        buffers[i] = key.color[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (key.color[i]) {
            m_Gl.NamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0 + i, key.color[i], key.colorLevel[i]);
        }
    }
    m_Gl.NamedFramebufferDrawBuffers(fbo, kRenderTargets, buffers);
    if (key.depth) {
        // The combined attachment point is valid only for a format that holds stencil; a pure
        // depth format attached there would make the framebuffer incomplete.
        m_Gl.NamedFramebufferTexture(fbo, key.depthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                     key.depth, 0);
    }
    // An incomplete combination is logged once, then cached and returned like the others.
    if (m_Gl.CheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        LogOnce("fbo-incomplete", "a render-target combination is incomplete on GL");
    }
    // The two vectors must grow together, since a digest's index is also the index of its
    // framebuffer.
    m_Framebuffers.emplace_back(key, fbo);
    m_FramebufferDigests.push_back(digest);
    return fbo;
}

// A framebuffer with only this surface attached, for copies and fills.
GLuint GlBackend::SurfaceFramebuffer(IDirect3DSurface9* surface) {
    // The key holds just this one surface, so the result comes from the same cache as the render
    // targets and DropFramebuffersOf removes it along with them.
    FramebufferKey key;
    GLuint texture = 0;
    GLint level = 0;
    SurfaceTexture(surface, &texture, &level);
    if (IsDepthFormat(surface->Desc().Format)) {
        key.depth = texture;
        key.depthStencil = DepthSurfaceHasStencil(surface);
    } else {
        key.color[0] = texture;
        key.colorLevel[0] = level;
    }
    return FramebufferFor(key);
}

// Gathers the request into values first, then asks whether it has to reach GL at all, and only
// after that binds the targets and clears.
void GlBackend::Clear(DeviceState& state, const RECT& area, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    DriverAllocations driver;
    // Methods without a DeviceState at hand collect their changes in m_Forced; here they are
    // handed over, once.
    state.dirty |= m_Forced;
    m_Forced = 0;
    ClearValues values;
    values.x = area.left;
    values.y = area.top;
    // GL wants a size where the RECT gives edges: left 10 and right 110 make a width of 100.
    values.width = area.right - area.left;
    values.height = area.bottom - area.top;
    const std::array<GLfloat, 4> rgba = ColorFloats(color);
    std::copy(rgba.begin(), rgba.end(), values.color);
    // Depth is limited to 0 to 1, so 1.5 clears to 1.
    values.depth = std::clamp(z, 0.0f, 1.0f);
    // Only the low 8 bits count: 0x1FF becomes 0xFF.
    values.stencil = static_cast<GLint>(stencil & 0xFF);
    if (flags & D3DCLEAR_TARGET) values.mask |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) values.mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL) values.mask |= GL_STENCIL_BUFFER_BIT;
    if (values.mask == 0) {
        ApplyFramebuffer(state);  // a clear of nothing still binds the targets
        return;
    }
    const FramebufferKey key = KeyOf(state);
    ClearedAttachment colors[kRenderTargets];
    for (UINT i = 0; i < kRenderTargets; ++i) colors[i] = {key.color[i], key.colorLevel[i]};
    // When either test succeeds the method ends without binding the targets or changing any GL
    // state. Repeats is asked first, and KeepClear is not called if it says yes.
    if (m_Cleared.Repeats(colors, kRenderTargets, {key.depth, 0}, key.depthStencil, values) || KeepClear(key, values)) {
        return;
    }
    ApplyFramebuffer(state);
    // A GL clear ignores the viewport but obeys the scissor and the write masks, so the area goes
    // into the scissor. The masks are opened below because Direct3D's clear is not subject to the
    // write masks of the render states.
    m_GlState.Enable(GL_SCISSOR_TEST, true);
    m_GlState.Scissor(values.x, values.y, values.width, values.height);
    if (flags & D3DCLEAR_TARGET) {
        m_GlState.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_GlState.ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        m_GlState.DepthMask(GL_TRUE);
        m_GlState.ClearDepth(values.depth);
    }
    if (flags & D3DCLEAR_STENCIL) {
        m_GlState.StencilMask(0xFF);
        m_GlState.ClearStencil(values.stencil);
    }
    m_Gl.Clear(values.mask);
    // The clear changed masks and the scissor behind the device state's back.
    state.dirty |= kDirtyScissor | kDirtyRaster | kDirtyDepthStencil;
}

// Picks one of three ways: a depth source with a colour target goes to CopyDepthToColour, colour
// copies that CopiesTexelsByDraw accepts go to CopyTexels, and the rest are blitted.
HRESULT GlBackend::StretchRect(IDirect3DSurface9* source, const RECT& s, IDirect3DSurface9* dest, const RECT& d,
                               D3DTEXTUREFILTERTYPE filter) {
    DriverAllocations driver;
    GLuint written = 0;
    GLint writtenLevel = 0;
    SurfaceTexture(dest, &written, &writtenLevel);
    m_Cleared.Written(written);
    const bool depth = IsDepthFormat(source->Desc().Format);
    if (depth && !IsDepthFormat(dest->Desc().Format)) {
        return CopyDepthToColour(source, s, dest, d);
    }
    // Depth to colour has already left above, so the mismatch refused here is colour to depth.
    if (depth != IsDepthFormat(dest->Desc().Format)) {
        return D3DERR_INVALIDCALL;
    }
    if (!depth && CopiesTexelsByDraw(source, s, dest, d)) {
        return CopyTexels(source, s, dest, d);
    }
    const GLuint readFbo = SurfaceFramebuffer(source);
    const GLuint drawFbo = SurfaceFramebuffer(dest);
    // A blit is clipped by the scissor, and one left over from a draw would cut the copy short.
    m_GlState.Enable(GL_SCISSOR_TEST, false);
    // GL allows only nearest filtering when depth or stencil is blitted, so the requested filter
    // applies to colour alone. The stencil bit has no effect if either side lacks stencil.
    const GLbitfield mask = depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT;
    const GLenum glFilter = (!depth && filter == D3DTEXF_LINEAR) ? GL_LINEAR : GL_NEAREST;
    if (!depth) {
        m_Gl.NamedFramebufferReadBuffer(readFbo, GL_COLOR_ATTACHMENT0);
    }
    m_Gl.BlitNamedFramebuffer(readFbo, drawFbo, s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                              mask, glFilter);
    m_Forced |= kDirtyScissor;
    return D3D_OK;
}

// Fills by a scissored clear in a framebuffer of the surface's own, which replaces the bound
// render targets.
HRESULT GlBackend::ColorFill(IDirect3DSurface9* surface, const RECT& rect, D3DCOLOR color) {
    DriverAllocations driver;
    if (IsDepthFormat(surface->Desc().Format)) {
        return D3DERR_INVALIDCALL;
    }
    GLuint written = 0;
    GLint writtenLevel = 0;
    SurfaceTexture(surface, &written, &writtenLevel);
    m_Cleared.Written(written);
    m_GlState.BindDrawFramebuffer(SurfaceFramebuffer(surface));
    // The framebuffer now bound is not the device's, so the key is emptied and the flags below
    // make the next update restore targets, scissor and colour mask.
    m_BoundKey = {};
    m_GlState.Enable(GL_SCISSOR_TEST, true);
    m_GlState.Scissor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_GlState.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const std::array<GLfloat, 4> rgba = ColorFloats(color);
    m_GlState.ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    m_Gl.Clear(GL_COLOR_BUFFER_BIT);
    m_Forced |= kDirtyFramebuffer | kDirtyScissor | kDirtyRaster;
    return D3D_OK;
}

// Copies the whole source into the CPU memory of dest, starting at its first texel. ReadPixels is
// given no buffer size, so that memory must already hold the source's width times height in the
// source's format.
HRESULT GlBackend::ReadSurface(IDirect3DSurface9* source, IDirect3DSurface9* dest) {
    DriverAllocations driver;
    GlFormat f;
    if (!ToGlFormat(source->Desc().Format, &f) || f.compressed) {
        return D3DERR_INVALIDCALL;
    }
    const GLuint fbo = SurfaceFramebuffer(source);
    m_Gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    if (!f.depth) {
        m_Gl.NamedFramebufferReadBuffer(fbo, GL_COLOR_ATTACHMENT0);
    }
    WaitForQueuedDraws();
    std::vector<uint8_t>& shadow = dest->Shadow();
    m_Gl.ReadPixels(0, 0, static_cast<GLsizei>(source->Desc().Width), static_cast<GLsizei>(source->Desc().Height),
                    f.format, f.type, shadow.data());
    m_Gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return D3D_OK;
}

// Ends the frame: shows the back buffer if picture is set, and otherwise just hands the work to
// the driver. The pacing at the end applies in both cases.
HRESULT GlBackend::Present(IDirect3DSurface9* backBuffer, UINT interval, bool picture) {
    DriverAllocations driver;
    if (!backBuffer) {
        return D3DERR_INVALIDCALL;
    }
    if (m_Fragments.On()) {
        GLuint texture = 0;
        GLint level = 0;
        SurfaceName(backBuffer, &texture, &level);
        m_Fragments.EndFrame(m_CounterGl, texture, backBuffer->Desc().Width, backBuffer->Desc().Height);
    }
    if (picture && !m_HasScreen) {
        // Nothing shows the window's surface: the copy into it would never be seen. The frame's
        // draws are still made, and waited for as the swap waits for them before it copies the
        // picture: the next frame's work runs beside no rasterising of this one, as on a screen,
        // not with the raster threads taking the shared cache and memory from it.
        m_Gl.Finish();
    } else if (picture) {
        int width = 0;
        int height = 0;
        // The drawable may differ in size from the back buffer; the blit then scales the picture
        // to fill it.
        SDL_GL_GetDrawableSize(m_Window, &width, &height);
        const UINT w = backBuffer->Desc().Width;
        const UINT h = backBuffer->Desc().Height;
        m_GlState.Enable(GL_SCISSOR_TEST, false);
        // The default framebuffer has its origin at the bottom: flip while copying.
        m_Gl.BlitNamedFramebuffer(SurfaceFramebuffer(backBuffer), 0, 0, 0, static_cast<GLint>(w),
                                  static_cast<GLint>(h), 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        m_Forced |= kDirtyScissor;
        // The swap goes through SDL and not through m_Gl, so calls still held, the blit among
        // them, would otherwise come after it.
        FlushHeldCalls();
        // The swap does not wait for the display, because the sleep below sets the pace.
        SDL_GL_SetSwapInterval(0);
        SDL_GL_SwapWindow(m_Window);
    } else {
        FlushHeldCalls();  // the frame's work goes to the driver even when the screen keeps its picture
    }
    // Each interval other than immediate is paced to a single 60 Hz frame, also those that ask for
    // several.
    if (interval != D3DPRESENT_INTERVAL_IMMEDIATE) {
        // Pace to the cabinet's 60 Hz whatever the host display runs at.
        const auto frame = std::chrono::microseconds(16667);
        const auto now = std::chrono::steady_clock::now();
        // With m_NextPresent at 100 ms, a frame ready at 95 ms sleeps until 100 and the next is
        // due at 116.667. One ready at 105 ms goes on at once and the next is due at 121.667, so
        // lost time is not made up by a burst of short frames.
        if (m_NextPresent > now) {
            std::this_thread::sleep_until(m_NextPresent);
            m_NextPresent += frame;
        } else {
            m_NextPresent = now + frame;
        }
    }
    return D3D_OK;
}

// Returns the window's framebuffer as RGBA, 4 bytes a pixel, with the top row first; 640 by 480
// gives 1,228,800 bytes.
std::vector<uint8_t> GlBackend::ReadWindowPixels(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    m_Gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    WaitForQueuedDraws();
    m_Gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run from the bottom.
    const size_t row = static_cast<size_t>(width) * 4u;
    // Swaps row y with row height - 1 - y up to the middle. With 5 rows, 0 and 4 change places,
    // then 1 and 3, while row 2 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(row * y), pixels.begin() + static_cast<ptrdiff_t>(row * (y + 1)),
                         pixels.begin() + static_cast<ptrdiff_t>(row * (height - 1 - y)));
    return pixels;
}

}  // namespace gl

// Returns false for a null device or one that runs on another back end; nothing is changed then.
// The counting is applied to the back end's own table of entry points.
bool CountGlCalls(IDirect3DDevice9* device) {
    auto* backend = device != nullptr ? dynamic_cast<gl::GlBackend*>(&device->Backend()) : nullptr;
    if (backend == nullptr) return false;
    gl::CountCalls(&backend->MutableGl());
    return true;
}

// Also false when the GL back end itself declines to count.
bool CountFragments(IDirect3DDevice9* device) {
    auto* backend = device != nullptr ? dynamic_cast<gl::GlBackend*>(&device->Backend()) : nullptr;
    return backend != nullptr && backend->CountFragments();
}

// True means only that a GL back end was there to ask; its own call reports nothing here.
bool ReadFragmentFrames(IDirect3DDevice9* device) {
    auto* backend = device != nullptr ? dynamic_cast<gl::GlBackend*>(&device->Backend()) : nullptr;
    if (backend == nullptr) return false;
    backend->ReadFragmentFrames();
    return true;
}

// The device serves only to check that the GL back end is in use: the recorder is attached to the
// shared target of the held calls, not to this back end's table.
bool RecordGlCalls(IDirect3DDevice9* device) {
    auto* backend = device != nullptr ? dynamic_cast<gl::GlBackend*>(&device->Backend()) : nullptr;
    if (backend == nullptr) return false;
    // The recorder sees the calls as GL is given them, and its replay makes them directly.
    gl::RecordCalls(gl::HeldCallTarget());
    return true;
}

// On a failed start *device stays null, and the half-started back end is destroyed as the function
// returns.
HRESULT CreateGlDevice(const D3DPRESENT_PARAMETERS& parameters, void* window, IDirect3DDevice9** device) {
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    auto backend = std::make_unique<gl::GlBackend>();
    std::string error;
    // A zero size falls back to 640 by 480, each side on its own. It matters only when Start has
    // to create the window.
    const UINT width = parameters.BackBufferWidth ? parameters.BackBufferWidth : 640;
    const UINT height = parameters.BackBufferHeight ? parameters.BackBufferHeight : 480;
    if (!backend->Start(window, width, height, &error)) {
        Log("no GL device: %s", error.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    // Ownership of the back end passes to CreateDevice, which also receives the original
    // parameters, zero sizes included.
    return CreateDevice(std::move(backend), parameters, DefaultCaps(), device);
}

}  // namespace d3d9
