#include "sound/sound_mgr_services.h"

MlTask* SofdecMgr_Create(MlTask*) { return nullptr; }
void SofdecMgr_Kill() {}
void SofdecMgr_StopLayer(int32_t) {}
