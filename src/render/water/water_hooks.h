// The oceans' steps inside the channel flush. Nothing runs while no ocean exists (the oceans are
// not built yet, so these do nothing).
#pragma once

#include <cstdint>

// Before channel 0 is drawn: the water reflection update of the ocean, of the infinite ocean.
void Ocean_UpdateWaterReflection();
void InfiniteOcean_UpdateWaterReflection();
// For the final channel, before it is presented: the under-water distortion pass.
void Ocean_DrawDistortion(int32_t channel);
