/*
 * Movie-server calls that do nothing; creation always returns false.
 */
#include "sound/sound_mgr_services.h"

bool MlSfdServer_Create(float, int32_t) {
    return false;
}

void MlSfdServer_Frame() {}
void MlSfdServer_Destroy() {}

