// Texture stages of materials: one sampler stage per usable material stage with its texture
// matrix and sampler states, then the shadow-map and extra slots a draw asks for; the global
// sampler blocks, UV-offset and level-of-detail overrides and the texture projection matrix.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwDrawState;
struct XwTexture;
struct XwTextureStage;

inline constexpr int32_t XW_SAMPLER_BLOCK_STATES = 13;
inline constexpr int32_t XW_KIND_SLOTS = 20;
inline constexpr int32_t XW_SHADOW_SLOTS = 2;
inline constexpr int32_t XW_EXTRA_SLOTS = 6;

// The values of sampler states 1..13 in order (address U, V, W, border colour, magnification,
// minification, mip filter, mip bias, maximum mip level, maximum anisotropy, sRGB, element index,
// displacement offset).
struct XwSamplerBlock {
    uint32_t m_States[XW_SAMPLER_BLOCK_STATES];
};

// Direct3D defaults (wrap, point, no mip filter).
void xwInitSamplerBlock(XwSamplerBlock* block);
// Border addressing in U and V, border colour white, otherwise the defaults.
void xwInitShadowSamplerBlock(XwSamplerBlock* block);
void xwInitExtraSamplerBlock(XwSamplerBlock* block);
// The default block supplies maximum mip level, bias and the last three states of every
// material stage.
void xwSetDefaultSamplerBlock(const XwSamplerBlock* block);
void xwGetDefaultSamplerBlock(XwSamplerBlock* out);
void xwResetDefaultSamplerBlock();
// Sets states 1..13 of the stage; 13.
int32_t xwApplySamplerBlock(int32_t stage, const XwSamplerBlock* block);

// Shadow-map slots 0 and 1: texture (null none), matrix (null identity), shadow colour, sampler
// block (null the shadow defaults).
void xwSetShadowStage(int32_t slot, const XwTexture* texture, const XwMatrix* matrix, float x, float y, float z,
                      const XwSamplerBlock* block);
void xwGetShadowSamplerBlock(int32_t slot, XwSamplerBlock* out);
void xwResetShadowStages();
// Extra slots 0..5 (the shader's 2D, 3D and cube samplers 1 and 2).
void xwSetExtraStage(int32_t slot, const XwTexture* texture, const XwMatrix* matrix, const XwSamplerBlock* block);
void xwGetExtraSamplerBlock(int32_t slot, XwSamplerBlock* out);
void xwResetExtraStages();

// Override modes: 1 set, 2 add to the stage's value, 3 multiply it, other off.
void xwSetKindUVOffsetOverride(int32_t kindSlot, int32_t mode, float u, float v);
void xwSetStageUVOffsetOverride(int32_t stage, int32_t mode, float u, float v);
void xwSetKindLodBiasOverride(int32_t kindSlot, int32_t mode, float bias);
// The texture projection applied to stages with matrix mode -1 or -2 under draw-mode bit
// 0x1000000. The flag is kept for callers and not read.
void xwSetTextureProjection(int32_t flag, const XwMatrix* matrix);

// The override slot of a texture kind bit (0..19), -1 for anything else.
int32_t xwGetTextureKindSlot(uint32_t kindBit);

// Binds the material stages whose kind the draw may use, then the shadow and extra slots the
// draw asks for, each on the next hardware stage; unbinds the rest. Returns the stages bound.
int32_t xwApplyTextureStages(const XwDrawState* draw, const XwTextureStage* stages, int32_t count);
void xwApplyTextureStage(int32_t stage, const XwDrawState* draw, const XwTextureStage* texture);
void xwApplyShadowStage(int32_t stage, const XwDrawState* draw, int32_t slot);
void xwApplyExtraStage(int32_t stage, const XwDrawState* draw, int32_t slot);
// Stages 0 .. stage count - 1 get no texture.
void xwUnbindTextures();
// The library's texture stage count (the device's simultaneous textures, at most 16).
int32_t xwGetTextureStageCount();
