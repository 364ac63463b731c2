// The kick, target tracing, shake and vibrate steps of the camera control manager. They run at
// their places in Update and Main; until the shakes and the tracing are built they leave the
// camera as posed.
#include "scene/camera/cam_ctrl_mgr.h"

void CCamCtrlMgr::UpdateKick() {}
void CCamCtrlMgr::UpdateTrace() {}
void CCamCtrlMgr::UpdateShake() {}
void CCamCtrlMgr::UpdateVibrate() {}
