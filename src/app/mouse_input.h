// The game's mouse record over the framework mouse, and the two framework pads of ports 0 and 1:
// created by the start-up, updated first thing every frame, freed by the shutdown.
#pragma once

#include <cstdint>

class VoMouse;
class VoPad;

struct MouseInputPoint {
    float x;
    float y;
    float z;
};

struct MouseInput {
    VoMouse* mouse;
    int32_t valid;  // 1 while the mouse object exists
    int32_t inside;
    MouseInputPoint position;  // display-mode pixels; the last position that was inside the screen
    MouseInputPoint previous;
    MouseInputPoint raw;  // the mouse object's motion values, kept with the position
    // One bit per button (button 0 = bit 0).
    uint8_t held;
    uint8_t pressed;
    uint8_t released;
    uint8_t repeat;

    static void Create();
    static void Destroy();
    static void Update();
    static void GetCursorPosition(MouseInputPoint* out);
    static bool IsButtonHeld(int32_t button);
    static bool IsButtonPressed(int32_t button);
    static bool IsButtonReleased(int32_t button);
};

extern MouseInput g_MouseInput;

inline constexpr int32_t INPUT_PAD_COUNT = 2;
inline constexpr int32_t INPUT_PAD_RECREATE_FRAMES = 3;

// (Re)creates the pads of ports 0 and 1.
void Input_CreatePads();
void Input_CreatePadsAndMouse();
void Input_DestroyPadsAndMouse();
// The mouse update, then the pad re-creation countdown: the pads are made again in the third
// frame after creation, once the pad server has seen the devices.
void Input_FrameUpdate();
VoPad* Input_GetPad(int32_t port);  // null outside 0..1 or before creation
int32_t Input_GetPadRecreateCountdown();
