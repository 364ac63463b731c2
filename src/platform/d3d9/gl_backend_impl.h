// Internals of the GL back end, shared by its source files.
#pragma once

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/gl_api.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/gl_cleared_targets.h"
#include "platform/d3d9/gl_driver_allocations.h"
#include "platform/d3d9/gl_formats.h"
#include "platform/d3d9/gl_fragment_counter.h"
#include "platform/d3d9/gl_state_shadow.h"

struct SDL_Window;

namespace d3d9::gl {

// A uniform of a program fed from a register range, in the form its upload takes. A program's
// uploads sit together, and the floats each was last sent from in one block of the program, so
// that a draw's check of them reads few cache lines.
struct UniformUpload {
    enum class Shape : uint8_t { Int, Matrix4, Matrix3, Vector4, Columns };
    // The register blocks its floats lie in, a bit each (see DeviceState::vsConstWritten).
    uint64_t blocks = 0;
    GLint location = -1;
    GLsizei elements = 1;     // array length, for the matrix forms
    uint16_t registerIndex = 0;
    uint16_t count = 0;       // registers sent
    uint16_t floats = 0;      // floats compared with those last sent (and kept)
    Shape shape = Shape::Vector4;
    uint8_t columns = 4;      // Columns: the first 1 to 3 floats of each register
    bool sent = false;
    uint32_t sentAt = 0;      // where its last-sent floats start in ProgramInfo::sent
};
static_assert(kVertexConstants / kConstantBlock <= 64 && kPixelConstants / kConstantBlock <= 64,
              "a register block is a bit of UniformUpload::blocks");

// The GL parameters of one sampler object, as the device's sampler states give them.
struct SamplerParameters {
    std::array<GLint, 3> wrap{};  // S, T, R
    GLint magFilter = 0;
    GLint minFilter = 0;
    GLfloat anisotropy = 0.0f;
    GLfloat lodBias = 0.0f;
    GLfloat minLod = 0.0f;
    std::array<GLfloat, 4> border{};
};

struct ProgramInfo {
    GLuint program = 0;
    bool pixel = false;
    // A shader's program is built at the first draw that needs it: a software driver keeps about
    // a megabyte of compiled code a program, and most of the shader variants made at boot are
    // never drawn with in a run.
    bool built = false;
    std::vector<UniformUpload> uploads;
    std::vector<float> sent;
    // The device's float register writes when the uploads were last checked: a sent uniform whose
    // blocks were not written since holds its registers' values.
    uint64_t registersChecked = 0;
    // The blocks any of the uploads reads, and whether every upload was sent once: until a block
    // of these is written again, a check has nothing to send.
    uint64_t uploadBlocks = 0;
    bool uploadsSent = false;
    GLint alphaTest = -1;    // pixel programs: ivec2 (function, reference)
    GLint pixelOffset = -1;  // vertex programs: vec2 half-pixel shift in clip space
    UniformSent alphaTestSent;
    UniformSent pixelOffsetSent;
    GLint pointSprite = -1;  // pixel programs: int, point-sprite coordinates on
    UniformSent pointSpriteSent;
    uint64_t constantsUploaded = 0;  // constant generation of the last register upload
    // Pixel programs: the same shader without the alpha test, for draws with the test off, built
    // when a draw first needs it (the program with the test is then built only if a draw needs that).
    bool variantTried = false;
    std::unique_ptr<ProgramInfo> withoutAlphaTest;
};

// The texture and level of a surface (a texture level or a standalone surface).
void SurfaceName(IDirect3DSurface9* surface, GLuint* texture, GLint* level);

// A texture drawn into whose storage is not made yet: what to make, and what the clears kept for
// it wrote (level 0; a new storage holds zeros).
struct PendingStorage {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0, height = 0, levels = 1;
    bool cleared = false;
    GLfloat color[4] = {};
    GLdouble depth = 0.0;
    GLint stencil = 0;
};

// What a vertex stream binding of the VAO holds.
struct StreamSent {
    GLuint buffer = 0;
    GLintptr offset = -1;  // -1: unknown, bind again
    GLsizei stride = 0;
};

struct FramebufferKey {
    GLuint color[kRenderTargets] = {};
    GLint colorLevel[kRenderTargets] = {};
    GLuint depth = 0;
    // Depth-only formats attach as the depth attachment; a GL name has one format, so this
    // takes no part in the comparison.
    bool depthStencil = true;
    bool operator==(const FramebufferKey& other) const;
    // A digest of the compared fields: equal keys have equal digests.
    uint32_t Digest() const;
};

// Whether a depth surface's format carries stencil bits.
bool DepthSurfaceHasStencil(IDirect3DSurface9* surface);

class GlBackend final : public Backend {
public:
    ~GlBackend() override;
    // Creates the context; false with a message in *error.
    bool Start(void* window, UINT width, UINT height, std::string* error);

    bool IsRecording() const override { return false; }
    HRESULT CreateBuffer(Buffer* buffer, bool index) override;
    void UploadBuffer(Buffer* buffer, UINT offset, UINT size, bool discard) override;
    HRESULT CreateTexture(IDirect3DTexture9* texture) override;
    void UploadTextureLevel(IDirect3DTexture9* texture, UINT level) override;
    void ReadTextureLevel(IDirect3DTexture9* texture, UINT level) override;
    void GenerateMips(IDirect3DBaseTexture9* texture) override;
    HRESULT CreateCubeTexture(IDirect3DCubeTexture9* texture) override;
    void UploadCubeFace(IDirect3DCubeTexture9* texture, D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT CreateSurface(IDirect3DSurface9* surface) override;
    HRESULT CreateShader(Shader* shader) override;
    void DestroyObject(Object* object) override;

    void Clear(DeviceState& state, const RECT& area, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    void Draw(DeviceState& state, const DrawCall& call) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT& sourceRect, IDirect3DSurface9* dest,
                        const RECT& destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT& rect, D3DCOLOR color) override;
    HRESULT ReadSurface(IDirect3DSurface9* source, IDirect3DSurface9* dest) override;
    HRESULT Present(IDirect3DSurface9* backBuffer, UINT interval, bool picture) override;

    const Api& gl() const { return m_Gl; }
    Api& MutableGl() { return m_Gl; }
    // Makes this back end's context check and reflect D3DX compiles.
    void SetReflecting(bool on);
    // Tests of the copy to the window: Present copies there even without a screen, and the
    // window's pixels (RGBA bytes, rows from the top) can be read back.
    void PresentToTheWindowAlways() { m_HasScreen = true; }
    std::vector<uint8_t> ReadWindowPixels(int width, int height);
    // The fragment counter (gl_fragment_counter.h): on from now, false when the driver lacks it;
    // and a read of every frame it closed, waiting for their draws.
    bool CountFragments() { return m_Fragments.Start(m_CounterGl); }
    void ReadFragmentFrames() { m_Fragments.ReadClosedFrames(m_CounterGl); }

private:
    // Draw-time translation (gl_backend_draw.cpp).
    void ApplyFramebuffer(DeviceState& state);
    void ApplyViewport(const DeviceState& state);
    void ApplyScissor(const DeviceState& state);
    void ApplyBlend(const DeviceState& state);
    void ApplyDepthStencil(const DeviceState& state);
    void ApplyRaster(const DeviceState& state);
    void ApplyTextures(const DeviceState& state);
    void ApplySamplers(const DeviceState& state);
    // Comparison on or off per sampler slot by the format of the texture bound there.
    void ApplyDepthCompare(const DeviceState& state);
    bool ApplyPrograms(const DeviceState& state, bool pretransformed);
    void UploadConstants(const DeviceState& state, ProgramInfo& program);
    void UploadRegisters(const DeviceState& state, ProgramInfo& program);
    bool ApplyVertexInput(const DeviceState& state, const DrawCall& call, bool* pretransformed);
    void ApplyFixedFunctionUniforms(const DeviceState& state);

    // Copies drawn by the back end's own programs (gl_copy_draws.cpp). A sampleable depth
    // surface into a colour target: the depth lands in red and green.
    HRESULT CopyDepthToColour(IDirect3DSurface9* source, const RECT& sourceRect, IDirect3DSurface9* dest,
                              const RECT& destRect);
    // Before a CPU read-back: returns when every queued draw has landed (see gl_backend.cpp).
    void WaitForQueuedDraws();
    // Colour surfaces of one format whose texels a fetch keeps, between rectangles of one size.
    bool CopiesTexelsByDraw(IDirect3DSurface9* source, const RECT& sourceRect, IDirect3DSurface9* dest,
                            const RECT& destRect) const;
    HRESULT CopyTexels(IDirect3DSurface9* source, const RECT& sourceRect, IDirect3DSurface9* dest,
                       const RECT& destRect);
    bool MakeCopyStages();
    GLuint CopyPipeline(GLuint* pipeline, GLuint* pixelProgram, const char* pixelText, const char* what);
    void DrawCopy(GLuint pipeline, GLuint sourceTexture, IDirect3DSurface9* dest, const RECT& destRect);
    GLuint FramebufferFor(const FramebufferKey& key);
    GLuint SurfaceFramebuffer(IDirect3DSurface9* surface);
    // The texture and level of a surface, its storage made (see EnsureStorage).
    void SurfaceTexture(IDirect3DSurface9* surface, GLuint* texture, GLint* level);
    // The attachments the state's render targets and depth surface give, their storage left as is.
    FramebufferKey KeyOf(const DeviceState& state) const;
    GLuint MakeTexture(D3DFORMAT format, UINT width, UINT height, UINT levels, bool drawnInto);
    // Makes the storage of a texture drawn into that has none yet, with what kept clears wrote;
    // other names are left alone.
    void EnsureStorage(GLuint name);
    // Keeps a clear of textures without storage that it covers whole; false (nothing kept) when
    // any texture it writes has storage or is covered only in part.
    bool KeepClear(const FramebufferKey& key, const ClearValues& clear);
    void ForgetStorage(GLuint name);
    void ForgetAllStorage();
    bool CreateFixedPrograms();
    GLuint UploadUserVertices(const void* data, UINT bytes, UINT* offset);
    const std::vector<D3DVERTEXELEMENT9>& VertexElements(const DeviceState& state);
    void BindStream(UINT stream, GLuint buffer, GLintptr offset, GLsizei stride);
    // The shader's entry, its program not necessarily built; null for a shader the back end lacks.
    ProgramInfo* FindProgram(const Object* shader);
    // The entry with its program, compiled on first use; null when it does not compile.
    ProgramInfo* Built(ProgramInfo* info, const Object* shader);
    void DeleteShaderPrograms(const ProgramInfo& info);
    ProgramInfo DescribeProgram(GLuint program, const ShaderCode& code);
    // The pixel program to draw with when the alpha test is off: its variant without the test,
    // built on first use, or the program itself (built) when it has none; null when neither compiles.
    ProgramInfo* WithoutAlphaTestOf(ProgramInfo* pixel, const Object* shader);
    void SendSamplerParameters(UINT slot, const SamplerParameters& next, bool known);
    void ForgetBufferBindings();
    void DropFramebuffersOf(GLuint texture);
    // The bound framebuffer's attachments were drawn into.
    void NoteBoundDrawn();
    // What the fragment counter notes of a draw with the state's targets.
    DrawnTarget DrawnTargetOf(const DeviceState& state) const;

    Api m_Gl;
    GlStateShadow m_GlState{m_Gl};
    ClearedTargets m_Cleared;
    SDL_Window* m_Window = nullptr;
    bool m_OwnsWindow = false;
    // False under a video driver without a screen (offscreen): Present copies nothing to the window.
    bool m_HasScreen = true;
    void* m_Context = nullptr;
    GLuint m_Vao = 0;
    GLuint m_Pipeline = 0;
    GLuint m_Samplers[kSamplerSlots] = {};
    // The comparison each sampler object was last given (new samplers do not compare).
    bool m_SamplerCompares[kSamplerSlots] = {};
    // The device's sampler states each sampler object was last given, when it was given any: a
    // slot whose states are unchanged sends nothing.
    std::array<DWORD, D3D9_SAMPLER_STATE_COUNT> m_AppliedSamplerStates[kSamplerSlots] = {};
    bool m_SamplerStatesApplied[kSamplerSlots] = {};
    // The parameters each sampler object was last given (once its slot's states were applied).
    SamplerParameters m_SamplerParametersSent[kSamplerSlots] = {};
    // The texture bound to each unit (GL starts with none).
    GLuint m_BoundTextureNames[kSamplerSlots] = {};
    GLuint m_UserBuffer = 0;
    UINT m_UserBufferSize = 0;
    UINT m_UserCursor = 0;
    GLuint m_ScratchRead = 0;
    GLuint m_ScratchDraw = 0;
    std::vector<std::pair<FramebufferKey, GLuint>> m_Framebuffers;
    // Each framebuffer's key digest, in the same order: a lookup scans these and compares whole
    // keys only where a digest matches.
    std::vector<uint32_t> m_FramebufferDigests;
    // Each shader's entry, at the index its m_BackendName gives (one past it; 0: none). Entries
    // stay where they are while their shader lives: the bound programs point into them.
    std::vector<std::unique_ptr<ProgramInfo>> m_Programs;
    std::vector<uint32_t> m_FreeProgramSlots;
    // Textures drawn into whose storage waits for their first use, and the bytes of those made.
    std::unordered_map<GLuint, PendingStorage> m_PendingStorage;
    std::unordered_map<GLuint, uint64_t> m_TargetStorage;
    ProgramInfo m_FixedVertex;
    ProgramInfo m_FixedPixel;
    GLint m_FixedViewport = -1;
    GLint m_FixedDepthRange = -1;
    GLint m_FixedStage = -1;
    GLint m_FixedStageAlpha = -1;
    GLint m_FixedHasTexture = -1;
    GLint m_FixedTextureFactor = -1;
    UniformSent m_FixedViewportSent;
    UniformSent m_FixedDepthRangeSent;
    UniformSent m_FixedStageSent;
    UniformSent m_FixedStageAlphaSent;
    UniformSent m_FixedHasTextureSent;
    UniformSent m_FixedTextureFactorSent;
    // Blend function, equations and colour as last sent (the enable bit is sent with every
    // blend change).
    UniformSent m_BlendFuncSent;
    UniformSent m_BlendEquationSent;
    UniformSent m_BlendColorSent;
    // The vertex layout the VAO holds, and the flexible format whose elements are cached.
    std::vector<D3DVERTEXELEMENT9> m_LayoutSent;
    bool m_LayoutValid = false;
    bool m_LayoutPretransformed = false;
    uint32_t m_LayoutStreams = 0;
    DWORD m_FvfCached = 0;
    bool m_FvfValid = false;
    std::vector<D3DVERTEXELEMENT9> m_FvfElements;
    StreamSent m_StreamsSent[kStreams];
    GLuint m_IndexBufferSent = 0;
    bool m_IndexBufferValid = false;
    // Register uploads: a generation per shader kind, advanced by draws whose constants changed.
    uint64_t m_VertexConstants = 1;
    uint64_t m_PixelConstants = 1;
    uint32_t m_Enabled = 0;  // attribute locations enabled in the VAO
    // Each attribute location's format (size, type, normalised, offset) and binding as last sent.
    UniformSent m_AttribFormatSent[kAttributeLocations];
    UniformSent m_AttribBindingSent[kAttributeLocations];
    const ProgramInfo* m_BoundVertex = nullptr;
    const ProgramInfo* m_BoundPixel = nullptr;
    bool m_DrawingPoints = false;  // the draw in progress is a point list
    uint32_t m_Forced = kDirtyAll;  // groups a clear or copy disturbed
    FramebufferKey m_BoundKey{};
    std::chrono::steady_clock::time_point m_NextPresent{};
    // The copy draws' programs, made on first use (they live as long as the context).
    GLuint m_CopyVertex = 0;
    GLint m_CopySource = -1;
    GLuint m_CopyVao = 0;
    GLuint m_CopySampler = 0;
    GLuint m_DepthCopyPipeline = 0;
    GLuint m_DepthCopyPixel = 0;
    GLuint m_TexelCopyPipeline = 0;
    GLuint m_TexelCopyPixel = 0;
    GLint m_TexelCopyShift = -1;
    UniformSent m_TexelCopyShiftSent;
    // The fragment counter and the entry points it calls, held in order with the device's calls
    // but outside the call counter's and recorder's sight.
    FragmentCounter m_Fragments;
    Api m_CounterGl;
};


}  // namespace d3d9::gl
