// The render attribute block an environment captures with every draw-list entry: fog, depth,
// stencil and blend settings, shader feature bits, texture stage filtering and addressing,
// projector stages and draw callbacks.
#pragma once

#include <cstdint>

#include "xw/material/xw_material_stages.h"
#include "xw/transform/xw_transform.h"

// Flags word 0 bits the environment and its entries read.
inline constexpr uint32_t KA_ATTR_DIFFUSE_OVERRIDE_1 = 0x1u;
inline constexpr uint32_t KA_ATTR_DIFFUSE_OVERRIDE_2 = 0x2u;
inline constexpr uint32_t KA_ATTR_FORCED_BLEND = 0x4u;
inline constexpr uint32_t KA_ATTR_ALPHA_OVERRIDE = 0x8u;
inline constexpr uint32_t KA_ATTR_UNLIT = 0x10u;  // draw flag 0x80
inline constexpr uint32_t KA_ATTR_FOG = 0x40u;
inline constexpr uint32_t KA_ATTR_CULL_OFF = 0x10000u;
// Anti-aliasing passes: their full-screen quads are drawn with culling off, like KA_ATTR_CULL_OFF.
inline constexpr uint32_t KA_ATTR_POST_AA = 0x4000000u;
inline constexpr uint32_t KA_ATTR_ALL_FEATURES = 0x200000u;
// Drawn with colour writes off (depth and stencil only).
inline constexpr uint32_t KA_ATTR_COLOUR_WRITES_OFF = 0x400000u;

struct XwTexture;

// One projector stage: texture, its matrix and the sampler states it is drawn with.
struct KaAttrProjector {
    const XwTexture* texture;
    int32_t pad[3];
    alignas(16) float matrix[16];
    XwSamplerBlock sampler;
};

class KaAttr {
public:
    KaAttr();

    // flags0 = (flags0 & keep0) | set0; flags1 = (flags1 & keep1) | set1.
    void ModifyFlags(uint32_t keep0, uint32_t keep1, uint32_t set0, uint32_t set1);

    uint8_t GetBlendMode() const { return blendMode; }
    void SetBlendMode(uint8_t mode) { blendMode = mode; }
    // Bits 3-5 of the texture mode byte (bit 3 clamps V, bit 4 clamps U).
    uint8_t GetTexAddress() const { return static_cast<uint8_t>((textureMode >> 3) & 7u); }
    void SetTexAddress(uint8_t address);
    // Bits 0-2 of the texture mode byte.
    uint8_t GetTexFilter() const { return static_cast<uint8_t>(textureMode & 7u); }
    void SetTexFilter(uint8_t filter);
    void SetStageCount(uint8_t count) { stageCount = count; }

    // Sends the block to the layer's render state while an environment draws.
    void Apply() const;
    // Projector slot 0 or 1 of the current block of the environment being drawn.
    static void ApplyProjector(int32_t slot);

    float overrideColour[3];
    float alphaOverride;
    uint32_t drawFlagsLow;
    uint32_t drawFlagsHigh;
    uint32_t flags0;
    uint32_t flags1;  // bits 0 and 1 enable projector slots 0 and 1
    int32_t unusedWords[2];
    float lineWidth;
    uint32_t currentColour;  // 0xAARRGGBB
    float fogEnd;
    float fogStart;
    float fogValues[2];  // at start and end
    uint32_t fogColour;  // 0x00RRGGBB in the low 24 bits
    float unusedFloats[2];
    XwMaterialHook materialHook;
    XwAfterDrawHook afterDrawHook;
    XwSubMeshHook beginHook;
    XwSubMeshHook passHook;
    float lodBias;
    uint32_t userByte;  // placed in bits 2-9 of the high draw-flag word
    uint16_t layer;
    uint8_t depthWriteOff[3];  // opaque pass, third pass kind, translucent pass
    uint8_t depthTestOn[3];
    uint8_t unusedBytes[4];
    uint8_t blendMode;  // 4 additive, 5 subtractive, other values normal
    uint8_t textureMode;
    uint8_t stageCount;
    int32_t unusedWord;
    int32_t stencilFunction;
    int32_t stencilWriteMode;
    int32_t stencilReference;
    uint32_t stencilMask;
    int32_t scissorTest;
    KaAttrProjector projectors[2];
};
