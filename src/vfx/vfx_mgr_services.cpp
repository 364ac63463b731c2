#include "vfx/vfx_mgr_services.h"

MlTask* SmokeMgr_Create(MlTask*) { return nullptr; }
MlTask* TrackMgr_Create(MlTask*) { return nullptr; }
void EffectUnitPools_Create() {}
void BulletMarkPools_Create() {}

void SmokeMgr_SetViewMatrix(const KaMatrix*) {}
