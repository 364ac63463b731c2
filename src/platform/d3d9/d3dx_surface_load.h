// D3DX loading of raw pixels into a surface: a texture level or a lockable standalone surface.
#pragma once

#include "platform/d3d9/d3d9_resources.h"

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

inline constexpr DWORD D3DX_FILTER_NONE = 1;
inline constexpr DWORD D3DX_FILTER_POINT = 2;

// Copies the source rectangle of pixels (rows srcPitch bytes apart) into the destination
// rectangle (null: the whole surface). Uncompressed sources of A8R8G8B8, X8R8G8B8, A1R5G5B5,
// X1R5G5B5, A4R4G4B4 and R5G6B5 convert to any of these and are point-resampled when the
// rectangles differ in size; a nonzero colour key turns matching pixels to transparent black.
// DXT1 to DXT5 copy block for block into a surface of the same format and size, with
// block-aligned rectangles. Palettes are not used. D3DERR_INVALIDCALL for missing arguments or
// rectangles outside their images, D3DXERR_INVALIDDATA (logged once per format) for other formats.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette,
                                  const RECT* destRect, const void* srcMemory, D3DFORMAT srcFormat,
                                  UINT srcPitch, const PALETTEENTRY* srcPalette, const RECT* srcRect,
                                  DWORD filter, D3DCOLOR colorKey);
