#include "app/mouse_input.h"

#include "app/display_mode.h"
#include "framework/input/vo_mouse.h"
#include "framework/input/vo_pad.h"

MouseInput g_MouseInput{};

namespace {

VoPad* g_Pads[INPUT_PAD_COUNT] = {};
int32_t g_PadRecreateCountdown = 0;

// The pad inputs whose dead zone the game widens, and their dead zone.
constexpr int32_t kConfiguredAxes[] = {1, 0, 3, 2};
constexpr int16_t kAxisDeadZone = 32;
constexpr float kPadRepeatStart = 30.0f;
constexpr float kPadRepeatInterval = 4.0f;
constexpr int32_t kMouseButtons = 3;

bool TestBit(uint8_t bits, int32_t button) {
    return button >= 0 && button < 8 && (bits & (1u << button)) != 0;
}

}  // namespace

void MouseInput::Create() {
    MouseInput& input = g_MouseInput;
    input.mouse = new VoMouse();
    input.inside = 0;
    input.position = {};
    input.previous = {};
    input.raw = {};
    input.valid = input.mouse != nullptr ? 1 : 0;
}

void MouseInput::Destroy() {
    MouseInput& input = g_MouseInput;
    delete input.mouse;
    input.mouse = nullptr;
    input.valid = 0;
    input.inside = 0;
}

void MouseInput::Update() {
    MouseInput& input = g_MouseInput;
    input.previous = input.position;
    VoMouse* mouse = input.mouse;
    if (mouse != nullptr) {
        MouseInputPoint cursor{};
        mouse->GetPosition(&cursor.x, &cursor.y, &cursor.z);
        const MouseInputPoint raw{static_cast<float>(mouse->GetDeltaX()), static_cast<float>(mouse->GetDeltaY()),
                                  static_cast<float>(mouse->GetDeltaZ())};
        uint32_t width = 0;
        uint32_t height = 0;
        App_GetDisplayModeSize(&width, &height);
        // Window pixels are taken as display-mode pixels unscaled, in every mode.
        if (cursor.x >= 0.0f && cursor.x < static_cast<float>(width) && cursor.y >= 0.0f &&
            cursor.y < static_cast<float>(height)) {
            input.inside = 1;
            input.position = cursor;
            input.raw = raw;
        } else {
            input.inside = 0;
        }
    }
    input.held = input.pressed = input.released = input.repeat = 0;
    if (mouse == nullptr) return;
    for (int32_t button = 0; button < kMouseButtons; ++button) {
        const uint8_t bit = static_cast<uint8_t>(1u << button);
        if (mouse->IsDown(button)) input.held |= bit;
        if (mouse->IsPressed(button)) input.pressed |= bit;
        if (mouse->IsReleased(button)) input.released |= bit;
        if (mouse->IsRepeat(button)) input.repeat |= bit;
    }
}

void MouseInput::GetCursorPosition(MouseInputPoint* out) {
    if (out != nullptr) *out = g_MouseInput.position;
}

bool MouseInput::IsButtonHeld(int32_t button) {
    return TestBit(g_MouseInput.held, button);
}

bool MouseInput::IsButtonPressed(int32_t button) {
    return TestBit(g_MouseInput.pressed, button);
}

bool MouseInput::IsButtonReleased(int32_t button) {
    return TestBit(g_MouseInput.released, button);
}

void Input_CreatePads() {
    for (int32_t port = 0; port < INPUT_PAD_COUNT; ++port) {
        delete g_Pads[port];
        VoPad* pad = new VoPad(port);
        g_Pads[port] = pad;
        pad->SetMode(1);
        for (int32_t axis : kConfiguredAxes) pad->m_Analog[axis].deadZone = kAxisDeadZone;
        pad->m_RepeatDelay = kPadRepeatStart;
        pad->m_RepeatInterval = kPadRepeatInterval;
    }
}

void Input_CreatePadsAndMouse() {
    Input_CreatePads();
    g_PadRecreateCountdown = INPUT_PAD_RECREATE_FRAMES;
    MouseInput::Create();
}

void Input_DestroyPadsAndMouse() {
    for (VoPad*& pad : g_Pads) {
        delete pad;
        pad = nullptr;
    }
    MouseInput::Destroy();
}

void Input_FrameUpdate() {
    MouseInput::Update();
    if (g_PadRecreateCountdown > 0) {
        const int32_t before = g_PadRecreateCountdown--;
        if (before == 1) Input_CreatePads();
    }
}

VoPad* Input_GetPad(int32_t port) {
    return port >= 0 && port < INPUT_PAD_COUNT ? g_Pads[port] : nullptr;
}

int32_t Input_GetPadRecreateCountdown() {
    return g_PadRecreateCountdown;
}
