/*
 * Creates Direct3D 9 textures from image files held in memory. xwLoadTexture reads the image's own
 * size and level count first, settles the size to ask for, and creates the texture; when that
 * fails and the reload setting is on, it tries again with smaller sides. The HRESULT of the last
 * step lands in one global, so a caller that got -1 must read it before another load replaces it.
 */
#include "xw/texture/xw_texture_loader.h"

#include <cstdio>

#include "app/app_dev_settings.h"
#include "platform/d3d9/d3d9_texture_load.h"
#include "platform/win32/debug_output.h"
#include "xw/device/xw_device.h"

namespace {

HRESULT g_LastTextureResult = D3D_OK;

// Enough for a side of 4096, which reaches 16 at the eighth halving.
constexpr int kMaxRetries = 8;

// Halves a side but skips the values between 16 and 32: 100 gives 50, then 50 gives 16 because 25
// is below 32. A side under 16 grows to 16.
UINT HalvedSide(UINT side) {
    const UINT half = side / 2;
    return half < 32 ? 16 : half;
}

}  // namespace

HRESULT xwCreateTextureFromFileInMemory(const void* data, uint32_t dataSize, DWORD usage, D3DPOOL pool,
                                        uint32_t mipLevels, uint32_t width, uint32_t height,
                                        IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileInMemoryEx(xwGetDevice(), data, dataSize, width, height, mipLevels, usage,
                                               D3DFMT_UNKNOWN, pool, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                               nullptr, texture);
}

void xwSetLastTextureResult(HRESULT result) {
    g_LastTextureResult = result;
}
HRESULT xwGetLastTextureResult() {
    return g_LastTextureResult;
}

int32_t xwLoadTexture(const void* data, uint32_t dataSize, DWORD usage, D3DPOOL pool,
                      IDirect3DTexture9** texture) {
    D3DXIMAGE_INFO info{};
    HRESULT hr = D3DXGetImageInfoFromFileInMemory(data, dataSize, &info);
    if (hr < 0) {
        // Kept too, so the caller's report names why nothing was created.
        xwSetLastTextureResult(hr);
        return -1;
    }
    // These defaults make D3DX keep the file's size instead of rounding it to a power of two.
    UINT width = D3DX_DEFAULT_NONPOW2, height = D3DX_DEFAULT_NONPOW2;
    if (App_IsForceTexMaxSize()) {
        width = info.Width;
        height = info.Height;
        // The sides are limited separately, so the proportions can change: 2048 x 2048 under
        // limits of 512 and 256 becomes 512 x 256.
        if (App_GetForceTexMaxWidth() < static_cast<float>(width))
            width = static_cast<UINT>(App_GetForceTexMaxWidth());
        if (App_GetForceTexMaxHeight() < static_cast<float>(height))
            height = static_cast<UINT>(App_GetForceTexMaxHeight());
    }
    hr = xwCreateTextureFromFileInMemory(data, dataSize, usage, pool, info.MipLevels, width, height, texture);
    if (hr < 0 && App_IsForceReloadResizedTex()) {
        // The halving starts from the file's size: 1024 x 256 is tried as 512 x 128, 256 x 64 and
        // so on.
        width = info.Width;
        height = info.Height;
        for (int i = 0; i < kMaxRetries; ++i) {
            width = HalvedSide(width);
            height = HalvedSide(height);
            char line[96];
            std::snprintf(line, sizeof line, "ReloadResizedTex: size = 0x%x, w = %d, h = %d\n", dataSize,
                          static_cast<int>(width), static_cast<int>(height));
            OutputDebugStringA(line);
            hr = xwCreateTextureFromFileInMemory(data, dataSize, usage, pool, info.MipLevels, width, height,
                                                 texture);
            // At 16 x 16 a further pass would repeat the same request.
            if (hr >= 0 || (width == 16 && height == 16)) break;
        }
    }
    xwSetLastTextureResult(hr);
    return hr >= 0 ? 1 : -1;
}

int32_t xwLoadTextureDefault(IDirect3DTexture9** texture, const void* data, uint32_t dataSize) {
    return xwLoadTexture(data, dataSize, 0, D3DPOOL_DEFAULT, texture);
}
