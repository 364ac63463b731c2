#include "sound/sound_mgr_services.h"

bool MlSfdServer_Create(float, int32_t) {
    return false;
}

void MlSfdServer_Frame() {}
void MlSfdServer_Destroy() {}

MlTask* SofdecMgr_Create(MlTask*) { return nullptr; }
void SofdecMgr_Kill() {}
void SofdecMgr_StopLayer(int32_t) {}
