// Internals of the GL back end, shared by its source files.
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/gl_api.h"
#include "platform/d3d9/gl_formats.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

struct SDL_Window;

namespace d3d9::gl {

// The GL driver and SDL's video layer keep allocations made while a context is created, a program
// is compiled or a draw builds its pipeline variant, for the life of the process; the leak
// checker is not to count them.
struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
#else
    DriverAllocations() {}  // user-provided: a scope guard, not an unused variable
#endif
};

// A uniform of a program with the register range it is fed from.
struct UniformBinding {
    GLint location = -1;
    ShaderConstant constant;
    GLenum glType = 0;
};

struct ProgramInfo {
    GLuint program = 0;
    bool pixel = false;
    std::vector<UniformBinding> uniforms;
    GLint alphaTest = -1;    // pixel programs: ivec2 (function, reference)
    GLint pixelOffset = -1;  // vertex programs: vec2 half-pixel shift in clip space
};

struct FramebufferKey {
    GLuint color[kRenderTargets] = {};
    GLint colorLevel[kRenderTargets] = {};
    GLuint depth = 0;
    bool operator==(const FramebufferKey& other) const;
};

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
    HRESULT CreateSurface(IDirect3DSurface9* surface) override;
    HRESULT CreateShader(Shader* shader) override;
    void DestroyObject(Object* object) override;

    void Clear(DeviceState& state, const RECT& area, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    void Draw(DeviceState& state, const DrawCall& call) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT& sourceRect, IDirect3DSurface9* dest,
                        const RECT& destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT& rect, D3DCOLOR color) override;
    HRESULT ReadSurface(IDirect3DSurface9* source, IDirect3DSurface9* dest) override;
    HRESULT Present(IDirect3DSurface9* backBuffer, UINT interval) override;

    const Api& gl() const { return m_Gl; }
    // Makes this back end's context check and reflect D3DX compiles.
    void SetReflecting(bool on);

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
    bool ApplyPrograms(const DeviceState& state, bool pretransformed);
    void UploadConstants(const DeviceState& state, const ProgramInfo& program);
    bool ApplyVertexInput(const DeviceState& state, const DrawCall& call, bool* pretransformed);
    void ApplyFixedFunctionUniforms(const DeviceState& state);

    GLuint FramebufferFor(const FramebufferKey& key);
    GLuint SurfaceFramebuffer(IDirect3DSurface9* surface);
    void SurfaceTexture(IDirect3DSurface9* surface, GLuint* texture, GLint* level) const;
    bool CreateFixedPrograms();
    GLuint UploadUserVertices(const void* data, UINT bytes, UINT* offset);
    void DropFramebuffersOf(GLuint texture);

    Api m_Gl;
    SDL_Window* m_Window = nullptr;
    bool m_OwnsWindow = false;
    void* m_Context = nullptr;
    GLuint m_Vao = 0;
    GLuint m_Pipeline = 0;
    GLuint m_Samplers[kSamplerSlots] = {};
    GLuint m_UserBuffer = 0;
    UINT m_UserBufferSize = 0;
    UINT m_UserCursor = 0;
    GLuint m_ScratchRead = 0;
    GLuint m_ScratchDraw = 0;
    std::vector<std::pair<FramebufferKey, GLuint>> m_Framebuffers;
    std::unordered_map<const Object*, ProgramInfo> m_Programs;
    ProgramInfo m_FixedVertex;
    ProgramInfo m_FixedPixel;
    GLint m_FixedViewport = -1;
    GLint m_FixedDepthRange = -1;
    GLint m_FixedStage = -1;
    GLint m_FixedStageAlpha = -1;
    GLint m_FixedHasTexture = -1;
    GLint m_FixedTextureFactor = -1;
    uint32_t m_Enabled = 0;  // attribute locations enabled in the VAO
    const ProgramInfo* m_BoundVertex = nullptr;
    const ProgramInfo* m_BoundPixel = nullptr;
    uint32_t m_Forced = kDirtyAll;  // groups a clear or copy disturbed
    FramebufferKey m_BoundKey{};
    std::chrono::steady_clock::time_point m_NextPresent{};
};


}  // namespace d3d9::gl
