#include "xw/texture/xw_image_header.h"

#include <algorithm>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "xw/texture/xw_texture_record.h"

namespace {

struct PixelMasks {
    uint32_t bits, r, g, b, a;
    bool alpha;
};

// Bit count and masks written into the DDS pixel format block.
PixelMasks MasksOf(uint32_t code) {
    switch (code) {
        case 0:
        case 1:
        case 9:
        case 10:
            return {8, 0, 0, 0, 0, false};
        case 2:
            return {16, 0x7c00, 0x3e0, 0x1f, 0x8000, true};
        case 3:
            return {16, 0x7c00, 0x3e0, 0x1f, 0, false};
        case 4:
            return {16, 0xf00, 0xf0, 0xf, 0xf000, true};
        case 5:
        case 19:
            return {16, 0xf800, 0x7e0, 0x1f, 0, false};
        case 6:
            return {32, 0xff0000, 0xff00, 0xff, 0xff000000, true};
        case 7:
            return {32, 0xff0000, 0xff00, 0xff, 0, false};
        case 8:
        case 18:
        case 22:
        case 26:
            return {32, 0, 0, 0, 0, false};
        case 11:
            return {16, 0, 0, 0, 0xff00, true};
        case 12:
            return {16, 0xfc00, 0x3e0, 0x1f, 0, false};
        case 13:
        case 14:
        case 17:
        case 25:
            return {16, 0, 0, 0, 0, false};
        case 15:
            return {16, 0, 0xff00, 0xff, 0, false};
        case 16:
            return {16, 0xff00, 0, 0xff, 0, false};
        case 20:
            return {16, 0xf000, 0xf00, 0xf0, 0xf, true};
        case 21:
        case 23:
        case 24:
            return {32, 0xff, 0xff00, 0xff0000, 0xff000000, true};
        default:
            return {0, 0, 0, 0, 0, false};
    }
}

bool IsCompressed(uint32_t layout) {
    return layout >= 0x73 && layout <= 0x7c;
}
bool IsCompressedMips(uint32_t layout) {
    return IsCompressed(layout) && (layout & 1) == 0;
}

// Levels the buffer is sized for: the smaller side as a power of two, down to 4 (DXT) or 1
// (twiddled); 0 for a side that is no power of two in range.
uint32_t DerivedLevels(uint32_t layout, uint32_t width, uint32_t height) {
    const uint32_t side = std::min(width, height);
    const bool dxt = IsCompressedMips(layout);
    if (!dxt && layout != kXwLayoutTwiddledMips) return 0;
    for (uint32_t k = 1; k <= 11; ++k) {
        if (side == (1u << k)) {
            if (dxt) return k >= 2 ? k - 1 : 0;
            return k + 1;
        }
    }
    return 0;
}

void Put32(uint8_t* out, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t LevelBytes(uint32_t w, uint32_t h, uint32_t bits) {
    return uint64_t{w} * h * bits / 8;
}

}  // namespace

uint32_t xwImageBitsPerPixel(uint32_t code) {
    if (code == 22 || code > 26) return 0;
    return MasksOf(code).bits;
}

uint32_t xwImageDataSize(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t levels,
                         bool compressed) {
    uint64_t total = 0;
    const uint32_t count = levels == 0 ? 1 : levels;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t size =
            compressed ? uint64_t(width) * height : uint64_t(width) * height * bitsPerPixel / 8;
        total += (size + 15) & ~uint64_t(15);
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return total > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(total);
}

uint32_t xwGetDDSImageSize(uint32_t width, uint32_t height, uint32_t formatWord) {
    const uint32_t bits = xwImageBitsPerPixel(xwTexturePixelCode(formatWord));
    if (bits == 0) return 0;
    const uint32_t layout = xwTextureLayoutCode(formatWord);
    const uint32_t levels = DerivedLevels(layout, width, height);
    return xwImageDataSize(width, height, bits, levels, IsCompressed(layout)) + kXwDdsHeaderBytes;
}

void xwUntwiddle(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height, uint32_t pixelBytes) {
    const uint32_t side = std::min(width, height);
    if (side == 0 || side > kXwMaxTwiddledSide) return;
    const uint32_t squares = std::max(width, height) / side;
    const uint32_t squarePixels = side * side;
    for (uint32_t j = 0; j < squares; ++j) {
        const uint32_t baseX = width > height ? j * side : 0;
        const uint32_t baseY = width > height ? 0 : j * side;
        for (uint32_t i = 0; i < squarePixels; ++i) {
            uint32_t x = 0, y = 0;
            for (uint32_t k = 0; k < 10; ++k) {
                x |= ((i >> (2 * k)) & 1u) << k;
                y |= ((i >> (2 * k + 1)) & 1u) << k;
            }
            if (x >= side || y >= side) continue;  // a side that is no power of two
            const size_t to = (size_t(baseY + y) * width + baseX + x) * pixelBytes;
            const size_t from = (size_t(j) * squarePixels + i) * pixelBytes;
            std::memcpy(dst + to, src + from, pixelBytes);
        }
    }
}

bool xwWriteDDSImage(uint8_t* out, size_t outSize, const void* data, size_t dataSize,
                     const XwTexture& record) {
    const uint32_t code = xwTexturePixelCode(record.m_FormatWord);
    const uint32_t layout = xwTextureLayoutCode(record.m_FormatWord);
    const PixelMasks masks = MasksOf(code);
    if (outSize < kXwDdsHeaderBytes || xwImageBitsPerPixel(code) == 0) {
        VoPrintError("xwWriteDDSImage: no room for the header or unsupported pixel format %u%s\n", code,
                     d3d9::TextureSourceSuffix().c_str());
        return false;
    }
    const uint32_t width = record.m_Width, height = record.m_Height, levels = xwTextureLevelCount(record);
    const bool twiddled = layout == kXwLayoutTwiddled || layout == kXwLayoutTwiddledMips;
    if (twiddled && std::min(width, height) > kXwMaxTwiddledSide) {
        VoPrintError("xwWriteDDSImage: a twiddled %u x %u image has sides beyond %u pixels%s\n", width, height,
                     kXwMaxTwiddledSide, d3d9::TextureSourceSuffix().c_str());
        return false;
    }
    const bool compressed = IsCompressed(layout);
    std::memset(out, 0, kXwDdsHeaderBytes);
    Put32(out, 0, 0x20534444);
    Put32(out, 4, 124);
    Put32(out, 12, height);
    Put32(out, 16, width);
    Put32(out, 28, levels);
    Put32(out, 76, 32);

    uint32_t flags = 0x100f, pfFlags = 0x40, fourCC = 0, caps = 0x1000;
    if (layout == kXwLayoutTwiddledMips) {
        flags = 0x2100f;
        caps = 0x401008;
    } else if (compressed) {
        const uint32_t dxt = (layout - 0x73) / 2 + 1;
        fourCC = 0x00545844u | ((uint32_t('0') + dxt) << 24);
        flags = IsCompressedMips(layout) ? 0xa1007 : 0x81007;
        pfFlags = 0x4;
        caps = IsCompressedMips(layout) ? 0x401008 : 0x1000;
    }
    if (masks.alpha) pfFlags |= 0x1;
    Put32(out, 8, flags);
    Put32(out, 80, pfFlags);
    Put32(out, 84, fourCC);
    Put32(out, 88, masks.bits);
    Put32(out, 92, masks.r);
    Put32(out, 96, masks.g);
    Put32(out, 100, masks.b);
    Put32(out, 104, masks.a);
    Put32(out, 108, caps);
    Put32(out, 20,
          (flags & 0x8) ? width * masks.bits / 8
                        : xwImageDataSize(width, height, masks.bits, levels, compressed));

    uint8_t* pixels = out + kXwDdsHeaderBytes;
    const size_t room = outSize - kXwDdsHeaderBytes;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    if (twiddled) {
        const uint32_t pixelBytes = masks.bits / 8;
        const uint32_t count = layout == kXwLayoutTwiddled || levels == 0 ? 1 : levels;
        uint32_t w = width, h = height;
        uint64_t offset = 0;
        for (uint32_t i = 0; i < count && src != nullptr; ++i) {
            const uint64_t bytes = LevelBytes(w, h, masks.bits);
            if (offset + bytes > room || offset + bytes > dataSize) break;
            xwUntwiddle(pixels + offset, src + offset, w, h, pixelBytes);
            offset += bytes;
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    } else {
        size_t bytes = xwImageDataSize(width, height, masks.bits, levels, compressed);
        bytes = std::min({bytes, room, dataSize});
        if (src != nullptr) std::memcpy(pixels, src, bytes);
    }
    return true;
}
