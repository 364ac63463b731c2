#include "xw/material/xw_texture_values.h"

#include <cstring>

namespace {

struct XwTextureValueTables {
    XwProjectedTexture projected[XW_PROJECTED_TEXTURE_SLOTS];
    XwTextureValue values[XW_TEXTURE_VALUE_ENTRIES];
};

XwTextureValueTables g_TextureValueTables{};

}  // namespace

int32_t xwSetProjectedTexture(int32_t slot, IDirect3DTexture9* texture, const XwMatrix* matrix, float red, float green,
                              float blue, const uint32_t* sampler) {
    if (slot < 0 || slot >= XW_PROJECTED_TEXTURE_SLOTS) return 0;
    XwProjectedTexture& p = g_TextureValueTables.projected[slot];
    p.m_Texture = texture;
    if (matrix != nullptr) p.m_Matrix = *matrix;
    p.m_Colour[0] = red;
    p.m_Colour[1] = green;
    p.m_Colour[2] = blue;
    if (sampler != nullptr) std::memcpy(p.m_Sampler, sampler, sizeof p.m_Sampler);
    return 1;
}

const XwProjectedTexture* xwGetProjectedTexture(int32_t slot) {
    return slot >= 0 && slot < XW_PROJECTED_TEXTURE_SLOTS ? &g_TextureValueTables.projected[slot] : nullptr;
}

int32_t xwSetTextureValue(int32_t index, int32_t flag, float value, uint32_t word) {
    if (index < 0 || index >= XW_TEXTURE_VALUE_ENTRIES) return 0;
    g_TextureValueTables.values[index] = {flag, value, word};
    return 1;
}

const XwTextureValue* xwGetTextureValue(int32_t index) {
    return index >= 0 && index < XW_TEXTURE_VALUE_ENTRIES ? &g_TextureValueTables.values[index] : nullptr;
}

void xwResetTextureValues() {
    g_TextureValueTables = {};
}
