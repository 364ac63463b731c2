#include "vfx/effect_player_services.h"

#include "vfx/effect/effect_unit_pool.h"

bool PlixomenForester_CreateGlobal() {
    return false;
}

void PlixomenForester_DestroyGlobal() {}

void PlixEffectPools_Destroy() { EffectUnitPool_Destroy(); }
