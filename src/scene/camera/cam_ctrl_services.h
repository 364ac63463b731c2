// The camera control manager's queries used by other areas, with their answers without it.
#pragma once

#include <cstdint>

// Bank and data number of the current camera motion; 0 (and nothing written) without a manager.
int32_t CamCtrlMgr_GetMotionId(int32_t* bank, int32_t* data);
// The current motion's frame; 0 without a manager or motion.
float CamCtrlMgr_GetMotionFrame();
// The current motion's last frame; 0 without a manager or motion.
float CamCtrlMgr_GetMotionLastFrame();
