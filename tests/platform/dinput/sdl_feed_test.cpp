#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/dinput/dinput_dik.h"
#include "platform/dinput/input_hub.h"
#include "platform/dinput/sdl_input.h"
#include "platform/win32/cursor.h"

namespace {

TEST(SdlFeed, ScancodesMapToScanCodes) {
    struct Case {
        SDL_Scancode sdl;
        uint8_t dik;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, DIK_A},
        {SDL_SCANCODE_Z, DIK_Z},
        {SDL_SCANCODE_Q, DIK_Q},
        {SDL_SCANCODE_1, DIK_1},
        {SDL_SCANCODE_0, DIK_0},
        {SDL_SCANCODE_F1, DIK_F1},
        {SDL_SCANCODE_F10, DIK_F10},
        {SDL_SCANCODE_F12, DIK_F12},
        {SDL_SCANCODE_RETURN, DIK_RETURN},
        {SDL_SCANCODE_BACKSPACE, DIK_BACK},
        {SDL_SCANCODE_UP, DIK_UP},
        {SDL_SCANCODE_DOWN, DIK_DOWN},
        {SDL_SCANCODE_LEFT, DIK_LEFT},
        {SDL_SCANCODE_RIGHT, DIK_RIGHT},
        {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
        {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
        {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(dinput::DikFromSdlScancode(c.sdl), c.dik) << c.sdl;
}

// The feed turns SDL events into hub changes as they are pushed, in order.
TEST(SdlFeed, EventsReachTheHubAndTheCursor) {
    dinput::UseScriptedInput(false);
    dinput::Hub().Reset();
    dinput::StartSdlInput();
    uint32_t keyboard = dinput::Hub().FirstOfKind(dinput::DeviceKind::Keyboard);
    uint32_t mouse = dinput::Hub().FirstOfKind(dinput::DeviceKind::Mouse);
    ASSERT_NE(keyboard, 0u);
    ASSERT_NE(mouse, 0u);

    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_X;
    SDL_PushEvent(&event);
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = 0;
    event.motion.x = 40;
    event.motion.y = 30;
    SDL_PushEvent(&event);

    EXPECT_EQ(dinput::Hub().Find(keyboard)->keys[DIK_X], 0x80);
    EXPECT_EQ(dinput::Hub().Find(mouse)->buttons[1], 1);
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 40);
    EXPECT_EQ(cursor.y, 30);

    dinput::StopSdlInput();
    EXPECT_EQ(dinput::Hub().FirstOfKind(dinput::DeviceKind::Keyboard), 0u);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    dinput::UseScriptedInput(true);
}

}  // namespace

namespace {

// A virtual SDL game controller arrives as a gamepad; its d-pad becomes the hat.
TEST(SdlFeed, GameControllersBecomeGamepads) {
    dinput::UseScriptedInput(false);
    dinput::Hub().Reset();
    dinput::StartSdlInput();
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_PumpEvents();
    uint32_t pad = dinput::Hub().FirstOfKind(dinput::DeviceKind::Gamepad);
    ASSERT_NE(pad, 0u) << "the arrival is seen through the event pump";
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -20000);
    SDL_PumpEvents();
    const dinput::HubDevice* device = dinput::Hub().Find(pad);
    EXPECT_EQ(device->buttons[SDL_CONTROLLER_BUTTON_B], 1);
    EXPECT_EQ(device->hats[0], static_cast<int32_t>(dinput::kHatUp | dinput::kHatRight));
    EXPECT_EQ(device->axes[SDL_CONTROLLER_AXIS_LEFTY], -20000);

    SDL_JoystickDetachVirtual(index);
    SDL_PumpEvents();
    EXPECT_EQ(dinput::Hub().FirstOfKind(dinput::DeviceKind::Gamepad), 0u) << "removal unplugs the device";
    dinput::StopSdlInput();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    dinput::UseScriptedInput(true);
}

}  // namespace
