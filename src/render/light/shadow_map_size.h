// Shadow-map sizes in texels: development keys "SHADOW_MAP0_SIZE" (default 2048) and
// "SHADOW_MAP1_SIZE" (default 1024) of section "ShadowMap", read once with no file name.
#pragma once

#include <cstdint>

// Map 1 gives the second size; any other map the first.
int32_t ShadowMgr_GetMapSize(int32_t map);
