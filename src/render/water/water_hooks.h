// The oceans' steps inside the channel flush and the caustics callbacks of the backgrounds
// (render/water/ocean*.cpp, infinite_ocean.cpp). Nothing runs while no ocean exists.
#pragma once

#include <cstdint>

// Before channel 0 is drawn: the water reflection update of the ocean, of the infinite ocean.
void Ocean_UpdateWaterReflection();
void InfiniteOcean_UpdateWaterReflection();
// For the final channel, before it is presented: the under-water distortion pass.
void Ocean_DrawDistortion(int32_t channel);
// The ocean's caustics hooks a background calls with its render channel before and after its
// model is drawn; they act only while the ocean is enabled.
void Ocean_BeginCausticsReceive(int32_t layer);
void Ocean_EndCausticsReceive(int32_t layer);
inline void Ocean_CausticsBeginReceive(int32_t layer) { Ocean_BeginCausticsReceive(layer); }
inline void Ocean_CausticsEndReceive(int32_t layer) { Ocean_EndCausticsReceive(layer); }
