// The light guns' entry points used by the application object; without the joystick device or
// the gun manager they do nothing.
#pragma once

#include "platform/win32/window_metrics.h"

void GunJoystick_Create(HWND window);
void GunJoystick_Destroy();
// Per frame after the present: reports recoil changes to the shell.
void GunMgr_ReportRecoil();
