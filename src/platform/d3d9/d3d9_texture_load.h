// D3DX texture creation from file data in memory: DDS (DXT1 to DXT5 kept compressed, mip chains
// as stored, any size; the float FourCCs 113 to 116 as stored), uncompressed TGA (24- and 32-bit true colour, 8-bit grey), uncompressed
// 24- and 32-bit BMP, JPEG and PNG (d3d9_image_decode.h). Other files are refused.
//
// DDS: "DDS ", then the 124-byte header (le32): 4 size 124, 8 flags, 12 height, 16 width,
// 20 pitch or linear size, 28 mip count (flag 0x20000), 76 pixel format block (80 flags: 0x4
// FourCC, 0x40 RGB, 0x1 alpha; 84 FourCC; 88 bit count; 92..104 R, G, B, A masks); data at 128,
// levels tightly packed.
// TGA: 18-byte header (2 image type: 2 true colour, 3 grey; 12 width, 14 height (le16); 16 bits;
// 17 descriptor, bit 5 top-down), the id field, then the pixels, BGR(A).
#pragma once

#include "platform/d3d9/d3d9_device.h"

inline constexpr UINT D3DX_DEFAULT = 0xffffffffu;
inline constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xfffffffeu;
inline constexpr UINT D3DX_FROM_FILE = 0xfffffffdu;
inline constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(0xfffffffdu);

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// D3DXERR_INVALIDDATA (with a logged reason) for data that is not a well-formed image of a
// supported kind.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);

// Width and height: D3DX_DEFAULT_NONPOW2 or D3DX_FROM_FILE keep the file's size, D3DX_DEFAULT
// rounds it up to a power of two, other values are taken as given. Uncompressed images are
// point-resampled to another size; a compressed one fails with D3DERR_NOTAVAILABLE. mipLevels 0
// or D3DX_DEFAULT makes a full chain, D3DX_FROM_FILE the file's count; levels the file lacks are
// made from level 0. Format D3DFMT_FROM_FILE / D3DFMT_UNKNOWN takes the file's; another format
// fails unless it is the file's, except D3DFMT_R32F, to which an 8-bit image (L8, A8L8, the 32-bit
// colour formats) is converted from its luminance or red channel (0..255 to 0..1). Filters,
// colour key and palette are ignored; srcInfo describes the file.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, void* palette,
                                            IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture);
// A DDS cube map (caps2 at byte 112 with the cube flag 0x200 and all six face bits 0xfc00): the
// faces +x, -x, +y, -y, +z, -z one after another, each with its mip chain; managed pool, the
// file's format and levels. Other files are refused with D3DXERR_INVALIDDATA.
HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                              IDirect3DCubeTexture9** texture);
