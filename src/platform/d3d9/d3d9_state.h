// The device's complete state record and the groups that setters mark dirty for the back end.
#pragma once

#include <array>

#include "platform/d3d9/d3d9_resources.h"

namespace d3d9 {

// Sampler slots: pixel samplers 0..15, the displacement sampler, vertex samplers 0..3.
inline constexpr UINT kSamplerSlots = 21;
inline constexpr UINT kPixelSamplers = 16;
inline constexpr UINT kStreams = 16;
inline constexpr UINT kRenderTargets = 4;
inline constexpr UINT kVertexConstants = 256;
inline constexpr UINT kPixelConstants = 224;
inline constexpr UINT kIntConstants = 16;
inline constexpr UINT kBoolConstants = 16;
inline constexpr UINT kLights = 8;
inline constexpr UINT kClipPlanes = 6;
inline constexpr UINT kWorldMatrices = 4;
inline constexpr UINT kTransformSlots = 2 + 8 + kWorldMatrices;  // view, projection, textures, worlds
// Float registers are stamped with their last write in blocks of this many.
inline constexpr UINT kConstantBlock = 4;
static_assert(kVertexConstants % kConstantBlock == 0 && kPixelConstants % kConstantBlock == 0);

// Maps a D3D sampler index (0..15, 256..260) to its slot; false for other values.
bool SamplerSlot(DWORD sampler, UINT* slot);
// Maps a transform state to its slot; false for transforms the device does not store.
bool TransformSlot(D3DTRANSFORMSTATETYPE state, UINT* slot);

enum DirtyBits : uint32_t {
    kDirtyBlend = 1u << 0,
    kDirtyDepthStencil = 1u << 1,
    kDirtyRaster = 1u << 2,      // cull, fill, colour write, depth bias, scissor enable
    kDirtyAlphaTest = 1u << 3,
    kDirtyViewport = 1u << 4,
    kDirtyScissor = 1u << 5,
    kDirtyTextures = 1u << 6,
    kDirtySamplers = 1u << 7,
    kDirtyStages = 1u << 8,
    kDirtyShaders = 1u << 9,
    kDirtyVertexConstants = 1u << 10,
    kDirtyPixelConstants = 1u << 11,
    kDirtyVertexInput = 1u << 12,
    kDirtyFramebuffer = 1u << 13,
    kDirtyFixedFunction = 1u << 14,  // transforms, lights, material, fog: stored as data
    kDirtyAll = 0xFFFFFFFFu,
};

// The dirty group a render state belongs to.
uint32_t RenderStateGroup(DWORD state);

struct StreamBinding {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
    UINT frequency = 1;
};

struct LightSlot {
    D3DLIGHT9 light{};
    bool set = false;
    bool enabled = false;
};

struct DeviceState {
    std::array<DWORD, D3D9_RENDER_STATE_COUNT> renderStates{};
    std::array<std::array<DWORD, D3D9_SAMPLER_STATE_COUNT>, kSamplerSlots> samplerStates{};
    std::array<std::array<DWORD, D3D9_TEXTURE_STAGE_STATE_COUNT>, D3D9_TEXTURE_STAGE_COUNT> stageStates{};
    std::array<IDirect3DBaseTexture9*, kSamplerSlots> textures{};  // each holds a reference
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    std::array<IDirect3DSurface9*, kRenderTargets> renderTargets{};  // each holds a reference
    IDirect3DSurface9* depthStencil = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    DWORD fvf = 0;
    std::array<StreamBinding, kStreams> streams{};
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    std::array<std::array<float, 4>, kVertexConstants> vsConstF{};
    std::array<std::array<float, 4>, kPixelConstants> psConstF{};
    // The float register writes so far, and each block of registers' count at its last write: a
    // reader that noted the count can tell which registers were written since.
    uint64_t floatWrites = 0;
    std::array<uint64_t, kVertexConstants / kConstantBlock> vsConstWritten{};
    std::array<uint64_t, kPixelConstants / kConstantBlock> psConstWritten{};
    std::array<std::array<int, 4>, kIntConstants> vsConstI{};
    std::array<std::array<int, 4>, kIntConstants> psConstI{};
    std::array<BOOL, kBoolConstants> vsConstB{};
    std::array<BOOL, kBoolConstants> psConstB{};
    std::array<D3DMATRIX, kTransformSlots> transforms{};
    D3DMATERIAL9 material{};
    std::array<LightSlot, kLights> lights{};
    std::array<std::array<float, 4>, kClipPlanes> clipPlanes{};
    uint32_t dirty = kDirtyAll;
};

}  // namespace d3d9
