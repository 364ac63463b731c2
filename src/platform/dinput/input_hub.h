// The input hub: the devices DirectInput sees, their current object states and their changes.
//
// SDL2 feeds the hub in the program (sdl_input.h); tests feed it directly, which makes the hub the
// scripted input source: every change a test makes reaches each open device object at once, in
// order, so a test controls exactly what a frame's read returns, including losses.
//
// Enumeration order (which decides the pad ports): game controllers and joysticks in the order
// they arrived (SDL's device index order at start, later arrivals after), then keyboards, then
// mice, each group in arrival order.
//
// Device objects by kind:
//   Gamepad  buttons 0..14 in SDL's game-controller numbering without the d-pad (A, B, X, Y, BACK,
//            GUIDE, START, LEFTSTICK, RIGHTSTICK, LEFTSHOULDER, RIGHTSHOULDER); axes 0..5 LEFTX,
//            LEFTY, RIGHTX, RIGHTY, TRIGGERLEFT, TRIGGERRIGHT (raw -32768..32767, triggers 0..32767);
//            hat 0 is the d-pad.
//   Joystick the SDL joystick's own buttons, axes and hats.
//   Keyboard one key per DirectInput scan code (dinput_dik.h).
//   Mouse    relative axes 0 X, 1 Y, 2 wheel (120 per notch); buttons 0 left, 1 right, 2 middle, 3 X1.
// Hats carry SDL hat bits: up 1, right 2, down 4, left 8 (0 centred).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/win32_types.h"

namespace dinput {

enum class DeviceKind : uint8_t { Gamepad, Joystick, Keyboard, Mouse };
enum class ObjectType : uint8_t { Button, Axis, RelativeAxis, Hat, Key };

inline constexpr uint32_t kHatUp = 0x1;
inline constexpr uint32_t kHatRight = 0x2;
inline constexpr uint32_t kHatDown = 0x4;
inline constexpr uint32_t kHatLeft = 0x8;
inline constexpr int kGamepadButtons = 15;
inline constexpr int kGamepadAxes = 6;
inline constexpr int kMouseButtons = 4;

struct DeviceEvent {
    ObjectType type;
    uint16_t index;
    int32_t value;  // button/key 0 or 1, raw axis, relative delta, or hat bits
};

// An open device object of the hub's device.
class DeviceListener {
public:
    virtual void OnDeviceEvent(const DeviceEvent& event) = 0;
    virtual void OnInputLost() = 0;

protected:
    ~DeviceListener() = default;
};

struct HubDevice {
    uint32_t id = 0;
    DeviceKind kind = DeviceKind::Gamepad;
    std::string name;
    bool attached = true;
    bool acquireBlocked = false;
    bool cooperativeLevelFails = false;
    // Scripted failures of the immediate-state path: Poll fails with DIERR_INPUTLOST while set,
    // the next `acquireLost` Acquire calls report DIERR_INPUTLOST (a negative count: every call),
    // GetDeviceState returns readFailure while it is a failure code.
    bool pollFails = false;
    int32_t acquireLost = 0;
    HRESULT readFailure = 0;
    int32_t acquireCalls = 0;  // every Acquire on any object of the device
    std::vector<int32_t> buttons;
    std::vector<int32_t> axes;
    std::vector<int32_t> hats;
    uint8_t keys[256] = {};
    std::vector<DeviceListener*> listeners;
};

class InputHub {
public:
    // A gamepad, keyboard or mouse with the objects of its kind; returns the device id (never 0).
    uint32_t AddDevice(DeviceKind kind, const std::string& name);
    uint32_t AddJoystick(const std::string& name, int buttons, int axes, int hats);
    // Unplugged: open device objects lose their input and can no longer be acquired.
    void RemoveDevice(uint32_t id);

    // Object changes; an unchanged value, an unknown device or object index is ignored.
    void SetButton(uint32_t id, int index, bool down);
    void SetAxis(uint32_t id, int index, int32_t raw);
    void SetHat(uint32_t id, int index, uint32_t hatBits);
    void SetKey(uint32_t id, int scanCode, bool down);
    // Sets every key of a 256-byte state (bit 7 down), in scan-code order.
    void SetKeys(uint32_t id, const uint8_t keys[256]);
    void Move(uint32_t id, int axis, int32_t delta);

    // The next read of every open object of the device fails with DIERR_INPUTLOST and leaves it
    // unacquired.
    void LoseInput(uint32_t id);
    // While blocked, Acquire fails with DIERR_OTHERAPPHASPRIO (the window is in the background).
    void SetAcquireBlocked(uint32_t id, bool blocked);
    void SetCooperativeLevelFails(uint32_t id, bool fails);
    void SetPollFails(uint32_t id, bool fails);
    void SetAcquireLost(uint32_t id, int32_t count);
    void SetReadFailure(uint32_t id, HRESULT result);

    // Failures of the interface itself.
    void SetCreateResult(HRESULT result) { m_CreateResult = result; }
    HRESULT GetCreateResult() const { return m_CreateResult; }
    void SetEnumerateResult(HRESULT result) { m_EnumerateResult = result; }
    HRESULT GetEnumerateResult() const { return m_EnumerateResult; }
    void SetCreateDeviceFails(bool fails) { m_CreateDeviceFails = fails; }
    bool GetCreateDeviceFails() const { return m_CreateDeviceFails; }

    // Forgets every device (open objects lose their input) and every failure setting.
    void Reset();

    // Attached devices in enumeration order.
    std::vector<uint32_t> EnumerationOrder() const;
    // The first attached device of the kind, or 0.
    uint32_t FirstOfKind(DeviceKind kind) const;
    // The first attached joystick (not a gamepad) whose name is one of the comma-separated names
    // (surrounding spaces ignored), or 0.
    uint32_t FirstJoystickNamed(const std::string& names) const;
    HubDevice* Find(uint32_t id);
    void Listen(uint32_t id, DeviceListener* listener);
    void Unlisten(uint32_t id, DeviceListener* listener);

private:
    HubDevice& Append(DeviceKind kind, const std::string& name);
    void Emit(HubDevice& device, const DeviceEvent& event);

    std::vector<HubDevice> m_Devices;
    uint32_t m_NextId = 1;
    HRESULT m_CreateResult = 0;
    HRESULT m_EnumerateResult = 0;
    bool m_CreateDeviceFails = false;
};

InputHub& Hub();

// With scripted input on, DirectInput8Create does not start the SDL feed and a running feed is
// stopped: the hub holds only what the caller adds and the cursor is never warped.
void UseScriptedInput(bool scripted);
bool IsScriptedInput();

}  // namespace dinput
