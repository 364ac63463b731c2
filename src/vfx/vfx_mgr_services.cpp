#include "vfx/vfx_mgr_services.h"

void EffectUnitPools_Create() {}
void BulletMarkPools_Create() {}
