#include "scene/camera/cam_ctrl_services.h"

int32_t CamCtrlMgr_GetMotionId(int32_t*, int32_t*) {
    return 0;
}

float CamCtrlMgr_GetMotionFrame() {
    return 0.0f;
}

float CamCtrlMgr_GetMotionLastFrame() {
    return 0.0f;
}
