#include "scene/camera/cam_screen_table_services.h"

bool CamScreenTable_Create() {
    return false;
}

void CamScreenTable_Destroy() {}
