/*
 * Forwards pool creation to the effect-unit pool and the bullet-mark manager.
 */
#include "vfx/vfx_mgr_services.h"

#include "vfx/effect/effect_unit_pool.h"
#include "vfx/marks/bullet_mark_mgr.h"

void EffectUnitPools_Create() { EffectUnitPool_Create(); }
void BulletMarkPools_Create() { BulletMarkMgr_Create(); }
