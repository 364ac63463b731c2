#include "vfx/vfx_mgr_services.h"

#include "vfx/effect/effect_unit_pool.h"

void EffectUnitPools_Create() { EffectUnitPool_Create(); }
void BulletMarkPools_Create() {}
