// Material hooks an entity installs in a channel's attribute block while it draws: the palette
// colour routines (one per scene palette entry) with their restore routine, and the depth-write
// routine of the channel-15 pass. Materials are picked by bit 31 of their render flags and their
// kind word (the material data's second word).
#pragma once

#include <cstdint>

#include "xw/transform/xw_transform.h"

inline constexpr int32_t kEntityPaletteCount = 16;
inline constexpr uint32_t kEntityMarkedMaterialBit = 0x80000000u;
inline constexpr uint32_t kEntityPaletteMaterialKind = 1;
inline constexpr uint32_t kEntityDepthWriteMaterialKind = 9;

// The palette routine of entry index; null outside 0..15.
XwMaterialHook EntityPaletteHook(int32_t index);
// Puts back the colour a palette routine replaced; 1.
int32_t EntityPaletteRestoreHook(XwDrawState* draw);
// Kind-9 materials: depth writes on through the device (not the state cache), then applied; any
// other material 0 without being applied.
int32_t EntityDepthWriteHook(XwDrawState* draw);
int32_t EntityReturnOneHook(XwDrawState* draw);
