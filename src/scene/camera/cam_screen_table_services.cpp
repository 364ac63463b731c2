#include "scene/camera/cam_screen_table_services.h"

bool CamScreenTable_Create() {
    return false;
}

void CamScreenTable_Destroy() {}

void CameraTable_BindChannel(RenderEnv*, int32_t) {}
KaCamera* CameraTable_GetCamera(int32_t) { return nullptr; }
void RegisterCameraMotions() {}
