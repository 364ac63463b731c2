#include "game/layout_screen.h"

#include "app/display_mode.h"
#include "cabinet/sysdata/sys_data.h"

int32_t App_GetLayoutScreenSize(uint32_t* width, uint32_t* height) {
    const int32_t aspect = SysData_GetAspect();
    if (aspect == 1) {
        App_GetModeSize(width, height, DISPLAY_MODE_XGA);
    } else if (aspect == 2) {
        App_GetModeSize(width, height, DISPLAY_MODE_WXGA);
    } else {
        App_GetDisplayModeSize(width, height);
    }
    return aspect;
}
