#include "vfx/effect_player_services.h"

bool PlixomenForester_CreateGlobal() {
    return false;
}

void PlixomenForester_DestroyGlobal() {}

void PlixEffectPools_Destroy() {}
