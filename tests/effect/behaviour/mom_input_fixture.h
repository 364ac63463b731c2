// Behaviour tests with the runtime's input devices on scripted DirectInput: a keyboard, a mouse
// and (on request) a game pad, started after the effect system.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/cursor.h"
#include "support/effect/behaviour_fixture.h"

namespace momtest {

class InputBehaviourTest : public testsupport::BehaviourTest {
protected:
    void TearDown() override {
        QmxInputDevicesTerm();
        dinput::Hub().Reset();
        win32::NoteForegroundWindow(nullptr);
        testsupport::BehaviourTest::TearDown();
    }
    // Opens the devices; with a pad, pad 0 exists.
    void StartDevices(bool withPad) {
        dinput::UseScriptedInput(true);
        hub.Reset();
        keyboard = hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
        hub.AddDevice(dinput::DeviceKind::Mouse, "mouse");
        if (withPad) pad = hub.AddDevice(dinput::DeviceKind::Gamepad, "pad");
        win32::NoteForegroundWindow(kWindow);
        ASSERT_EQ(QmxInputDevicesInit(kWindow), 1);
    }
    // The mouse's state for this frame (the previous one becomes record 1).
    static void MouseAt(float x, float y, int32_t buttons = 0, float wheel = 0.0f) {
        QmxMouseState state{};
        state.x = x;
        state.y = y;
        state.z = wheel;
        state.buttons = buttons;
        QmxGetMouse(0)->SetState(&state);
    }
    // Holds the keys of the runtime codes (released after one device update).
    void Keys(std::initializer_list<int32_t> codes) {
        for (int32_t code : codes) hub.SetKey(keyboard, QmxInputScanCodeOfKey(code), true);
        QmxInputDevicesUpdate();
        for (int32_t code : codes) hub.SetKey(keyboard, QmxInputScanCodeOfKey(code), false);
    }

    // Never dereferenced: the window only has to be the foreground one.
    static inline HWND const kWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x9401));
    dinput::InputHub& hub = dinput::Hub();
    uint32_t keyboard = 0;
    uint32_t pad = 0;
};

}  // namespace momtest
