// The SDL2 feed of the input hub: the system keyboard and mouse, and every game controller and
// joystick, as SDL reports them. Changes arrive through an SDL event watch, so they follow the
// window layer's event pump in order; the feed itself never takes events off the queue.
//
// Game controllers become gamepads (d-pad folded into hat 0), other joysticks keep their own
// objects. Keys map to scan codes with DikFromSdlScancode. Mouse motion and wheel (120 per notch)
// become relative axes, and each motion also updates the system cursor (platform/win32/cursor.h).
// Losing the window focus blocks acquisition and loses the input of every device (the game's
// devices use the foreground cooperative level); regaining it unblocks them.
#pragma once

#include <cstdint>

namespace dinput {

// Starts the feed once (later calls do nothing): the event and joystick subsystems, the system
// keyboard and mouse, the controllers present (in SDL's device index order) and the event watch.
void StartSdlInput();
// Ends the feed: removes the watch, closes the controllers and detaches the feed's devices.
void StopSdlInput();

// The DirectInput scan code of an SDL scancode, 0 when the key has none.
uint8_t DikFromSdlScancode(int scancode);

}  // namespace dinput
