// Hand-over of a special item when its carrier is destroyed: spawned at a place, or given
// straight to a player. By default the items are placed in the scene; a spawner installed in its
// stead (tests) receives the requests instead, and null restores the default.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class SpecialItemSpawner {
public:
    virtual ~SpecialItemSpawner() = default;
    virtual void Spawn(int32_t kind, const KaVector& position, float lifeFrames, float extra) = 0;
    virtual void GiveDirect(int32_t player, const KaVector& position, int32_t kind) = 0;
};

void SpecialItem_SetSpawner(SpecialItemSpawner* spawner);
void SpecialItem_Spawn(int32_t kind, const KaVector& position, float lifeFrames, float extra);
void SpecialItem_GiveDirect(int32_t player, const KaVector& position, int32_t kind);
