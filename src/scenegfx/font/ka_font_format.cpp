/*
 * Decodes packed glyph bitmaps into 16-bit texels and supplies the size and colour arithmetic
 * around them. KaFontBitsPerPixel turns a format code into a pixel size, on which the cache stride
 * and the glyph expansion build; 0 marks an unknown code, which expansion refuses. No function
 * keeps state between calls.
 */
#include "scenegfx/font/ka_font_format.h"

namespace {

// Index bits 0, 1 and 2 switch on blue, red and green, and bit 3 picks 0x77 instead of 0xFF: entry
// 11 is 0xFF770077.
constexpr uint32_t kKaFontModeColors[16] = {
    0xFF000000u, 0xFF0000FFu, 0xFFFF0000u, 0xFFFF00FFu, 0xFF00FF00u, 0xFF00FFFFu, 0xFFFFFF00u, 0xFFFFFFFFu,
    0xFF000000u, 0xFF000077u, 0xFF770000u, 0xFF770077u, 0xFF007700u, 0xFF007777u, 0xFF777700u, 0xFF777777u,
};

constexpr uint8_t kKaFontTwoBitLevels[4] = {0, 5, 9, 15};
constexpr uint8_t kKaFontThreeBitLevels[8] = {0, 3, 5, 7, 9, 11, 13, 15};

uint16_t KaFontIntensityTexel(uint32_t intensity) {
    // Each step adds 0x11 to the high byte alone, so 0 gives the empty texel itself and 15 adds
    // 0xFF00.
    return static_cast<uint16_t>(KA_FONT_EMPTY_TEXEL + intensity * 0x1100u);
}

}  // namespace

int32_t KaFontBitsPerPixel(uint32_t code) {
    switch (code) {
        case 2: return 1;
        case 4: return 2;
        case 5:
        case 8:
        case 16: return 4;
        case 17: return 8;
        default: return 0;
    }
}

uint64_t KaFontPageStride(int32_t width, int32_t height, uint32_t code) {
    uint64_t pixels = static_cast<uint64_t>(width < 0 ? 0 : width) * static_cast<uint64_t>(height < 0 ? 0 : height);
    if (code == 5) return pixels / 2;
    if (code == 17) return pixels;
    // Codes 2, 4, 8 and 16 give 1/8, 1/4, 1/2 and 1 byte per pixel, so code 16 takes twice what
    // KaFontCacheStride counts.
    return pixels * code / 16;
}

uint64_t KaFontCacheStride(int32_t width, int32_t height, uint32_t code) {
    uint64_t pixels = static_cast<uint64_t>(width < 0 ? 0 : width) * static_cast<uint64_t>(height < 0 ? 0 : height);
    int32_t bits = KaFontBitsPerPixel(code);
    return bits == 0 ? 0 : pixels * static_cast<uint64_t>(bits) / 8;
}

bool KaFontExpandGlyph(const uint8_t* glyph, uint64_t bytes, int32_t width, int32_t height, uint32_t code,
                       uint16_t* texels, int32_t pitch, int32_t writeWidth, bool keepEmpty) {
    int32_t bits = KaFontBitsPerPixel(code);
    if (bits == 0 || width <= 0 || height <= 0) return false;
    uint64_t needed = (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bits + 7) / 8;
    if (glyph == nullptr || needed > bytes) return false;
    uint64_t bit = 0;
    for (int32_t y = 0; y < height; ++y) {
        uint16_t* row = texels + static_cast<int64_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x, bit += static_cast<uint64_t>(bits)) {
            uint32_t byte = glyph[bit / 8];
            // Pixels are packed from the top bit down with no padding between rows. A 2-bit pixel
            // at bit 10 sits in byte 1 and is shifted right by 4.
            uint32_t shift = 8 - static_cast<uint32_t>(bits) - static_cast<uint32_t>(bit % 8);
            uint32_t value = (byte >> shift) & ((1u << bits) - 1);
            // Cropped columns still advance the bit position; otherwise the next row would start
            // in the wrong place.
            if (x >= writeWidth) continue;
            uint32_t intensity = 0;
            switch (code) {
                case 2: intensity = value != 0 ? 15 : 0; break;
                case 4: intensity = kKaFontTwoBitLevels[value]; break;
                case 8: intensity = kKaFontThreeBitLevels[value & 7]; break;
                case 16: intensity = value; break;
                default: break;
            }
            if (code == 5) {
                // Value 9 (binary 1001) gives luminance 9 * 17 = 0x99 and alpha 5 * 17 = 0x55,
                // hence texel 0x5599.
                uint32_t luminance = kKaFontTwoBitLevels[(value >> 2) & 3] * 17u;
                uint32_t alpha = kKaFontTwoBitLevels[value & 3] * 17u;
                row[x] = static_cast<uint16_t>(alpha << 8 | luminance);
                continue;
            }
            if (code == 17) {
                row[x] = static_cast<uint16_t>(((value >> 4) * 17u) << 8 | (value & 15) * 17u);
                continue;
            }
            // Leaves what the target already holds. Codes 5 and 17 never get here, so they
            // overwrite regardless.
            if (intensity == 0 && keepEmpty) continue;
            row[x] = KaFontIntensityTexel(intensity);
        }
    }
    return true;
}

// 300 gives 512, 256 stays 256 and anything below 2 gives 1; the cap at 2^30 keeps the shift from
// overflowing.
int32_t KaFontNextPow2(int32_t value) {
    int32_t result = 1;
    while (result < value && result < (1 << 30)) result <<= 1;
    return result;
}

uint32_t KaFontModeColor(int32_t mode) {
    return kKaFontModeColors[mode >= 0 && mode < 16 ? mode : 0];
}

uint32_t KaFontModulate(uint32_t color, uint32_t modeColor) {
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
        uint32_t a = (color >> shift) & 0xFF;
        uint32_t b = (modeColor >> shift) & 0xFF;
        // Stretching 255 to 256 first lets 255 by 255 stay 255; other products round down, so 128
        // by 255 gives 127.
        uint32_t product = (a * 256 / 255) * (b * 256 / 255) * 255 / 65536;
        if (product > 255) product = 255;
        out |= product << shift;
    }
    return out;
}
