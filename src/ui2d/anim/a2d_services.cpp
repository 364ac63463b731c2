#include "ui2d/anim/a2d_services.h"

namespace a2d {
void InitDatabase() {}
void ReleaseSet(uint32_t) {}
void FreeDatabase() {}
}  // namespace a2d

void A2dMgr_InitSlots() {}
void A2dMgr_Step() {}
void SprMgr_DrawLayer(int32_t) {}
