#include "platform/d3d9/d3dx_surface_load.h"

#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_formats.h"

namespace {

bool IsBlockFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_DXT1:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return true;
        default:
            return false;
    }
}

bool IsConvertible(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_R5G6B5:
            return true;
        default:
            return false;
    }
}

uint32_t Expand(uint32_t value, int bits) {
    return bits == 0 ? 0xFF : (value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}

// One pixel to A8R8G8B8.
uint32_t Decode(D3DFORMAT format, const uint8_t* p) {
    uint32_t v = 0;
    switch (format) {
        case D3DFMT_A8R8G8B8:
            std::memcpy(&v, p, 4);
            return v;
        case D3DFMT_X8R8G8B8:
            std::memcpy(&v, p, 4);
            return v | 0xFF000000u;
        default:
            break;
    }
    uint16_t w;
    std::memcpy(&w, p, 2);
    uint32_t a = 0xFF, r = 0, g = 0, b = 0;
    switch (format) {
        case D3DFMT_A1R5G5B5:
            a = (w & 0x8000) ? 0xFF : 0;
            [[fallthrough]];
        case D3DFMT_X1R5G5B5:
            r = Expand((w >> 10) & 31, 5);
            g = Expand((w >> 5) & 31, 5);
            b = Expand(w & 31, 5);
            break;
        case D3DFMT_A4R4G4B4:
            a = Expand(w >> 12, 4);
            r = Expand((w >> 8) & 15, 4);
            g = Expand((w >> 4) & 15, 4);
            b = Expand(w & 15, 4);
            break;
        default:  // R5G6B5
            r = Expand(w >> 11, 5);
            g = Expand((w >> 5) & 63, 6);
            b = Expand(w & 31, 5);
            break;
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void Encode(D3DFORMAT format, uint32_t argb, uint8_t* p) {
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    uint16_t w = 0;
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            std::memcpy(p, &argb, 4);
            return;
        case D3DFMT_A1R5G5B5:
        case D3DFMT_X1R5G5B5:
            w = static_cast<uint16_t>(((a >= 0x80) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
            break;
        case D3DFMT_A4R4G4B4:
            w = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
            break;
        default:
            w = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            break;
    }
    std::memcpy(p, &w, 2);
}

bool RectInside(const RECT& r, UINT width, UINT height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= static_cast<LONG>(width) && r.bottom <= static_cast<LONG>(height);
}

bool BlockAligned(const RECT& r, UINT width, UINT height) {
    auto edge = [](LONG v, UINT size) { return v % 4 == 0 || static_cast<UINT>(v) == size; };
    return r.left % 4 == 0 && r.top % 4 == 0 && edge(r.right, width) && edge(r.bottom, height);
}

// Where the destination's pixels are written: a lock when the surface allows one, else the CPU
// copy of a default-pool texture level, uploaded afterwards.
class DestinationBits {
public:
    explicit DestinationBits(IDirect3DSurface9* surface) : m_Surface(surface) {
        if (SUCCEEDED(surface->LockRect(&m_Lock, nullptr, 0))) {
            m_Locked = true;
            return;
        }
        IDirect3DTexture9* texture = surface->Container();
        if (texture == nullptr) return;
        std::vector<uint8_t>& shadow = texture->LevelShadow(surface->Level());
        const D3DSURFACE_DESC& desc = surface->Desc();
        if (shadow.empty()) shadow.assign(d3d9::FormatLevelSize(desc.Format, desc.Width, desc.Height), 0);
        m_Lock.pBits = shadow.data();
        m_Lock.Pitch = static_cast<INT>(d3d9::FormatPitch(desc.Format, desc.Width));
        m_Shadow = true;
    }
    ~DestinationBits() {
        if (m_Locked) {
            m_Surface->UnlockRect();
        } else if (m_Shadow && m_Surface->Container()->Owner() != nullptr) {
            m_Surface->Container()->Owner()->Backend().UploadTextureLevel(m_Surface->Container(),
                                                                          m_Surface->Level());
        }
    }
    bool Ok() const { return m_Locked || m_Shadow; }
    uint8_t* Row(UINT y) const {
        return static_cast<uint8_t*>(m_Lock.pBits) + static_cast<size_t>(y) * m_Lock.Pitch;
    }

private:
    IDirect3DSurface9* m_Surface;
    D3DLOCKED_RECT m_Lock{};
    bool m_Locked = false;
    bool m_Shadow = false;
};

}  // namespace

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destSurface, const PALETTEENTRY*, const RECT* destRect,
                                  const void* srcMemory, D3DFORMAT srcFormat, UINT srcPitch,
                                  const PALETTEENTRY*, const RECT* srcRect, DWORD, D3DCOLOR colorKey) {
    if (destSurface == nullptr || srcMemory == nullptr || srcRect == nullptr) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& desc = destSurface->Desc();
    const RECT dst = destRect != nullptr
                         ? *destRect
                         : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (!RectInside(dst, desc.Width, desc.Height) || srcRect->left < 0 || srcRect->top < 0 ||
        srcRect->left >= srcRect->right || srcRect->top >= srcRect->bottom) {
        return D3DERR_INVALIDCALL;
    }
    const bool block = IsBlockFormat(srcFormat);
    if (!(block ? srcFormat == desc.Format : IsConvertible(srcFormat) && IsConvertible(desc.Format))) {
        d3d9::LogOnce(
            ("D3DXLoadSurfaceFromMemory" + std::to_string(srcFormat) + "/" + std::to_string(desc.Format))
                .c_str(),
            "D3DXLoadSurfaceFromMemory: format %u into %u is not supported", srcFormat, desc.Format);
        return D3DXERR_INVALIDDATA;
    }
    const UINT width = static_cast<UINT>(dst.right - dst.left);
    const UINT height = static_cast<UINT>(dst.bottom - dst.top);
    const UINT srcWidth = static_cast<UINT>(srcRect->right - srcRect->left);
    const UINT srcHeight = static_cast<UINT>(srcRect->bottom - srcRect->top);
    if (block && (srcWidth != width || srcHeight != height || !BlockAligned(dst, desc.Width, desc.Height) ||
                  srcRect->left % 4 != 0 || srcRect->top % 4 != 0)) {
        return D3DERR_INVALIDCALL;
    }
    DestinationBits bits(destSurface);
    if (!bits.Ok()) return D3DERR_INVALIDCALL;
    const auto* source = static_cast<const uint8_t*>(srcMemory);
    d3d9::FormatInfo srcInfo;
    d3d9::FormatInfo dstInfo;
    d3d9::GetFormatInfo(srcFormat, &srcInfo);
    d3d9::GetFormatInfo(desc.Format, &dstInfo);

    if (block) {
        const UINT rows = (height + 3) / 4;
        const size_t rowBytes = static_cast<size_t>((width + 3) / 4) * srcInfo.blockBytes;
        for (UINT row = 0; row < rows; ++row) {
            const uint8_t* from = source + static_cast<size_t>(srcRect->top / 4 + row) * srcPitch +
                                  static_cast<size_t>(srcRect->left / 4) * srcInfo.blockBytes;
            std::memcpy(bits.Row(static_cast<UINT>(dst.top) / 4 + row) + (dst.left / 4) * dstInfo.blockBytes,
                        from, rowBytes);
        }
        return D3D_OK;
    }
    for (UINT y = 0; y < height; ++y) {
        const UINT sy = static_cast<UINT>(srcRect->top) + static_cast<UINT>(uint64_t{y} * srcHeight / height);
        uint8_t* out =
            bits.Row(static_cast<UINT>(dst.top) + y) + static_cast<size_t>(dst.left) * dstInfo.blockBytes;
        for (UINT x = 0; x < width; ++x) {
            const UINT sx =
                static_cast<UINT>(srcRect->left) + static_cast<UINT>(uint64_t{x} * srcWidth / width);
            uint32_t argb = Decode(srcFormat, source + static_cast<size_t>(sy) * srcPitch +
                                                  static_cast<size_t>(sx) * srcInfo.blockBytes);
            if (colorKey != 0 && argb == colorKey) argb = 0;
            Encode(desc.Format, argb, out + static_cast<size_t>(x) * dstInfo.blockBytes);
        }
    }
    return D3D_OK;
}
