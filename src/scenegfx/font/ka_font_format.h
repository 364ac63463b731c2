// The raw font layouts (little-endian, read in place with bounds checks):
//
// Page image (fixed single-byte page):
// | 14 | u16 flags (bit 1: extended, 224 characters instead of 96) |
// | 16 | u16 glyph height | 18 | u16 glyph width | 28 | u32 pixel format code |
// | 32 | glyph bitmaps, one per character from code 32, page stride apart |
//
// Proportional widths: | 0 | "KFPR" | 8 | u32 offset of the width bytes (96 or 224) |
//
// Cache source (Shift-JIS glyphs):
// | 16 | u16 glyph height | 18 | u16 glyph width | 20 | u32 offset of the first kanji table |
// | 24 | u32 offset of the second kanji table | 28 | u32 pixel format code |
// | 32 | first table: codes 0x8140 to 0x839F, cache stride apart |
//
// Pair list: | 4 | u32 byte size of the pairs | 16 | pairs {u32 code, u32 glyph offset}; the
// glyph lies at 16 + offset from the list start |
//
// Hashed source, header: | 16 | u16 height | 18 | u16 width | 28 | u32 format code |
// Hashed source, table: | 8 | u32 data offset | 16 | u32 bucket count | 20 | u32 entry bytes |
// at the data offset: bucket count u32 first-entry indices, then the entries {u32 code,
// u32 glyph offset} (glyph at 16 + offset from the header start); a chain runs from its
// bucket's first entry to an entry whose code and offset are both 0.
//
// Glyph bitmaps run row by row from the top, packed with no gap at a row's end, the most
// significant bits of a byte first. Pixel format codes: 2 (1 bit), 4 (2 bits), 8 and 16
// (4 bits, 8 uses the low three), 5 (4 bits: luminance and alpha pairs), 17 (8 bits).
#pragma once

#include <cstdint>
#include <cstring>

struct KaFontBlob {
    const uint8_t* data = nullptr;
    uint64_t size = 0;

    bool Has(uint64_t offset, uint64_t bytes) const {
        return data != nullptr && offset <= size && bytes <= size - offset;
    }
    uint32_t U32(uint64_t offset) const {
        uint32_t value = 0;
        if (Has(offset, 4)) std::memcpy(&value, data + offset, 4);
        return value;
    }
    uint16_t U16(uint64_t offset) const {
        uint16_t value = 0;
        if (Has(offset, 2)) std::memcpy(&value, data + offset, 2);
        return value;
    }
};

inline constexpr uint16_t KA_FONT_EMPTY_TEXEL = 0x00FF;

// Bits per pixel of a format code, 0 for an unknown code.
int32_t KaFontBitsPerPixel(uint32_t code);
// Bytes from one glyph to the next in a page image: w x h x code / 16 (code 5: w x h / 2,
// code 17: w x h).
uint64_t KaFontPageStride(int32_t width, int32_t height, uint32_t code);
// Bytes from one glyph to the next in the cache-source tables: w x h over the pixels per byte.
uint64_t KaFontCacheStride(int32_t width, int32_t height, uint32_t code);
// Expands a glyph of `bytes` readable bytes into A8L8 texels (row pitch in texels), writing
// the first writeWidth columns of each row. With keepEmpty, pixels of intensity 0 leave the
// texel as it is (the fixed page). False when the code is unknown or the bitmap is shorter
// than the glyph. Rows of odd width are read straight on from the previous row's last bits.
bool KaFontExpandGlyph(const uint8_t* glyph, uint64_t bytes, int32_t width, int32_t height, uint32_t code,
                       uint16_t* texels, int32_t pitch, int32_t writeWidth, bool keepEmpty);
// The smallest power of two at or above value (1 for value <= 1).
int32_t KaFontNextPow2(int32_t value);
// Colour of mode 0-15 (ARGB); other modes give mode 0.
uint32_t KaFontModeColor(int32_t mode);
// The colour multiplied per channel by the mode colour with the layer's integer steps.
uint32_t KaFontModulate(uint32_t color, uint32_t modeColor);
