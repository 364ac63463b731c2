#include "vfx/vfx_mgr_services.h"

MlTask* SmokeMgr_Create(MlTask*) { return nullptr; }
MlTask* TrackMgr_Create(MlTask*) { return nullptr; }
void EffectUnitPools_Create() {}
void BulletMarkPools_Create() {}

void SmokeMgr_SetViewMatrix(const KaMatrix*) {}

// No track-mark manager is ever made (TrackMgr_Create answers null), so there is nothing to clear.
void TrackMgr_Clear() {}
