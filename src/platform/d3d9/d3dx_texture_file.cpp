#include "platform/d3d9/d3dx_texture_file.h"

#include <cstdio>
#include <vector>

#include "platform/d3d9/d3d9_texture_source.h"
#include "platform/win32/host_path.h"

namespace {

// Image files past this size are refused before they are read whole.
constexpr long kTextureFileMaxBytes = 256L << 20;

// The file's bytes, or D3DERR_NOTFOUND (logged).
HRESULT ReadImageFile(LPCSTR path, std::vector<uint8_t>* out) {
    std::vector<uint8_t>& bytes = *out;
    std::FILE* file = std::fopen(win32::ResolveHostPath(path).c_str(), "rb");
    if (file == nullptr) {
        d3d9::Log("D3DX texture load: cannot open %s", path);
        return D3DERR_NOTFOUND;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size > 0 && size <= kTextureFileMaxBytes && std::fseek(file, 0, SEEK_SET) == 0) {
        bytes.resize(size_t(size));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
    }
    std::fclose(file);
    if (bytes.empty()) {
        d3d9::Log("D3DX texture load: cannot read %s", path);
        return D3DERR_NOTFOUND;
    }
    return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR path, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, void* palette,
                                     IDirect3DTexture9** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || path == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    const HRESULT hr = ReadImageFile(path, &bytes);
    if (hr != D3D_OK) return hr;
    const d3d9::TextureSourceScope named(path);
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), width, height,
                                               mipLevels, usage, format, pool, filter, mipFilter, colorKey, srcInfo,
                                               palette, texture);
}

HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DCubeTexture9** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || path == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    const HRESULT hr = ReadImageFile(path, &bytes);
    if (hr != D3D_OK) return hr;
    const d3d9::TextureSourceScope named(path);
    return D3DXCreateCubeTextureFromFileInMemory(device, bytes.data(), static_cast<UINT>(bytes.size()), texture);
}
