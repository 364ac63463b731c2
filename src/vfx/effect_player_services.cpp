#include "vfx/effect_player_services.h"

#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plixomen_forester.h"
#include "vfx/marks/bullet_mark_mgr.h"
#include "vfx/plix_effect_system.h"

namespace {
PlixomenForester* g_GlobalForester = nullptr;
}  // namespace

bool PlixomenForester_CreateGlobal() {
    if (g_GlobalForester != nullptr) return true;
    // Every player is built over the host's resource server: without the host there is none.
    if (PlixEffectSystem_GetResourceServer() == nullptr) return false;
    g_GlobalForester = new PlixomenForester(-1);
    return true;
}

void PlixomenForester_DestroyGlobal() {
    delete g_GlobalForester;
    g_GlobalForester = nullptr;
}

PlixomenForester* PlixomenForester_GetGlobal() { return g_GlobalForester; }

void PlixEffectPools_Destroy() {
    EffectUnitPool_Destroy();
    BulletMarkMgr_Destroy();
}
