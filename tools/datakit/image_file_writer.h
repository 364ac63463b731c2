// Writers of small DDS, TGA, BMP, JPEG and PNG files and "DDM " texture packs for texture-loading tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace imagefile {

struct DdsOptions {
    D3DFORMAT format = D3DFMT_A8R8G8B8;  // DXT1..5 or one of the RGB mask formats
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t levels = 1;     // written with the mip-count flag when above 1
    uint8_t fill = 0x80;     // every pixel byte of level i is fill + i
    int32_t truncateBy = 0;  // bytes cut from the end (corrupt-input cases)
};

// 16- or 32-bit RGB mask sets may be given directly (format ignored when bits != 0).
struct DdsMasks {
    uint32_t bits = 0, r = 0, g = 0, b = 0, a = 0;
};

std::vector<uint8_t> WriteDds(const DdsOptions& options, const DdsMasks& masks = {});

// Uncompressed TGA: pixels are B, G, R(, A) per pixel, rows top-down as given; bottomUp stores
// them bottom row first (the default TGA origin).
std::vector<uint8_t> WriteTga(uint32_t width, uint32_t height, uint32_t bits,
                              const std::vector<uint8_t>& pixels, bool bottomUp = true);

// Uncompressed BMP of 24 or 32 bits: pixels are B, G, R(, A) per pixel, rows top-down as given;
// topDown stores them with a negative height instead of bottom row first.
std::vector<uint8_t> WriteBmp(uint32_t width, uint32_t height, uint32_t bits, const std::vector<uint8_t>& pixels,
                              bool topDown = false);

// JPEG of R, G, B pixels, rows top-down: baseline Huffman, progressive (the encoder's standard
// scan script: DC first for every component, then AC), or sequential arithmetic coding.
enum class JpegCoding { kBaseline, kProgressive, kArithmetic };
std::vector<uint8_t> WriteJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, int quality = 95,
                               JpegCoding coding = JpegCoding::kBaseline);

// PNG of B, G, R, A pixels, rows top-down; withAlpha false drops the alpha channel (RGB file).
std::vector<uint8_t> WritePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& bgra, bool withAlpha = true);

// A single-channel float DDS (FourCC 114, D3DFMT_R32F), values row-major.
std::vector<uint8_t> WriteR32fDds(uint32_t width, uint32_t height, const std::vector<float>& values);

// A cube-map DDS of A8R8G8B8 faces filled with one colour each (+x, -x, +y, -y, +z, -z), one
// level. caps2 0xfe00 is a complete cube; other values make damaged cases, as truncateBy does.
std::vector<uint8_t> WriteCubeDds(uint32_t edge, const uint32_t faceColours[6], uint32_t caps2 = 0xfe00,
                                  int32_t truncateBy = 0);

// A "DDM " pack: names after the 32-byte header, then one sub-chunk per entry: an image
// ("DSCK", image size at 8, the bytes at 16) or, with a tag other than "DSCK", opaque bytes.
struct DdmEntry {
    char tag[5] = "DSCK";
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> WriteDdm(const std::vector<const char*>& names, const std::vector<DdmEntry>& entries);

}  // namespace imagefile
