#include "ui2d/anim/a2d_services.h"

namespace a2d {
void InitDatabase() {}
void ReleaseSet(uint32_t) {}
void FreeDatabase() {}
bool LoadSet(uint32_t) { return false; }
bool IsSetLoading(uint32_t) { return false; }
}  // namespace a2d

MlTask* TaskA2dManager_Create(MlTask*) { return nullptr; }

void A2dMgr_InitSlots() {}
void A2dMgr_Step() {}
void SprMgr_DrawLayer(int32_t) {}
