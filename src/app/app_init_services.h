// The game's start-up entry called by the application object once the window and device exist.
#pragma once

#include <cstdint>

#include "platform/win32/window_metrics.h"

// Until the start-up sequence exists this initialises nothing and returns 0.
int32_t App_Init(HWND window);
