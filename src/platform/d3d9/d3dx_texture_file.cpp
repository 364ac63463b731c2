#include "platform/d3d9/d3dx_texture_file.h"

#include <cstdio>
#include <vector>

#include "platform/win32/host_path.h"

namespace {

// Image files past this size are refused before they are read whole.
constexpr long kTextureFileMaxBytes = 256L << 20;

}  // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DTexture9** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || path == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    std::FILE* file = std::fopen(win32::ResolveHostPath(path).c_str(), "rb");
    if (file == nullptr) {
        d3d9::Log("D3DX texture load: cannot open %s", path);
        return D3DERR_NOTFOUND;
    }
    std::vector<uint8_t> bytes;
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
    return D3DXCreateTextureFromFileInMemory(device, bytes.data(), static_cast<UINT>(bytes.size()), texture);
}
