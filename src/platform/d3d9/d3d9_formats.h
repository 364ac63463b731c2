// Storage facts of the surface formats the stand-in knows.
#pragma once

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

struct FormatInfo {
    UINT blockBytes = 0;   // bytes of one pixel, or of one 4x4 block when compressed
    UINT blockSize = 1;    // 1, or 4 for block-compressed formats
    bool depth = false;
    bool stencil = false;
};

// False for formats the stand-in cannot store.
bool GetFormatInfo(D3DFORMAT format, FormatInfo* info);

// Row pitch and byte size of one image level (0 for unknown formats).
UINT FormatPitch(D3DFORMAT format, UINT width);
UINT FormatLevelSize(D3DFORMAT format, UINT width, UINT height);

// Formats a render-target texture may use.
bool IsRenderTargetFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);

// Number of levels of a full chain down to 1x1.
UINT FullMipCount(UINT width, UINT height);

}  // namespace d3d9
