/*
 * Turns an image file held in memory into a 2D or cube texture. Parse picks a reader by the
 * leading bytes, and the reader fills a ParsedImage with the description and a pointer to tightly
 * packed pixels. The 2D path then settles format, size and level count, creates the texture, and
 * copies or resamples each level into its CPU shadow before uploading it. The cube path accepts
 * only DDS and copies the levels as stored. Readers check the data length before pixels are read,
 * so the copy loops rely on those checks.
 */
#include "platform/d3d9/d3d9_texture_load.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <utility>

#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/d3d9_image_decode.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_texture_source.h"

namespace {

constexpr UINT kMaxSide = 16384;

// Bytes are combined one by one, so the address needs no alignment. The top byte is widened first
// because shifting a promoted int by 24 could reach its sign bit.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint32_t Le16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// For DDS, pixels points into the caller's file data, which must outlive this struct; otherwise it
// points into converted. A copy of the struct would still point into the original's vector.
struct ParsedImage {
    D3DXIMAGE_INFO info{};
    const uint8_t* pixels = nullptr;  // DDS: the levels as stored
    std::vector<uint8_t> converted;   // TGA: level 0 in the texture format, rows top-down
};

// Formats for the RGB mask sets; the sets no Direct3D 9 format has are refused. A 16-bit set with
// only the alpha mask 0xff00 is stored as A8L8 (its low byte read as luminance).
D3DFORMAT FormatOfMasks(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    struct Set {
        uint32_t bits, r, g, b, a;
        D3DFORMAT format;
    };
    static constexpr Set kSets[] = {
        {16, 0x7c00, 0x3e0, 0x1f, 0x8000, D3DFMT_A1R5G5B5},
        {16, 0x7c00, 0x3e0, 0x1f, 0, D3DFMT_X1R5G5B5},
        {16, 0xf00, 0xf0, 0xf, 0xf000, D3DFMT_A4R4G4B4},
        {16, 0xf800, 0x7e0, 0x1f, 0, D3DFMT_R5G6B5},
        {32, 0xff0000, 0xff00, 0xff, 0xff000000, D3DFMT_A8R8G8B8},
        {32, 0xff0000, 0xff00, 0xff, 0, D3DFMT_X8R8G8B8},
        {32, 0xff, 0xff00, 0xff0000, 0xff000000, D3DFMT_A8B8G8R8},
        {16, 0, 0, 0, 0xff00, D3DFMT_A8L8},
    };
    // All five values must match exactly. Alpha alone separates some rows: 16 bits with 0x7c00,
    // 0x3e0, 0x1f is A1R5G5B5 with alpha mask 0x8000 and X1R5G5B5 with 0.
    for (const Set& s : kSets)
        if (s.bits == bits && s.r == r && s.g == g && s.b == b && s.a == a) return s.format;
    return D3DFMT_UNKNOWN;
}

// Formats for the luminance mask sets (the luminance mask is stored where the red one is).
D3DFORMAT FormatOfLuminanceMasks(uint32_t bits, uint32_t luminance, uint32_t alpha) {
    if (bits == 8 && luminance == 0xff && alpha == 0) return D3DFMT_L8;
    if (bits == 16 && luminance == 0xff && alpha == 0xff00) return D3DFMT_A8L8;
    return D3DFMT_UNKNOWN;
}

// Logs the reason and returns the error code, so a reader can refuse a file in a single return
// statement.
HRESULT Invalid(const char* why) {
    d3d9::Log("D3DX texture load: %s%s", why, d3d9::TextureSourceSuffix().c_str());
    return D3DXERR_INVALIDDATA;
}

// Reads the header at fixed offsets from the file start: 4 magic bytes and a 124-byte header, so
// pixels begin at 128. The caller has already matched the magic. The length check covers one mip
// chain only; the cube loader checks for six itself.
HRESULT ParseDds(const uint8_t* d, UINT size, ParsedImage* out) {
    if (size < 128 || Le32(d + 4) != 124 || Le32(d + 76) != 32) return Invalid("DDS header malformed");
    const uint32_t flags = Le32(d + 8), pfFlags = Le32(d + 80);
    D3DXIMAGE_INFO& info = out->info;
    info.Height = Le32(d + 12);
    info.Width = Le32(d + 16);
    // The stored count is used only if its flag is set, and a count of 0 becomes 1, so MipLevels
    // is at least 1 from here on.
    info.MipLevels = (flags & 0x20000) ? std::max(1u, Le32(d + 28)) : 1;
    if (info.Width == 0 || info.Height == 0 || info.Width > kMaxSide || info.Height > kMaxSide)
        return Invalid("DDS size out of range");
    // Limits the count to a full chain, which also keeps the shifts by level below small. The
    // sides are checked first, so the full count is computed from sane values.
    info.MipLevels = std::min(info.MipLevels, d3d9::FullMipCount(info.Width, info.Height));
    if (pfFlags & 0x4) {
        const uint32_t fourCC = Le32(d + 84);
        switch (fourCC) {
            case D3DFMT_DXT1:
            case D3DFMT_DXT2:
            case D3DFMT_DXT3:
            case D3DFMT_DXT4:
            case D3DFMT_DXT5:
            case D3DFMT_A16B16G16R16F:
            case D3DFMT_R32F:
            case D3DFMT_G32R32F:
            case D3DFMT_A32B32G32R32F:
                // The cast is enough because these D3DFORMAT values equal the codes stored in the
                // file, for the DXT names and the numeric float formats alike.
                info.Format = static_cast<D3DFORMAT>(fourCC);
                break;
            default:
                return Invalid("DDS FourCC not supported");
        }
    } else if (pfFlags & 0x40) {
        // The alpha mask counts only when the pixel format flags declare alpha; otherwise 0 is
        // passed and a format without alpha is matched.
        info.Format = FormatOfMasks(Le32(d + 88), Le32(d + 92), Le32(d + 96), Le32(d + 100),
                                    (pfFlags & 0x1) ? Le32(d + 104) : 0);
        if (info.Format == D3DFMT_UNKNOWN) return Invalid("DDS pixel masks match no format");
    } else if (pfFlags & 0x20000) {
        info.Format = FormatOfLuminanceMasks(Le32(d + 88), Le32(d + 92), (pfFlags & 0x1) ? Le32(d + 104) : 0);
        if (info.Format == D3DFMT_UNKNOWN) return Invalid("DDS luminance masks match no format");
    } else {
        return Invalid("DDS pixel format neither FourCC, RGB nor luminance");
    }
    uint64_t need = 0;
    // Each side halves per level but stops at 1: level 7 of a 256x64 image is 2x1, since 64 >> 7
    // would be 0. The sum is 64-bit so that it cannot wrap before the comparison.
    for (UINT i = 0; i < info.MipLevels; ++i)
        need +=
            d3d9::FormatLevelSize(info.Format, std::max(1u, info.Width >> i), std::max(1u, info.Height >> i));
    if (128 + need > size) return Invalid("DDS data shorter than its levels");
    info.Depth = 1;
    info.ResourceType = D3DRTYPE_TEXTURE;
    info.ImageFileFormat = D3DXIFF_DDS;
    out->pixels = d + 128;
    return D3D_OK;
}

// TGA has no leading signature, so the type, depth and length checks are what refuse unrelated
// data. Output is level 0 only: one byte per pixel for grey, four for colour.
HRESULT ParseTga(const uint8_t* d, UINT size, ParsedImage* out) {
    if (size < 18) return Invalid("file too short");
    const uint32_t type = d[2], bits = d[16], width = Le16(d + 12), height = Le16(d + 14);
    if (d[1] != 0 || (type != 2 && type != 3))
        return Invalid("TGA not an uncompressed true-colour or grey image");
    if (!((type == 2 && (bits == 24 || bits == 32)) || (type == 3 && bits == 8)))
        return Invalid("TGA bit depth");
    if (width == 0 || height == 0) return Invalid("TGA size zero");
    const uint32_t srcBytes = bits / 8;
    // The header's first byte gives the length of an identification field that sits between the
    // 18-byte header and the pixels.
    const uint64_t offset = 18 + d[0];
    // Computed in 64 bits, because two 16-bit sides times 4 bytes can exceed 32 bits.
    if (offset + uint64_t(width) * height * srcBytes > size)
        return Invalid("TGA data shorter than its image");
    D3DXIMAGE_INFO& info = out->info;
    info = {width,
            height,
            1,
            1,
            type == 3 ? D3DFMT_L8 : (bits == 32 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8),
            D3DRTYPE_TEXTURE,
            D3DXIFF_TGA};
    const uint32_t dstBytes = type == 3 ? 1 : 4;
    out->converted.resize(size_t(width) * height * dstBytes);
    const bool topDown = (d[17] & 0x20) != 0;
    for (uint32_t y = 0; y < height; ++y) {
        // Without the top-down bit the file's first row is the bottom one: for height 4, output
        // row 0 reads stored row 3.
        const uint8_t* row = d + offset + size_t(topDown ? y : height - 1 - y) * width * srcBytes;
        uint8_t* dst = out->converted.data() + size_t(y) * width * dstBytes;
        for (uint32_t x = 0; x < width; ++x) {
            if (type == 3) {
                dst[x] = row[x];
                continue;
            }
            // TGA stores blue, green, red, the same byte order as the X8R8G8B8 formats in memory,
            // so three bytes are copied as they are. A 24-bit source gets an opaque fourth byte.
            std::memcpy(dst + x * 4, row + x * srcBytes, 3);
            dst[x * 4 + 3] = bits == 32 ? row[x * srcBytes + 3] : 0xff;
        }
    }
    out->pixels = out->converted.data();
    return D3D_OK;
}

HRESULT ParseDecoded(const uint8_t* d, UINT size, D3DXIMAGE_FILEFORMAT kind, ParsedImage* out) {
    d3d9::DecodedImage image;
    const char* why = nullptr;
    const bool decoded = kind == D3DXIFF_JPG   ? d3d9::DecodeJpeg(d, size, &image, &why)
                         : kind == D3DXIFF_PNG ? d3d9::DecodePng(d, size, &image, &why)
                                               : d3d9::DecodeBmp(d, size, &image, &why);
    // A decoder that returns false has to set why, since Invalid formats it as a string.
    if (!decoded) return Invalid(why);
    out->info = {image.width, image.height, 1, 1, image.format, D3DRTYPE_TEXTURE, kind};
    out->converted = std::move(image.pixels);
    out->pixels = out->converted.data();
    return D3D_OK;
}

HRESULT Parse(const void* data, UINT size, ParsedImage* out) {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    const uint8_t* d = static_cast<const uint8_t*>(data);
    // The constant is "DDS " read as a little-endian word; the size test comes first so that four
    // bytes exist to read.
    if (size >= 4 && Le32(d) == 0x20534444) return ParseDds(d, size, out);
    if (d3d9::LooksLikeBmp(d, size)) return ParseDecoded(d, size, D3DXIFF_BMP, out);
    if (d3d9::LooksLikeJpeg(d, size)) return ParseDecoded(d, size, D3DXIFF_JPG, out);
    if (d3d9::LooksLikePng(d, size)) return ParseDecoded(d, size, D3DXIFF_PNG, out);
    // TGA comes last because it cannot be recognised by a signature, so whatever the other tests
    // reject is tried here.
    return ParseTga(d, size, out);
}

// Single-channel float copy of an 8-bit image: luminance, or the red channel of a colour format.
bool ConvertToR32F(ParsedImage* image) {
    const D3DXIMAGE_INFO& info = image->info;
    UINT bytes = 0, red = 0;
    switch (info.Format) {
        case D3DFMT_L8: bytes = 1; break;
        case D3DFMT_A8L8: bytes = 2; break;
        case D3DFMT_A8R8G8B8:
        // In memory these formats are blue, green, red, alpha, so red is byte 2; in A8B8G8R8 it is
        // byte 0.
        case D3DFMT_X8R8G8B8: bytes = 4, red = 2; break;
        case D3DFMT_A8B8G8R8: bytes = 4; break;
        default: return false;
    }
    const size_t count = size_t(info.Width) * info.Height;
    std::vector<uint8_t> out(count * sizeof(float));
    for (size_t i = 0; i < count; ++i) {
        // Maps 0..255 to 0..1: byte 51 becomes 0.2.
        const float value = float(image->pixels[i * bytes + red]) / 255.0f;
        std::memcpy(out.data() + i * sizeof(float), &value, sizeof value);
    }
    // The result replaces converted only after the loop, because pixels may point into that same
    // vector while it is being read.
    image->converted = std::move(out);
    image->pixels = image->converted.data();
    image->info.Format = D3DFMT_R32F;
    image->info.MipLevels = 1;
    return true;
}

// An exact power stays as it is: 256 gives 256, 300 gives 512, and 0 gives 1.
UINT PowerOfTwoAtLeast(UINT v) {
    UINT p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Only D3DX_DEFAULT rounds up: a 300x200 file then becomes 512x256, while 0 or the other two
// constants keep the file's side.
UINT ResolveSide(UINT requested, UINT fileSide) {
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE || requested == 0) return fileSide;
    if (requested == D3DX_DEFAULT) return PowerOfTwoAtLeast(fileSide);
    return requested;
}

// Point-resamples an uncompressed level into a locked rectangle.
void Resample(const uint8_t* src, UINT srcW, UINT srcH, UINT pixelBytes, const D3DLOCKED_RECT& dst, UINT w,
              UINT h) {
    // Scaling the index by srcH / h rounds down and stays below srcH: going from 4 rows to 2 picks
    // rows 0 and 2, and going from 300 to 512 maps row 511 to 299.
    for (UINT y = 0; y < h; ++y) {
        const uint8_t* row = src + size_t(uint64_t(y) * srcH / h) * srcW * pixelBytes;
        uint8_t* out = static_cast<uint8_t*>(dst.pBits) + size_t(y) * dst.Pitch;
        for (UINT x = 0; x < w; ++x)
            std::memcpy(out + x * pixelBytes, row + size_t(uint64_t(x) * srcW / w) * pixelBytes, pixelBytes);
    }
}

}  // namespace

// Runs the full parse, pixel decoding included, so damaged data fails here too. info may be null
// and is written only on success.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
    ParsedImage image;
    const HRESULT hr = Parse(data, size, &image);
    if (hr == D3D_OK && info != nullptr) *info = image.info;
    return hr;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO* srcInfo,
                                            void*, IDirect3DTexture9** texture) {
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    ParsedImage image;
    HRESULT hr = Parse(data, size, &image);
    if (hr != D3D_OK) return hr;
    // A copy, not a reference: the conversion below changes image.info, while the caller is to
    // receive the file's own format and level count.
    const D3DXIMAGE_INFO fileInfo = image.info;
    // The result can be ignored: if the conversion is refused, the format stays different from
    // R32F and the next check returns D3DERR_NOTAVAILABLE.
    if (format == D3DFMT_R32F && image.info.Format != D3DFMT_R32F) ConvertToR32F(&image);
    const D3DXIMAGE_INFO& info = image.info;
    if (format != D3DFMT_FROM_FILE && format != D3DFMT_UNKNOWN && format != info.Format) {
        d3d9::Log("D3DX texture load: conversion to format %u not supported%s", static_cast<unsigned>(format),
                  d3d9::TextureSourceSuffix().c_str());
        return D3DERR_NOTAVAILABLE;
    }
    const UINT w = ResolveSide(width, info.Width), h = ResolveSide(height, info.Height);
    // Applied to the resolved size, so a TGA wider than the limit can still load when the caller
    // requests smaller sides.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return D3DERR_INVALIDCALL;
    d3d9::FormatInfo fi;
    d3d9::GetFormatInfo(info.Format, &fi);
    const bool compressed = fi.blockSize > 1;
    const bool sameSize = w == info.Width && h == info.Height;
    if (compressed && !sameSize) {
        d3d9::Log("D3DX texture load: compressed image %ux%u cannot be resized to %ux%u%s", info.Width,
                  info.Height, w, h, d3d9::TextureSourceSuffix().c_str());
        return D3DERR_NOTAVAILABLE;
    }
    const UINT full = d3d9::FullMipCount(w, h);
    // D3DX_FROM_FILE takes the file's count; 0 and D3DX_DEFAULT ask for the full chain.
    UINT levels = mipLevels == D3DX_FROM_FILE ? info.MipLevels : mipLevels;
    if (levels == 0 || levels == D3DX_DEFAULT) levels = full;
    levels = std::min(levels, full);
    // A compressed chain cannot be made here: it keeps the levels the file holds.
    if (compressed) levels = std::min(levels, info.MipLevels);

    IDirect3DTexture9* created = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, info.Format, pool, &created, nullptr);
    if (hr != D3D_OK) return hr;
    // Levels are written straight into the texture's storage and uploaded, as the extension
    // library may do for any pool (a default-pool texture cannot be locked).
    const uint8_t* stored = image.pixels;
    for (UINT level = 0; level < levels; ++level) {
        const UINT lw = std::max(1u, w >> level), lh = std::max(1u, h >> level);
        std::vector<uint8_t>& shadow = created->LevelShadow(level);
        D3DLOCKED_RECT target{static_cast<INT>(d3d9::FormatPitch(info.Format, lw)), shadow.data()};
        // Stored levels are copied only at the file's own size; stored then steps through them in
        // order from level 0. Other levels are resampled from level 0, never from the level
        // before. Compressed images never get there, as their size and level count were restricted
        // above.
        if (sameSize && level < info.MipLevels) {
            const size_t bytes = std::min<size_t>(shadow.size(), d3d9::FormatLevelSize(info.Format, lw, lh));
            std::memcpy(shadow.data(), stored, bytes);
            stored += d3d9::FormatLevelSize(info.Format, lw, lh);
        } else {
            Resample(image.pixels, info.Width, info.Height, fi.blockBytes, target, lw, lh);
        }
        // System memory and scratch textures are not used for drawing, so their shadow is all they
        // need.
        if (pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH)
            device->Backend().UploadTextureLevel(created, level);
    }
    if (srcInfo != nullptr) *srcInfo = fileInfo;
    *texture = created;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
    // The default sides round up to powers of two, so a compressed file with other dimensions is
    // refused, because it cannot be resized.
    return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                              IDirect3DCubeTexture9** texture) {
    if (device == nullptr || texture == nullptr || data == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const uint8_t* d = static_cast<const uint8_t*>(data);
    if (size < 128 || Le32(d) != 0x20534444) return Invalid("cube texture: not a DDS file");
    ParsedImage image;
    HRESULT hr = ParseDds(d, size, &image);
    if (hr != D3D_OK) return hr;
    const D3DXIMAGE_INFO& info = image.info;
    constexpr uint32_t kCubeMap = 0x200, kAllFaces = 0xfc00;
    // All seven bits must be set, the cube flag and one per face; a partial cube map would leave
    // the face loop without data.
    if ((Le32(d + 112) & (kCubeMap | kAllFaces)) != (kCubeMap | kAllFaces))
        return Invalid("cube texture: the DDS file is not a cube map with six faces");
    if (info.Width != info.Height) return Invalid("cube texture: faces are not square");
    uint64_t chain = 0;
    for (UINT i = 0; i < info.MipLevels; ++i)
        chain += d3d9::FormatLevelSize(info.Format, std::max(1u, info.Width >> i), std::max(1u, info.Width >> i));
    if (128 + chain * 6 > size) return Invalid("cube texture: DDS data shorter than its six faces");
    IDirect3DCubeTexture9* created = nullptr;
    // MipLevels is at least 1 here, so the request is never 0, which Direct3D takes as a full
    // chain.
    hr = device->CreateCubeTexture(info.Width, info.MipLevels, 0, info.Format, D3DPOOL_MANAGED, &created, nullptr);
    if (hr != D3D_OK) return hr;
    const uint8_t* stored = d + 128;
    for (DWORD face = 0; face < 6; ++face) {
        // The file holds each face's whole chain before the next face. stored runs on across
        // faces, so the texture must have exactly as many levels as the file's chain.
        for (UINT level = 0; level < created->GetLevelCount(); ++level) {
            const auto f = static_cast<D3DCUBEMAP_FACES>(face);
            std::vector<uint8_t>& shadow = created->FaceShadow(f, level);
            const UINT edge = created->Edge(level);
            const size_t bytes = d3d9::FormatLevelSize(info.Format, edge, edge);
            std::memcpy(shadow.data(), stored, std::min(bytes, shadow.size()));
            stored += bytes;
            device->Backend().UploadCubeFace(created, f, level);
        }
    }
    *texture = created;
    return D3D_OK;
}
