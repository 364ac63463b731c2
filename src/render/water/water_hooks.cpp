/*
 * Empty bodies: calling these hooks runs no water work at all.
 */
#include "render/water/water_hooks.h"

void Ocean_UpdateWaterReflection() {}
void InfiniteOcean_UpdateWaterReflection() {}
void Ocean_DrawDistortion(int32_t) {}
void Ocean_CausticsBeginReceive(int32_t) {}
void Ocean_CausticsEndReceive(int32_t) {}
