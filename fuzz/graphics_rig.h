// What the graphics readers' fuzz targets share, made once per process (the replay program runs
// every target in one process, so the layer and the device exist once): the graphics library on
// a recording device with a dynamic vertex ring, the standard shader's variant table (deferred
// builds, so requests are listed and never compiled), the effect runtime's heap, environment and
// drawing device, and the scene graphics layer over a work area of its own with a current render
// environment.
#pragma once

#include <cstdint>

// GCC cannot parse __has_feature(...) in an #if that also tests whether it is defined.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VO_FUZZ_WITH_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VO_FUZZ_WITH_ASAN)
#include <sanitizer/lsan_interface.h>
#define VO_FUZZ_LSAN_ROOT(p, n) __lsan_register_root_region((p), (n))
#else
#define VO_FUZZ_LSAN_ROOT(p, n) ((void)(p), (void)(n))
#endif

#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_ext_texture.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_memory.h"
#include "effect_heap.h"
#include "fuzz_arena.h"
#include "fuzz_target.h"
#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_texture_load.h"
#include "scenegfx/container/ka_object_manager.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/shader/ka_std_shader.h"
#include "scenegfx/system/ka_system.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/texture/xw_texture_loader.h"
#include "recording_device.h"

namespace fuzzgfx {

inline constexpr int32_t kShaderVariantCapacity = 512;

struct GraphicsRig {
    bool ready = false;
    IDirect3DDevice9* device = nullptr;
    KaEnv* env = nullptr;
    void* shaderBuffer = nullptr;
};

inline GraphicsRig MakeGraphicsRig() {
    GraphicsRig rig;
    FuzzQuietEngineOutput();
    if (!FuzzArenaReady()) return rig;
    constexpr uint32_t kRuntimeHeapBytes = 16u << 20;
    void* runtimeArea = nullptr;
    if (FuzzInstallEffectHeap(kRuntimeHeapBytes, &runtimeArea) == nullptr) return rig;
    // Runtime objects in arena pages hold heap blocks of their own: the leak check must see them.
    VO_FUZZ_LSAN_ROOT(runtimeArea, kRuntimeHeapBytes);

    KaInitBlock block{};
    block.frameRate = 60.0f;
    block.displayMode = 1;
    block.screenWidth = block.backBufferWidth = 640;
    block.screenHeight = block.backBufferHeight = 480;
    block.userParamCount = 4;
    block.objectHeapSize = 32 << 20;
    block.textureHeapSize = 8 << 20;
    block.entryWorkSize = 1 << 20;
    block.generalHeapSize = 32 << 20;
    block.debugTextCharCapacity = 16;
    block.debugTextFormatSize = 64;
    block.tempAreaSize = 64 << 10;
    const int32_t areaSize = KaGetWorkAreaSize(&block);
    void* area = areaSize > 0 ? VoMemAllocAligned(static_cast<size_t>(areaSize), 64) : nullptr;
    if (area == nullptr || KaInit(0, 0, 0, &block, area) != 1) return rig;
    VO_FUZZ_LSAN_ROOT(area, static_cast<size_t>(areaSize));

    rig.device = FuzzRecordingDevice();
    if (rig.device == nullptr) return rig;
    xwPrimResetState();
    constexpr UINT kRingBytes = 1u << 20;
    IDirect3DVertexBuffer9* ring = nullptr;
    if (rig.device->CreateVertexBuffer(kRingBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &ring,
                                       nullptr) != D3D_OK)
        return rig;
    xwSetDynamicVertexBuffer(ring, kRingBytes);

    rig.shaderBuffer = VoMemAllocAligned(static_cast<size_t>(xwGetStdShaderBufferSize(kShaderVariantCapacity)), 8);
    if (rig.shaderBuffer == nullptr) return rig;
    KaSetShaderDeferBuild(1);
    xwInitStdShader(xwStdShaderProfile(), rig.shaderBuffer, kShaderVariantCapacity);

    rig.env = new KaEnv(64);
    KaSetCurrentEnv(rig.env);
    g_QmxEnv = new QmxEnv();
    QmxCreateExtTextureManager();
    if (QmxCreateDirectXDevice(rig.device, 640, 480) != 1) return rig;
    rig.ready = true;
    return rig;
}

inline GraphicsRig& Rig() {
    static GraphicsRig rig = MakeGraphicsRig();
    return rig;
}

// Empties the variant table (a run's requests must not fill it for the next run).
inline void ResetShaderTable() {
    xwReleaseShaders();
    xwInitStdShader(xwStdShaderProfile(), Rig().shaderBuffer, kShaderVariantCapacity);
}

// Draws every queued environment entry in the opaque and the translucent pass, then starts the
// next frame: the environment's records go and released containers are freed.
inline void DrawQueuedEntries() {
    KaEnv* env = Rig().env;
    const int32_t count = env->GetEntryCount();
    KaSetDrawingEnv(env);
    for (int32_t i = 0; i < count; ++i) {
        KaQmxEnvEntry* entry = env->GetEntry(i);
        if (entry == nullptr || entry->GetCallback() == nullptr) continue;
        if (entry->GetViewMatrix() != nullptr) KaMatrixIdentity(entry->GetViewMatrix());
        for (int32_t pass = 1; pass <= 2; ++pass) entry->GetCallback()(entry, env, pass);
    }
    KaSetDrawingEnv(nullptr);
    env->ResetFrame();
}

// Two frame ends: models stay released for two, everything else for one.
inline void EndFrames() {
    KaObjectManagerFrame();
    KaObjectManagerFrame();
}

// Every byte of every level of a texture, read through a lock.
inline uint32_t ReadTextureLevels(IDirect3DTexture9* texture) {
    uint32_t sum = 0;
    for (UINT level = 0; texture != nullptr && level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (texture->GetLevelDesc(level, &desc) != D3D_OK) continue;
        if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) continue;
        const UINT size = d3d9::FormatLevelSize(desc.Format, desc.Width, desc.Height);
        const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
        for (UINT i = 0; bytes != nullptr && i < size; ++i) sum += bytes[i];
        texture->UnlockRect(level);
    }
    return sum;
}

inline uint32_t ReadCubeFaces(IDirect3DCubeTexture9* cube) {
    uint32_t sum = 0;
    for (UINT level = 0; cube != nullptr && level < cube->GetLevelCount(); ++level)
        for (int face = 0; face < 6; ++face)
            for (uint8_t b : cube->FaceShadow(static_cast<D3DCUBEMAP_FACES>(face), level)) sum += b;
    return sum;
}

// An image file through the loaders the game calls: the graphics library's texture load, then
// the D3DX creation with a power-of-two resize and a full chain, with the float conversion, at
// a size of its own, and (for DDS files) as a cube map. Every created texture is read whole.
inline void DriveImageFile(const uint8_t* data, size_t size) {
    if (!Rig().ready || size > UINT32_MAX) return;
    const auto length = static_cast<UINT>(size);
    IDirect3DDevice9* device = Rig().device;
    volatile uint32_t sink = 0;
    IDirect3DTexture9* texture = nullptr;
    if (xwLoadTexture(data, length, 0, D3DPOOL_MANAGED, &texture) == 1) sink = sink + ReadTextureLevels(texture);
    if (texture != nullptr) texture->Release();
    D3DXIMAGE_INFO info{};
    if (D3DXGetImageInfoFromFileInMemory(data, length, &info) != D3D_OK) return;
    struct Variant {
        UINT width, height, levels;
        D3DFORMAT format;
    };
    const Variant variants[] = {
        {D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN},
        {D3DX_FROM_FILE, D3DX_FROM_FILE, D3DX_FROM_FILE, D3DFMT_R32F},
        {info.Width / 2 + 1, info.Height / 3 + 1, 2, D3DFMT_FROM_FILE},
    };
    for (const Variant& v : variants) {
        texture = nullptr;
        D3DXIMAGE_INFO source{};
        if (D3DXCreateTextureFromFileInMemoryEx(device, data, length, v.width, v.height, v.levels, 0, v.format,
                                                D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &source, nullptr,
                                                &texture) == D3D_OK)
            sink = sink + ReadTextureLevels(texture) + source.Width;
        if (texture != nullptr) texture->Release();
    }
    if (info.ImageFileFormat == D3DXIFF_DDS) {
        IDirect3DCubeTexture9* cube = nullptr;
        if (D3DXCreateCubeTextureFromFileInMemory(device, data, length, &cube) == D3D_OK)
            sink = sink + ReadCubeFaces(cube);
        if (cube != nullptr) cube->Release();
    }
}

}  // namespace fuzzgfx
