// Decoding of the image files that textures may come from beside DDS and TGA: uncompressed BMP,
// baseline or progressive JPEG and PNG. All give level 0 as 32-bit pixels (B, G, R, A bytes), rows
// top-down; a PNG with an alpha channel is A8R8G8B8, one without X8R8G8B8.
//
// BMP: 14-byte file header ("BM"; 10 le32 pixel data offset), then the info header (14 le32 its
// size, at least 40; 18 le32 width; 22 le32 height, negative for top-down rows; 26 le16 planes 1;
// 28 le16 bits 24 or 32; 30 le32 compression 0). Rows are padded to 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

struct DecodedImage {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;  // X8R8G8B8, or A8R8G8B8 for 32-bit BMP
    std::vector<uint8_t> pixels;
};

// The pixel budget of a decoded image: no more pixels than the device's largest texture, and no
// side longer than that texture's (no texture could hold it).
bool WithinPixelBudget(uint64_t width, uint64_t height);
bool WithinTextureSides(uint64_t width, uint64_t height);

bool LooksLikeBmp(const uint8_t* data, UINT size);
bool LooksLikeJpeg(const uint8_t* data, UINT size);
bool LooksLikePng(const uint8_t* data, UINT size);
// false with *why set for data that is not a well-formed image of the kind, or that holds more
// pixels than the budget. A JPEG is also refused when its data ends before its end marker, and
// before decompression when its scans cannot fill the image whatever their coding: a scan with
// fewer coded bits than its blocks need (an eighth of a bit a block for arithmetic coding, past
// the first 16384 blocks), a component no scan codes, a progressive AC scan before its
// component's DC scan.
bool DecodeBmp(const uint8_t* data, UINT size, DecodedImage* out, const char** why);
bool DecodeJpeg(const uint8_t* data, UINT size, DecodedImage* out, const char** why);
bool DecodePng(const uint8_t* data, UINT size, DecodedImage* out, const char** why);

}  // namespace d3d9
