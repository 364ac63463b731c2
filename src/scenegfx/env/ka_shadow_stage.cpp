/*
 * Describes one shadow source, empty until a surface is set, and passes it to the graphics library
 * with linear filtering.
 */
#include "scenegfx/env/ka_shadow_stage.h"

#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/texture/ka_texture.h"
#include "xw/material/xw_material_stages.h"

namespace {
// Indices of the magnification and minification words in a sampler block; 2 is linear.
constexpr int32_t kShadowMagFilter = 4;
constexpr int32_t kShadowMinFilter = 5;
constexpr uint32_t kShadowLinearFilter = 2;
}  // namespace

KaShadowStageRecord::KaShadowStageRecord() : surface(nullptr), colour{0.0f, 0.0f, 0.0f} {
    KaMatrixIdentity(&matrix);
}

// A negative slot is refused too, and a refused call leaves the library's shadow slots untouched.
int32_t KaShadowStageRecord::Apply(int32_t slot) const {
    if (slot < 0 || slot > 1 || surface == nullptr) return 0;
    XwSamplerBlock block;
    // The defaults go in first, since initialising the block afterwards could overwrite the two
    // filter words.
    xwInitShadowSamplerBlock(&block);
    block.m_States[kShadowMagFilter] = kShadowLinearFilter;
    block.m_States[kShadowMinFilter] = kShadowLinearFilter;
    xwSetShadowStage(slot != 0 ? 1 : 0, surface->GetRecord(), reinterpret_cast<const XwMatrix*>(&matrix),
                     colour[0], colour[1], colour[2], &block);
    return 1;
}
