// The render-state cache: every render state, sampler state and texture binding of the library
// and the layers above it goes through these setters, which skip device calls whose value did
// not change. The caches are written only here, so a device call made around them leaves them
// stale until the same state is set again through them with another value.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_device.h"

inline constexpr uint32_t XW_RENDER_STATE_COUNT = 210;
inline constexpr uint32_t XW_SAMPLER_COUNT = 16;
inline constexpr uint32_t XW_SAMPLER_STATE_COUNT = 14;  // types 1..13
inline constexpr uint32_t XW_TEXTURE_CACHE_STAGES = 8;
inline constexpr uint32_t XW_SAVE_SET_SIZE = 11;

// Each returns 0 when the call was skipped, else the device's result. Values outside the
// caches' extent (render states above 209, samplers above 15, sampler types outside 1..13,
// texture stages above 7) reach the device uncached.
HRESULT xwSetRenderState(DWORD state, DWORD value);
HRESULT xwSetSamplerState(DWORD sampler, DWORD type, DWORD value);
HRESULT xwSetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
// Not cached: always reaches the device.
HRESULT xwSetTextureStageState(DWORD stage, DWORD type, DWORD value);

// Cached values (for tests and read-back by the layers above).
DWORD xwGetCachedRenderState(DWORD state);
DWORD xwGetCachedSamplerState(DWORD sampler, DWORD type);
IDirect3DBaseTexture9* xwGetCachedTexture(DWORD stage);

// Seeds the caches with the Direct3D defaults (float states as the integers 1 and 64) and
// empties the texture slots.
void xwResetStateCache();

// The save set: blending, alpha test, depth and culling states and the eight texture stages.
void xwSaveRenderStates();
void xwRestoreRenderStates();
// Puts the save set back to the values it holds before the first save, with no textures.
void xwResetSaveSet();

// GL-style enumerants mapped to Direct3D values.
// Compare functions: 0x200 never, 0x201 less, ... 0x207 always.
inline constexpr DWORD XW_COMPARE_LEQUAL = 0x203;
inline constexpr DWORD XW_COMPARE_ALWAYS = 0x207;
void xwSetBlend(DWORD enable, DWORD sourceFactor, DWORD destinationFactor, DWORD equation);
void xwSetAlphaTest(DWORD enable, DWORD function, DWORD reference);
void xwSetDepthTest(DWORD enable, DWORD function, DWORD write);
void xwSetCullMode(DWORD mode);
void xwSetBlendFactorState(DWORD state, DWORD factor);
void xwSetBlendOpState(DWORD state, DWORD equation);
void xwSetCompareFuncState(DWORD state, DWORD function);
