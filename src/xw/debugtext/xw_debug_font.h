// The built-in debug font: a 128 x 128 32-bit TGA (18-byte header, top-left origin, BGRA pixels,
// 65554 bytes) of 16 x 16 cells of 8 x 8 pixels in character-code order (code c at column c & 15,
// row c >> 4). Printable ASCII has 5 x 7 glyphs (white, opaque, one pixel from the cell's left and
// top edge at the top); other codes are empty cells. Built once on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kXwDebugFontTgaBytes = 65554;

const std::vector<uint8_t>& xwGetDebugFontTga();
