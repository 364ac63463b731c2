// Texture images handed to the scene layer, read with the size of the bank entry they came in.
//
// Image chunks (tag in file order, then a little-endian size word; the next chunk starts at
// chunk + 8 + (size rounded down to a multiple of 4)):
//   "DDS "  a DDS file                       "DSCK"  16-byte header, then a DDS file
//   "PVRT"  8-byte header, then a DDS file   "GBIX", "DSFN"  skipped
//   "DDM "  container: u16 image count at byte 10; the first image is the first "DSCK" or "PVRT"
//           chunk the image chunk walk finds after it, each further image the chunk right after
//           the previous one
//   "PVMH"  the same with a signed 16-bit count
// DDS words read (from the magic): 2 flags (0x20000 mip count present), 3 height, 4 width,
// 7 mip count, 20 pixel-format flags (4: four-character code), 21 the code, 22 bits per pixel.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

inline constexpr uint32_t KA_IMAGE_TAG_DDS = VoMakeTag("DDS ");
inline constexpr uint32_t KA_IMAGE_TAG_DSCK = VoMakeTag("DSCK");
inline constexpr uint32_t KA_IMAGE_TAG_PVRT = VoMakeTag("PVRT");
inline constexpr uint32_t KA_IMAGE_TAG_GBIX = VoMakeTag("GBIX");
inline constexpr uint32_t KA_IMAGE_TAG_DSFN = VoMakeTag("DSFN");
inline constexpr uint32_t KA_IMAGE_TAG_DDM = VoMakeTag("DDM ");
inline constexpr uint32_t KA_IMAGE_TAG_PVMH = VoMakeTag("PVMH");
inline constexpr uint32_t KA_DDS_MIPMAP_COUNT_FLAG = 0x20000;

// Bytes of the whole DDS file at dds: 128 plus every level rounded up to 4; 0 for an unknown
// pixel layout, a side above 65536 pixels, a header that does not fit in `available` bytes, or a
// file larger than that.
uint32_t KaXwGetDDSSize(const void* dds, uint32_t available);
// The DDS file inside a "DDS ", "DSCK" (+16) or "PVRT" (+8) chunk of `size` bytes, with the bytes
// left after it in *ddsAvailable (may be null); otherwise null after store error 8.
const void* KaXwFindImage(const void* data, uint32_t size, uint32_t* ddsAvailable);

// The chunk after chunk (0 when it leaves the size bytes from chunk).
uint32_t KaImageNextChunk(const void* chunk, uint32_t size);
// From chunk: skips "DDM ", "DSFN", "GBIX" and "PVMH" chunks; the offset of the first "DSCK" or
// "PVRT" chunk, or -1 when another tag (or the end of the data) comes first.
int64_t KaImageChunkWalk(const void* chunk, uint32_t size);

struct KaDdsInfo {
    uint32_t width, height, mipCount;
};
// Width, height and mip count of a DDS header (the caller has checked its size).
KaDdsInfo KaReadDdsInfo(const void* dds);
