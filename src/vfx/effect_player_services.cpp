#include "vfx/effect_player_services.h"

#include "vfx/effect/effect_unit_pool.h"
#include "vfx/marks/bullet_mark_mgr.h"

bool PlixomenForester_CreateGlobal() {
    return false;
}

void PlixomenForester_DestroyGlobal() {}

void PlixEffectPools_Destroy() {
    EffectUnitPool_Destroy();
    BulletMarkMgr_Destroy();
}
