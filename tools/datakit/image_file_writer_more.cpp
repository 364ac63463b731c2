/*
 * Builds BMP and JPEG images, "DDM " packs and two special kinds of DDS in memory. Except for
 * JPEG, which libjpeg encodes, the layouts are made by hand: the vector is grown with zeros and
 * little-endian fields are patched in by offset, in the pack partly after the data they measure.
 * Both DDS writers start from the same 128-byte header and append 32-bit words to it.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "datakit/image_file_writer.h"

namespace imagefile {
namespace {

// Writes only the low `bytes` bytes of v, so the same helper serves 16- and 32-bit fields. The
// target range must already exist.
void PutLe(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> WriteBmp(uint32_t width, uint32_t height, uint32_t bits, const std::vector<uint8_t>& pixels,
                              bool topDown) {
    const uint32_t pixelBytes = bits / 8;
    // BMP rows are padded to a multiple of 4: three 24-bit pixels are 9 bytes, stored as 12. The
    // padding stays zero from the vector's initial fill.
    const uint32_t rowBytes = (width * pixelBytes + 3) & ~3u;
    std::vector<uint8_t> b(54 + size_t(rowBytes) * height, 0);
    b[0] = 'B', b[1] = 'M';
    PutLe(b, 2, uint32_t(b.size()), 4);
    // Pixels start after the 14-byte file header and the 40-byte info header.
    PutLe(b, 10, 54, 4);
    PutLe(b, 14, 40, 4);
    PutLe(b, 18, width, 4);
    // The negative height is stored in two's complement: 4 becomes 0xfffffffc.
    PutLe(b, 22, topDown ? uint32_t(-int32_t(height)) : height, 4);
    PutLe(b, 26, 1, 2);
    PutLe(b, 28, bits, 2);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t stored = topDown ? y : height - 1 - y;
        std::memcpy(b.data() + 54 + size_t(stored) * rowBytes, pixels.data() + size_t(y) * width * pixelBytes,
                    size_t(width) * pixelBytes);
    }
    return b;
}

std::vector<uint8_t> WriteJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, int quality,
                               JpegCoding coding) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager has to be in place before the compressor is created, because creation
    // itself can report errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer itself. The pointer and size are final only after
    // jpeg_finish_compress, and the caller must free the memory.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Defaults depend on the input colour space, so that is set first. They also reset quality and
    // coding, so those choices must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (coding == JpegCoding::kProgressive) jpeg_simple_progression(&info);
    if (coding == JpegCoding::kArithmetic) info.arith_code = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        // libjpeg's row type is not const, though it only reads the row. Each write advances
        // next_scanline, which drives the loop.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> WriteDdm(const std::vector<const char*>& names, const std::vector<DdmEntry>& entries) {
    std::vector<uint8_t> b(32, 0);
    std::memcpy(b.data(), "DDM ", 4);
    uint32_t textures = 0;
    // Only image entries count as textures; opaque ones are still written below.
    for (const DdmEntry& e : entries) textures += std::memcmp(e.tag, "DSCK", 4) == 0 ? 1 : 0;
    PutLe(b, 10, textures, 2);
    for (const char* name : names) b.insert(b.end(), name, name + std::strlen(name) + 1);
    while (b.size() % 4 != 0) b.push_back(0);
    // Measured from byte 8 to the first sub-chunk. Names "a" and "bc" take 5 bytes with
    // terminators, 37 is padded to 40, and the field holds 32.
    PutLe(b, 4, uint32_t(b.size() - 8), 4);
    for (const DdmEntry& e : entries) {
        const bool image = std::memcmp(e.tag, "DSCK", 4) == 0;
        const size_t at = b.size();
        // An image carries 8 extra bytes, its size and a zero word: 100 image bytes give a data
        // size of 108 and a sub-chunk of 116. No padding follows, so the next one starts directly
        // behind.
        const size_t data = image ? 8 + e.bytes.size() : e.bytes.size();
        b.resize(at + 8 + data, 0);
        std::memcpy(b.data() + at, e.tag, 4);
        PutLe(b, at + 4, uint32_t(data), 4);
        if (image) {
            PutLe(b, at + 8, uint32_t(e.bytes.size()), 4);
            std::memcpy(b.data() + at + 16, e.bytes.data(), e.bytes.size());
        } else {
            std::memcpy(b.data() + at + 8, e.bytes.data(), e.bytes.size());
        }
    }
    return b;
}

}  // namespace imagefile

namespace imagefile {

namespace {

// A DDS header of one level: FourCC (pixel-format flag 0x4) or 32-bit A8R8G8B8 masks (0x41).
std::vector<uint8_t> DdsHeader(uint32_t width, uint32_t height, uint32_t fourCC, uint32_t caps, uint32_t caps2) {
    std::vector<uint8_t> b(128, 0);
    PutLe(b, 0, 0x20534444, 4);
    PutLe(b, 4, 124, 4);
    PutLe(b, 8, 0x1007, 4);
    PutLe(b, 12, height, 4);
    PutLe(b, 16, width, 4);
    PutLe(b, 28, 1, 4);
    PutLe(b, 76, 32, 4);
    // A FourCC of 0 selects the mask form.
    if (fourCC != 0) {
        PutLe(b, 80, 0x4, 4);
        PutLe(b, 84, fourCC, 4);
    } else {
        PutLe(b, 80, 0x41, 4);
        PutLe(b, 88, 32, 4);
        PutLe(b, 92, 0xff0000, 4);
        PutLe(b, 96, 0xff00, 4);
        PutLe(b, 100, 0xff, 4);
        PutLe(b, 104, 0xff000000u, 4);
    }
    PutLe(b, 108, caps, 4);
    PutLe(b, 112, caps2, 4);
    return b;
}

void Append32(std::vector<uint8_t>& b, uint32_t v) {
    b.resize(b.size() + 4);
    PutLe(b, b.size() - 4, v, 4);
}

}  // namespace

std::vector<uint8_t> WriteR32fDds(uint32_t width, uint32_t height, const std::vector<float>& values) {
    std::vector<uint8_t> b = DdsHeader(width, height, 114, 0x1000, 0);  // FourCC 114: D3DFMT_R32F
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        uint32_t bits = 0;
        // Too few values are filled up with 0; surplus ones are ignored.
        const float v = i < values.size() ? values[i] : 0.0f;
        // Copies the bit pattern without converting the number: 1.0f becomes 0x3f800000.
        std::memcpy(&bits, &v, sizeof bits);
        Append32(b, bits);
    }
    return b;
}

std::vector<uint8_t> WriteCubeDds(uint32_t edge, const uint32_t faceColours[6], uint32_t caps2, int32_t truncateBy) {
    // The caps add the complex-surface bit 0x8 to the texture bit 0x1000. With edge 2 the file is
    // 128 + 6 * 4 * 4 = 224 bytes before any cut.
    std::vector<uint8_t> b = DdsHeader(edge, edge, 0, 0x1008, caps2);
    for (int face = 0; face < 6; ++face)
        for (uint32_t i = 0; i < edge * edge; ++i) Append32(b, faceColours[face]);
    // Clamped at both ends: a negative cut removes nothing, an oversized one everything.
    b.resize(b.size() - std::min<size_t>(b.size(), size_t(std::max(0, truncateBy))));
    return b;
}

}  // namespace imagefile
