// The frame timer's per-frame entry, called right after the present.
#pragma once

// Nothing without the frame timer.
void FrameTimer_Tick();
