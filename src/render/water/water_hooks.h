// The oceans' steps inside the channel flush. Nothing runs while no ocean exists (the oceans are
// not built yet, so these do nothing).
#pragma once

#include <cstdint>

// Before channel 0 is drawn: the water reflection update of the ocean, of the infinite ocean.
void Ocean_UpdateWaterReflection();
void InfiniteOcean_UpdateWaterReflection();
// For the final channel, before it is presented: the under-water distortion pass.
void Ocean_DrawDistortion(int32_t channel);
// The ocean's caustics hooks a background calls with its render channel before and after its
// model is drawn; they act only while the ocean is enabled (nothing while no ocean exists).
void Ocean_CausticsBeginReceive(int32_t channel);
void Ocean_CausticsEndReceive(int32_t channel);
