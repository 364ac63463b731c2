/*
 * Builds DDS, TGA and PNG images as byte vectors in memory, touching no disk. DDS and TGA are laid
 * out by hand: a zeroed header is patched by offset and the pixel data is appended behind it,
 * constant bytes for DDS and the caller's rows for TGA. PNG goes through libpng's simplified API
 * instead. The calls share no state, so they can be made in any order.
 */
#include "datakit/image_file_writer.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace imagefile {
namespace {

// Low byte first on any host. Nothing grows here, so b must already reach at + 4.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A format outside the list gives all zeros, DXT included; WriteDds reads the zero alpha mask as
// "no alpha channel".
DdsMasks MasksOf(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_A1R5G5B5:
            return {16, 0x7c00, 0x3e0, 0x1f, 0x8000};
        case D3DFMT_X1R5G5B5:
            return {16, 0x7c00, 0x3e0, 0x1f, 0};
        case D3DFMT_A4R4G4B4:
            return {16, 0xf00, 0xf0, 0xf, 0xf000};
        case D3DFMT_R5G6B5:
            return {16, 0xf800, 0x7e0, 0x1f, 0};
        case D3DFMT_A8R8G8B8:
            return {32, 0xff0000, 0xff00, 0xff, 0xff000000};
        case D3DFMT_X8R8G8B8:
            return {32, 0xff0000, 0xff00, 0xff, 0};
        case D3DFMT_A8B8G8R8:
            return {32, 0xff, 0xff00, 0xff0000, 0xff000000};
        default:
            return {};
    }
}

bool IsDxt(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

size_t LevelBytes(D3DFORMAT f, uint32_t bits, uint32_t w, uint32_t h) {
    // DXT sizes count 4x4 blocks, rounded up: a 1x1 DXT1 level still takes 8 bytes, a 6x4 DXT5
    // level 2 * 1 * 16 = 32.
    if (IsDxt(f)) return size_t((w + 3) / 4) * ((h + 3) / 4) * (f == D3DFMT_DXT1 ? 8 : 16);
    return size_t(w) * h * bits / 8;
}

}  // namespace

std::vector<uint8_t> WriteDds(const DdsOptions& o, const DdsMasks& given) {
    const DdsMasks m = given.bits != 0 ? given : MasksOf(o.format);
    std::vector<uint8_t> b(128, 0);
    Put32(b, 0, 0x20534444);
    Put32(b, 4, 124);
    Put32(b, 8, 0x1007 | (o.levels > 1 ? 0x20000 : 0));
    Put32(b, 12, o.height);
    Put32(b, 16, o.width);
    Put32(b, 28, o.levels);
    Put32(b, 76, 32);
    if (IsDxt(o.format)) {
        Put32(b, 80, 0x4);
        Put32(b, 84, static_cast<uint32_t>(o.format));
    } else {
        // 0x41 when there is an alpha mask, 0x40 when there is none.
        Put32(b, 80, 0x40 | (m.a != 0 ? 0x1 : 0));
        Put32(b, 88, m.bits);
        Put32(b, 92, m.r);
        Put32(b, 96, m.g);
        Put32(b, 100, m.b);
        Put32(b, 104, m.a);
    }
    Put32(b, 108, 0x1000);
    uint32_t w = o.width, h = o.height;
    // Sides halve but stop at 1, so 8x2 goes on as 4x1, 2x1, 1x1.
    for (uint32_t i = 0; i < std::max(1u, o.levels); ++i) {
        b.insert(b.end(), LevelBytes(o.format, m.bits, w, h), uint8_t(o.fill + i));
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    // The inner min keeps the unsigned subtraction from wrapping: a cut longer than the file
    // leaves it empty, and a negative one cuts nothing.
    b.resize(b.size() - std::min<size_t>(b.size(), size_t(std::max(0, o.truncateBy))));
    return b;
}

std::vector<uint8_t> WriteTga(uint32_t width, uint32_t height, uint32_t bits,
                              const std::vector<uint8_t>& pixels, bool bottomUp) {
    std::vector<uint8_t> b(18, 0);
    // Type 3 is greyscale, type 2 true colour.
    b[2] = bits == 8 ? 3 : 2;
    b[12] = uint8_t(width);
    b[13] = uint8_t(width >> 8);
    b[14] = uint8_t(height);
    b[15] = uint8_t(height >> 8);
    b[16] = uint8_t(bits);
    // The low bits give the alpha depth; 0x20 marks a top-left origin.
    b[17] = uint8_t((bits == 32 ? 8 : 0) | (bottomUp ? 0 : 0x20));
    const size_t row = size_t(width) * bits / 8;
    for (uint32_t y = 0; y < height; ++y) {
        // For height 3 stored bottom-up the rows are taken as 2, 1, 0. The pixels must hold height
        // * row bytes.
        const uint32_t src = bottomUp ? height - 1 - y : y;
        b.insert(b.end(), pixels.begin() + src * row, pixels.begin() + (src + 1) * row);
    }
    return b;
}

std::vector<uint8_t> WritePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& bgra, bool withAlpha) {
    png_image image;
    // libpng requires the structure zeroed before its version is set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels = bgra;
    if (!withAlpha) {
        image.format = PNG_FORMAT_BGR;
        pixels.clear();
        // Copies three bytes of every four; an incomplete pixel at the end is dropped.
        for (size_t i = 0; i + 3 < bgra.size(); i += 4) pixels.insert(pixels.end(), bgra.begin() + i, bgra.begin() + i + 3);
    }
    png_alloc_size_t size = 0;
    // Without a buffer the call only reports the size needed; the second call writes. Stride 0
    // means tightly packed rows. Either failure returns an empty vector.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

}  // namespace imagefile
