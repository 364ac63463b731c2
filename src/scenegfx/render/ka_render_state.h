// The applied render-state record: what the layer wants the graphics library to use. Setters change
// the record and clear a validity bit; KaFlushRenderState pushes only the invalid groups, so a draw
// that changes nothing costs two bit tests.
#pragma once

#include <cstdint>

inline constexpr uint32_t KA_RS_RENDER_VALID = 0x1;
inline constexpr uint32_t KA_RS_LIGHT_VALID = 0x10;
inline constexpr int32_t KA_RS_UV_SLOTS = 20;

// Draw-flag bits the render group drives.
inline constexpr uint32_t KA_DRAW_UV_OFFSET_BIT = 1u << 28;
inline constexpr uint32_t KA_DRAW_LOD_BIAS_BIT = 1u << 26;
inline constexpr uint32_t KA_DRAW_FEATURE_LOW_MASK = 0x800u;
inline constexpr uint32_t KA_DRAW_FEATURE_HIGH_MASK = 0x3FFFC00u;
inline constexpr uint32_t KA_DRAW_FEATURE_VALUE_MASK = 0x3FCu;  // bits 2-9 of the high word

#include "scenegfx/light/ka_light_record.h"
#include "xw/transform/xw_transform.h"

// The light block: record 1 is the first ambient colour, record 2 the second, records 3-10 the
// graphics library's light slots 0-7; record 0 is not flushed.
inline constexpr int32_t KA_RS_LIGHT_RECORDS = 11;
inline constexpr int32_t KA_RS_LIGHT_AMBIENT = 1;
inline constexpr int32_t KA_RS_LIGHT_AMBIENT2 = 2;
inline constexpr int32_t KA_RS_LIGHT_FIRST_SLOT = 3;

struct KaRenderBlock {
    float uvOffsets[KA_RS_UV_SLOTS][2];
    int32_t fogSwitch;
    uint32_t fogColor;  // red x 65536 + green x 256 + blue
    int32_t negatedSwitches[3];
    int32_t plainSwitches[3];
    float fogStart, fogEnd, fogScale;
    int32_t stencilCompare;
    int32_t stencilOperation;
    int32_t stencilReference;
    int32_t stencilMask;
    XwMaterialHook materialHook;
    XwAfterDrawHook afterDrawHook;
    XwSubMeshHook beginHook;
    XwSubMeshHook passHook;
    float lodBias;
    uint32_t featureLow;
    uint32_t featureHigh;
    int32_t featureValue;
};

struct KaRenderLightBlock {
    KaLightRecord records[KA_RS_LIGHT_RECORDS];
    int32_t enable[KA_RS_LIGHT_RECORDS];
};

void KaFlushRenderState();
// Zeroes the record and sets the defaults (the render group is then invalid).
void KaResetRenderState();
// Clears both validity bits.
void KaInvalidateRenderState();
void KaClearRenderStateMask();
int32_t KaTestRenderStateBits(uint32_t bits);
void KaSetRenderStateBits(uint32_t bits);
void KaClearRenderStateBits(uint32_t bits);
const KaRenderBlock* KaGetRenderBlock();
const KaRenderLightBlock* KaGetRenderLightBlock();

// Light-group operations; each clears the light group's validity bit. Indices outside 0-10 are
// ignored (the read gives 0).
void KaRenderStateSetLight(int32_t index, const KaLightRecord* record);
void KaRenderStateSetLightEnable(int32_t index, int32_t enable);
int32_t KaRenderStateGetLightEnable(int32_t index);
// Zeroes the light records and enable words (the next flush switches every slot off).
void KaRenderStateClearLights();

// Render-group setters.
void KaRenderStateFogOn();
void KaRenderStateFogOff();
void KaRenderStateSetFogColor(int32_t red, int32_t green, int32_t blue);
void KaRenderStateSetFogColorF(float red, float green, float blue);
void KaRenderStateSetFogRange(float nearDistance, float farDistance, float c, float d);
void KaRenderStateSetUVOffset(int32_t slot, float u, float v);
void KaRenderStateSetAllUVOffsets(float u, float v);
void KaRenderStateSetStencilCompare(int32_t code);
void KaRenderStateSetStencilOperation(int32_t code);
void KaRenderStateSetStencilReference(int32_t reference);
void KaRenderStateSetStencilMask(int32_t mask);
// The graphics library's draw hooks (null: the library's defaults).
void KaRenderStateSetMaterialHook(XwMaterialHook hook);
void KaRenderStateSetAfterDrawHook(XwAfterDrawHook hook);
void KaRenderStateSetBeginHook(XwSubMeshHook hook);
void KaRenderStateSetPassHook(XwSubMeshHook hook);
void KaRenderStateSetLodBias(float bias);
void KaRenderStateSetFeatureBits(uint32_t low, uint32_t high);
void KaRenderStateSetFeatureValue(int32_t value);
void KaRenderStateSetNegatedSwitch(int32_t index, int32_t flag);
void KaRenderStateSetNegatedSwitches(int32_t a, int32_t b, int32_t c);
void KaRenderStateSetPlainSwitches(int32_t a, int32_t b, int32_t c);

// Direct3D stencil function and pass operation for the record's codes: compare 0 never, 1 less,
// 2 less-equal, 3 greater, 4 greater-equal, 5 equal, 6 not-equal, other always (always, too, for
// any nonzero operation); operation 0 keep, 1 replace, 2 increment with saturation, 3 zero.
uint32_t KaStencilFunctionForCodes(int32_t compareCode, int32_t operationCode);
uint32_t KaStencilPassOpForCode(int32_t operationCode);
