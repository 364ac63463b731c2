// The light guns' entry points used by the application object; without the joystick device or
// the gun manager they do nothing.
#pragma once

#include <cstdint>

#include "platform/win32/window_metrics.h"

void GunJoystick_Create(HWND window);
void GunJoystick_Destroy();
// Per frame after the present: reports recoil changes to the shell.
void GunMgr_ReportRecoil();

class MlTask;
// The gun manager task under the parent; null without the manager.
MlTask* GunMgr_Create(MlTask* parent);
void GunMgr_SetInputMode(int32_t mode);
