// Taking in the windowing system's events outside the message pump, for code that cannot include
// the window layer's types.
#pragma once

namespace win32 {

// Moves the windowing system's pending events into SDL's queue without turning them into
// messages, on the thread that owns the windows: a close request made while a frame is stuck in
// a long script run arms the quit watchdog then (SDL's queue is watched for close requests from
// the first window or the first call on). Nothing without a video driver.
void PumpWindowEvents();

}  // namespace win32
