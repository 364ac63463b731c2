#include "app/frame_timer_services.h"

void FrameTimer_Tick() {
    // No frame timer exists yet: there is nothing to advance.
}
