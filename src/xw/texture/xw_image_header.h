// DDS images built from the library's raw image formats: a texture record's format word names a
// pixel format code and a layout; texture creation sizes a buffer, has the header and the pixels
// written into it (twiddled images reordered into rows) and hands it to the DDS loader.
//
// Layouts: 0x70 twiddled one level, 0x71 twiddled with mipmaps, 0x72 row order one level,
// 0x73..0x7c DXT1..DXT5 alternately without and with mipmaps.
// DDS buffer: "DDS ", the 124-byte header (32-byte pixel format block at 76), pixels at 128.
#pragma once

#include <cstddef>
#include <cstdint>

struct XwTexture;

inline constexpr uint32_t kXwLayoutTwiddled = 0x70;
inline constexpr uint32_t kXwLayoutTwiddledMips = 0x71;
inline constexpr uint32_t kXwLayoutRowOrder = 0x72;
inline constexpr uint32_t kXwDdsHeaderBytes = 128;
// The twiddled order interleaves ten bits of each coordinate: squares up to 1024 x 1024.
inline constexpr uint32_t kXwMaxTwiddledSide = 1024;

// Pixel data bytes: each level (a count of 0 is one level) rounded up to 16 bytes; compressed
// levels count one byte per pixel.
uint32_t xwImageDataSize(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t levels,
                         bool compressed);
// Bytes of the whole DDS image, header included; 0 for an unsupported pixel format code.
uint32_t xwGetDDSImageSize(uint32_t width, uint32_t height, uint32_t formatWord);
// Bits per pixel of a pixel format code, 0 when unsupported.
uint32_t xwImageBitsPerPixel(uint32_t pixelCode);

// Writes the header and the pixels into out (outSize bytes, at least the header) from data
// (dataSize bytes). The pixel copy is bounded by both sizes: the record's level count may exceed
// the one the buffer was sized for, and DXT1 holds half the bytes the size rule counts.
// False (with a message) when out cannot hold the header, the code is unsupported or a twiddled
// image's smaller side exceeds kXwMaxTwiddledSide.
bool xwWriteDDSImage(uint8_t* out, size_t outSize, const void* data, size_t dataSize,
                     const XwTexture& record);

// Untwiddles one w x h level of pixelBytes-sized pixels (Morton order squares, side by side or
// stacked when not square). src and dst hold w * h pixels. Does nothing for squares larger than
// kXwMaxTwiddledSide.
void xwUntwiddle(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height, uint32_t pixelBytes);
