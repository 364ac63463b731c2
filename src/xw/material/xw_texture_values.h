// Per-draw texture inputs beside the materials: the projected-texture slots (a texture cast
// through a matrix, with a colour and a sampler block) and the per-texture value entries. The
// library keeps what was last set for the draws that follow.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

class IDirect3DTexture9;

inline constexpr int32_t XW_PROJECTED_TEXTURE_SLOTS = 4;
inline constexpr int32_t XW_TEXTURE_VALUE_ENTRIES = 16;

struct XwProjectedTexture {
    IDirect3DTexture9* m_Texture;
    XwMatrix m_Matrix;
    float m_Colour[3];
    uint32_t m_Sampler[3];
};

struct XwTextureValue {
    int32_t m_Flag;
    float m_Value;
    uint32_t m_Word;
};

// 0 for a slot outside 0..3 (nothing stored), else 1. sampler: its first three words are kept.
int32_t xwSetProjectedTexture(int32_t slot, IDirect3DTexture9* texture, const XwMatrix* matrix, float red, float green,
                              float blue, const uint32_t* sampler);
// Null for a slot outside 0..3.
const XwProjectedTexture* xwGetProjectedTexture(int32_t slot);
// 0 for an index outside 0..15 (nothing stored), else 1.
int32_t xwSetTextureValue(int32_t index, int32_t flag, float value, uint32_t word);
const XwTextureValue* xwGetTextureValue(int32_t index);
// Clears both tables (device init and tests).
void xwResetTextureValues();
