#include "platform/d3d9/d3d9_image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_jpeg_scans.h"

namespace d3d9 {

namespace {

constexpr uint32_t kDecodeMaxSide = 16384;

uint32_t DecodeLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t DecodeLe16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    const char* why = "JPEG data malformed or truncated";
};

void JpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->jump, 1);
}

// The decoder pads data that ends early with grey and goes on; here reading past the data ends
// the decode, so short data never costs a whole image's work. (The decoder reads ahead of the
// pixels it gives, so even a whole image without its end marker gets here.)
void JpegWarning(j_common_ptr info, int level) {
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    if (level < 0 && trap->manager.msg_code == JWRN_JPEG_EOF) {
        trap->why = "JPEG data ends before its end marker";
        std::longjmp(trap->jump, 1);
    }
}

void JpegNoMessage(j_common_ptr) {}

// The least coded data a scan needs, in eighths of a bit a block: a block of a sequential
// Huffman scan codes at least its DC symbol and one AC symbol (two bits), a block of a
// progressive DC-first pass at least its DC symbol. Arithmetic coding spends less than a bit on a
// likely symbol, so it has no exact floor: an eighth of a bit a block (a byte for 64 blocks)
// bounds the decoder's work by the data it is given. A flat image costs arithmetic coding a few
// bytes at any size, so the first blocks of an image (a 1024 x 1024 grey image, cheap to
// decode) need no data; past them a flat arithmetic image is refused like a bomb.
constexpr uint64_t kSequentialHuffmanEighths = 16;
constexpr uint64_t kProgressiveDcHuffmanEighths = 8;
constexpr uint64_t kArithmeticEighths = 1;
constexpr uint64_t kArithmeticFreeBlocks = 16384;

// Why the scans cannot fill the image the frame declares, or null. Every component must be coded:
// by a scan that carries the data its blocks need, and in a progressive image by a DC-first scan
// before any of its AC scans (an AC-first image is decoded over a whole coefficient buffer that
// nothing fills). Judged from the markers before the decoder allocates that buffer.
const char* JpegScansCannotFill(const jpeg_decompress_struct& info, const std::vector<JpegScan>& scans) {
    const uint64_t floor = info.arith_code        ? kArithmeticEighths
                           : info.progressive_mode ? kProgressiveDcHuffmanEighths
                                                   : kSequentialHuffmanEighths;
    uint64_t freeBlocks = info.arith_code ? kArithmeticFreeBlocks : 0;
    bool coded[MAX_COMPONENTS] = {};
    for (const JpegScan& scan : scans) {
        int indexes[4];
        int known = 0;
        uint64_t blocks = 0;
        for (int c = 0; c < scan.componentCount; ++c) {
            for (int i = 0; i < info.num_components && i < MAX_COMPONENTS; ++i) {
                const jpeg_component_info& component = info.comp_info[i];
                if (component.component_id != scan.componentIds[c]) continue;
                indexes[known++] = i;
                blocks += uint64_t(component.width_in_blocks) * uint64_t(component.height_in_blocks);
                break;
            }
        }
        const bool codesDc = scan.ss == 0;
        const bool firstPass = !info.progressive_mode || (codesDc && scan.ah == 0);
        if (info.progressive_mode && !codesDc) {
            for (int k = 0; k < known; ++k)
                if (!coded[indexes[k]]) return "JPEG codes a component's AC coefficients before its DC scan";
        }
        if (!firstPass) continue;
        const uint64_t excused = blocks < freeBlocks ? blocks : freeBlocks;
        freeBlocks -= excused;
        if (scan.codedBytes * 64 < (blocks - excused) * floor) return "JPEG declares more blocks than its data can code";
        for (int k = 0; k < known; ++k) coded[indexes[k]] = true;
    }
    for (int i = 0; i < info.num_components && i < MAX_COMPONENTS; ++i)
        if (!coded[i]) return "JPEG leaves a component without a scan";
    return nullptr;
}

}  // namespace

bool WithinPixelBudget(uint64_t width, uint64_t height) {
    static const D3DCAPS9 caps = DefaultCaps();
    return width * height <= uint64_t(caps.MaxTextureWidth) * uint64_t(caps.MaxTextureHeight);
}

bool WithinTextureSides(uint64_t width, uint64_t height) {
    static const D3DCAPS9 caps = DefaultCaps();
    return width <= caps.MaxTextureWidth && height <= caps.MaxTextureHeight;
}

bool LooksLikeBmp(const uint8_t* data, UINT size) {
    return data != nullptr && size >= 2 && data[0] == 'B' && data[1] == 'M';
}

bool LooksLikeJpeg(const uint8_t* data, UINT size) {
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeBmp(const uint8_t* d, UINT size, DecodedImage* out, const char** why) {
    if (size < 54) return *why = "BMP shorter than its headers", false;
    const uint32_t offset = DecodeLe32(d + 10), infoSize = DecodeLe32(d + 14);
    const int32_t width = static_cast<int32_t>(DecodeLe32(d + 18));
    const int32_t rawHeight = static_cast<int32_t>(DecodeLe32(d + 22));
    const uint32_t planes = DecodeLe16(d + 26), bits = DecodeLe16(d + 28), compression = DecodeLe32(d + 30);
    if (infoSize < 40 || uint64_t(14) + infoSize > size) return *why = "BMP info header malformed", false;
    if (planes != 1 || (bits != 24 && bits != 32) || compression != 0)
        return *why = "BMP not an uncompressed 24- or 32-bit image", false;
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -int64_t(rawHeight) : int64_t(rawHeight);
    if (width <= 0 || height <= 0 || uint32_t(width) > kDecodeMaxSide || height > kDecodeMaxSide)
        return *why = "BMP size out of range", false;
    if (!WithinPixelBudget(uint64_t(width), uint64_t(height))) return *why = "BMP has more pixels than a texture", false;
    if (!WithinTextureSides(uint64_t(width), uint64_t(height))) return *why = "BMP is wider or taller than a texture", false;
    const uint64_t pixelBytes = bits / 8;
    const uint64_t rowBytes = (uint64_t(width) * pixelBytes + 3) & ~uint64_t(3);
    if (uint64_t(offset) + rowBytes * uint64_t(height) > size) return *why = "BMP data shorter than its image", false;
    out->width = static_cast<UINT>(width);
    out->height = static_cast<UINT>(height);
    out->format = bits == 32 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    out->pixels.assign(size_t(width) * size_t(height) * 4, 0);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = d + offset + rowBytes * uint64_t(topDown ? y : height - 1 - y);
        uint8_t* dst = out->pixels.data() + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x) {
            std::memcpy(dst + x * 4, row + x * pixelBytes, 3);
            dst[x * 4 + 3] = bits == 32 ? row[x * pixelBytes + 3] : 0xFF;
        }
    }
    return true;
}

bool DecodeJpeg(const uint8_t* d, UINT size, DecodedImage* out, const char** why) {
    const std::vector<JpegScan> scans = JpegListScans(d, size);
    jpeg_decompress_struct info;
    JpegErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = JpegErrorExit;
    trap.manager.output_message = JpegNoMessage;
    trap.manager.emit_message = JpegWarning;
    // Nothing with a destructor is made between here and the last decoder call.
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        out->pixels.clear();
        *why = trap.why;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, d, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return *why = "JPEG header missing", false;
    }
    if (!WithinPixelBudget(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return *why = "JPEG has more pixels than a texture", false;
    }
    if (!WithinTextureSides(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return *why = "JPEG is wider or taller than a texture", false;
    }
    if (const char* refusal = JpegScansCannotFill(info, scans)) {
        jpeg_destroy_decompress(&info);
        return *why = refusal, false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width == 0 || info.output_height == 0 || info.output_width > kDecodeMaxSide ||
        info.output_height > kDecodeMaxSide || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return *why = "JPEG size or components out of range", false;
    }
    out->width = info.output_width;
    out->height = info.output_height;
    out->format = D3DFMT_X8R8G8B8;
    out->pixels.assign(size_t(out->width) * out->height * 4, 0);
    // The row comes from the decoder's own pool, so an error jump leaks nothing.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, out->width * 3, 1);
    const JSAMPROW row = rows[0];
    while (info.output_scanline < info.output_height) {
        const size_t y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint8_t* dst = out->pixels.data() + y * out->width * 4;
        for (UINT x = 0; x < out->width; ++x) {
            dst[x * 4 + 0] = row[x * 3 + 2];
            dst[x * 4 + 1] = row[x * 3 + 1];
            dst[x * 4 + 2] = row[x * 3 + 0];
            dst[x * 4 + 3] = 0xFF;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace d3d9
