/*
 * Start-up entry that leaves the window unused and returns 0.
 */
#include "app/app_init_services.h"

int32_t App_Init(HWND) {
    return 0;
}
