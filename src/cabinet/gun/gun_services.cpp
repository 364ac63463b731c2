#include "cabinet/gun/gun_services.h"

// No joystick device or gun manager exists yet: nothing is opened, closed or reported.
void GunJoystick_Create(HWND) {}
void GunJoystick_Destroy() {}
void GunMgr_ReportRecoil() {}

MlTask* GunMgr_Create(MlTask*) { return nullptr; }
void GunMgr_SetInputMode(int32_t) {}
