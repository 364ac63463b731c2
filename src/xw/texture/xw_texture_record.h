// The texture record (96 bytes, layout-exact: model texture lists hold these in place) and the
// runtime texture list, n records behind an 8-byte header.
//
//   0  24 reserved (not read by the library)
//  24  u32 image format word: 0 for DDS file data, else bits 0..7 pixel format code and
//          bits 8..15 layout code (xw_image_header.h)
//  28  u16 width (of level 0 once created)      30  u16 height
//  32  u32 Direct3D texture id (0 none)
//  36  10 reserved
//  46  u16 level count in the low 4 bits
//  48  16 reserved
//  64  u32 user values U1 (-1 after release), 68 U2, 72 U3
//  76  u16 minification filter mode             78  u16 magnification filter mode
//  80  u32 D3D minification filter, 84 magnification filter, 88 mip filter, 92 maximum anisotropy
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/memory/ptr32.h"

struct XwTexture {
    uint8_t m_Reserved0[24];   // 0
    uint32_t m_FormatWord;     // 24
    uint16_t m_Width;          // 28
    uint16_t m_Height;         // 30
    uint32_t m_TextureId;      // 32
    uint8_t m_Reserved1[10];   // 36
    uint16_t m_Levels;         // 46
    uint8_t m_Reserved2[16];   // 48
    uint32_t m_User1;          // 64
    uint32_t m_User2;          // 68
    uint32_t m_User3;          // 72
    uint16_t m_MinMode;        // 76
    uint16_t m_MagMode;        // 78
    uint32_t m_MinFilter;      // 80
    uint32_t m_MagFilter;      // 84
    uint32_t m_MipFilter;      // 88
    uint32_t m_MaxAnisotropy;  // 92
};
static_assert(sizeof(XwTexture) == 96);
static_assert(offsetof(XwTexture, m_FormatWord) == 24);
static_assert(offsetof(XwTexture, m_TextureId) == 32);
static_assert(offsetof(XwTexture, m_Levels) == 46);
static_assert(offsetof(XwTexture, m_User1) == 64);
static_assert(offsetof(XwTexture, m_MinMode) == 76);
static_assert(offsetof(XwTexture, m_MaxAnisotropy) == 92);

struct XwTextureList {
    int32_t m_Count;             // 0
    Ptr32<XwTexture> m_Entries;  // 4: the records right after this header
};
static_assert(sizeof(XwTextureList) == 8);

inline uint32_t xwTexturePixelCode(uint32_t formatWord) {
    return formatWord & 0xff;
}
inline uint32_t xwTextureLayoutCode(uint32_t formatWord) {
    return (formatWord >> 8) & 0xff;
}
inline uint32_t xwTextureLevelCount(const XwTexture& record) {
    return record.m_Levels & 0xf;
}
