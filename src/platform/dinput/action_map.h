// How the action format's semantics land on the hub's device objects, and the values the buffered
// records carry.
//
//   Gamepad   Axis1 Up/Down (0x09010202) LEFTY, Axis1 Left/Right (0x09008201) LEFTX,
//             Axis2 Up/Down (0x09018203) RIGHTY, Axis2 Left/Right (0x09024204) RIGHTX;
//             buttons 0x09000403 A, 0x09000406 B, 0x09000401 X, 0x09000405 Y, 0x09000402 LEFTSHOULDER,
//             0x09004409 RIGHTSHOULDER, 0x090004FD START, 0x09000404 BACK, 0x0900440A LEFTSTICK,
//             0x0900440B RIGHTSTICK; 0x09000407 and 0x09004408 the left and right triggers, pressed
//             beyond half travel; the hat semantic 0x09004601 the d-pad.
//   Joystick  the same four axis semantics on axes 1, 0, 3, 2; button semantics take buttons 0, 1, 2 ...
//             in the action format's order; the first POV semantic takes hat 0.
//   Keyboard  0x81xxxxxx semantics: the key whose scan code is the low byte.
//   Mouse     0x82xxxxxx semantics: by the DIMOUSESTATE offset in the low byte (0 X, 4 Y, 8 wheel,
//             12 to 15 buttons).
// Link semantics (button index 0xE0 and up) map to nothing: the d-pad of a gamepad is its hat.
// Each device object takes at most one action (the first in the format that names it).
//
// Values: buttons 0x80 down / 0 up; absolute axes after the dead zone (0..10000 of the half range,
// the remaining travel rescaled to the full range) in the format's range, -128..127 for the game
// (negative half x 128, positive half x 127, rounded); relative axes the motion itself; hats in
// hundredths of a degree clockwise from up, 0xFFFFFFFF centred (opposite directions cancel).
#pragma once

#include <cstdint>

#include "platform/dinput/input_hub.h"
#include "platform/win32/win32_types.h"

namespace dinput {

struct ObjectRef {
    ObjectType type;
    uint16_t index;
    bool axisAsButton;  // a trigger reported as a button
};

// genreButtonOrdinal: how many button semantics of the genre came before this one in the format.
bool FindObjectForSemantic(DeviceKind kind, DWORD semantic, int genreButtonOrdinal, int genrePovOrdinal,
                           ObjectRef* out);
// True for semantics that a joystick's generic button numbering counts.
bool IsGenreButtonSemantic(DWORD semantic);
bool IsGenrePovSemantic(DWORD semantic);

DWORD AxisValue(int32_t raw, DWORD deadZone, LONG axisMin, LONG axisMax);
DWORD HatValue(uint32_t hatBits);
inline DWORD ButtonValue(bool down) {
    return down ? 0x80u : 0u;
}
inline constexpr int32_t kTriggerPressed = 16384;

}  // namespace dinput
