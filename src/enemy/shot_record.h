// ShotRecord: what a ray-cast hit carries to the hit listeners of a collision object. The player's
// hit test fills it; enemy forms, shields and attack marks read it through the listeners' data
// pointer.
#pragma once

#include <cstdint>

struct ShotRecord {
    float direction[3];  // unit length
    int32_t player;
    float damage;
    // 0 asks the hit form for its random hit sound.
    int32_t soundMode;
};
