/*
 * Describes how each supported format is stored and derives pitches, level sizes and mip counts
 * from that. GetFormatInfo is the base: the size functions and IsDepthFormat all go through it, so
 * a format added there reaches them too. IsRenderTargetFormat keeps its own, narrower list and
 * must be extended separately.
 */
#include "platform/d3d9/d3d9_formats.h"

namespace d3d9 {

// Builds the answer in a local, so *info stays untouched when the format is unknown. info may be
// null when only support is being asked.
bool GetFormatInfo(D3DFORMAT format, FormatInfo* info) {
    FormatInfo result;
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_A2B10G10R10:
        case D3DFMT_G16R16:
        case D3DFMT_G16R16F:
        case D3DFMT_R32F:
        case D3DFMT_Q8W8V8U8: result.blockBytes = 4; break;
        case D3DFMT_R8G8B8: result.blockBytes = 3; break;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8L8:
        case D3DFMT_V8U8:
        case D3DFMT_L16:
        case D3DFMT_R16F: result.blockBytes = 2; break;
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_A4L4: result.blockBytes = 1; break;
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_G32R32F: result.blockBytes = 8; break;
        case D3DFMT_A32B32G32R32F: result.blockBytes = 16; break;
        case D3DFMT_DXT1:
            result.blockBytes = 8;
            result.blockSize = 4;
            break;
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            result.blockBytes = 16;
            result.blockSize = 4;
            break;
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
            result.blockBytes = 2;
            result.depth = true;
            break;
        case D3DFMT_D32:
        case D3DFMT_D24X8:
        case D3DFMT_D32F_LOCKABLE:
            result.blockBytes = 4;
            result.depth = true;
            break;
        case D3DFMT_D24S8:
        case D3DFMT_D24FS8:
        case D3DFMT_INTZ:
            result.blockBytes = 4;
            result.depth = true;
            result.stencil = true;
            break;
        default: return false;
    }
    if (info) {
        *info = result;
    }
    return true;
}

UINT FormatPitch(D3DFORMAT format, UINT width) {
    FormatInfo info;
    if (!GetFormatInfo(format, &info)) {
        return 0;
    }
    // Rounds up to whole blocks: a DXT1 row 5 pixels wide takes (5 + 3) / 4 = 2 blocks, or 16
    // bytes. Rows get no further padding, so R8G8B8 at width 5 is 15 bytes.
    const UINT blocks = (width + info.blockSize - 1) / info.blockSize;
    return blocks * info.blockBytes;
}

UINT FormatLevelSize(D3DFORMAT format, UINT width, UINT height) {
    FormatInfo info;
    if (!GetFormatInfo(format, &info)) {
        return 0;
    }
    // Compressed rows are rows of blocks: DXT5 at 10 x 6 has 2 rows of 3 blocks, giving 48 * 2 =
    // 96 bytes.
    const UINT rows = (height + info.blockSize - 1) / info.blockSize;
    return FormatPitch(format, width) * rows;
}

bool IsRenderTargetFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_A32B32G32R32F:
        case D3DFMT_G16R16F:
        case D3DFMT_R32F:
        case D3DFMT_R16F:
        case D3DFMT_G32R32F:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_R5G6B5: return true;
        default: return false;
    }
}

bool IsDepthFormat(D3DFORMAT format) {
    FormatInfo info;
    return GetFormatInfo(format, &info) && info.depth;
}

UINT FullMipCount(UINT width, UINT height) {
    UINT levels = 1;
    // Each side halves, rounding down, and stops at 1 while the other goes on: 8 x 2, 4 x 1, 2 x
    // 1, 1 x 1 makes 4 levels. A size of 0 x 0 counts as one level.
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

}  // namespace d3d9
