#include "sound/sound_mgr_services.h"

void SoundMgr_Init() {}
void SoundMgr_Update() {}
void SoundMgr_Shutdown() {}

bool MlSfdServer_Create(float, int32_t) {
    return false;
}

void MlSfdServer_Frame() {}
void MlSfdServer_Destroy() {}
