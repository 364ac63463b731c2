/*
 * Implements the DirectInput 8 entry point and its root interface on top of the shared input hub.
 * DirectInput8Create checks its arguments, starts the SDL feed unless input is scripted, and hands
 * out a DirectInput object. That object holds nothing but a reference count: enumeration and
 * device creation read the hub on every call, so all interface objects see the same devices. Hub
 * device ids link the steps, with enumeration publishing instance GUIDs and CreateDevice turning a
 * GUID back into an id.
 */
#include <cstdlib>
#include <cstring>

#include "platform/dinput/device.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/input_hub.h"
#include "platform/dinput/sdl_input.h"

const GUID IID_IDirectInput8A = {
    0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Joystick = {0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

const DIDATAFORMAT c_dfDIKeyboard = {24, 16, 0x2, 256, 256, nullptr};
const DIDATAFORMAT c_dfDIMouse = {24, 16, 0x2, 16, 7, nullptr};
// The 80 bytes are 8 axis LONGs (32), 4 POV DWORDs (16) and 32 button bytes (32); the 44 objects
// are 8 + 4 + 32. A change to DIJOYSTATE has to keep both numbers in step.
const DIDATAFORMAT c_dfDIJoystick = {24, 16, 0x1, 80, 44, nullptr};

// A GUID is 4 + 2 + 2 + 8 bytes with no padding, so comparing raw memory compares exactly the
// fields.
bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

namespace {

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// The default branch accepts every kind, which is how the "all devices" class works. EnumDevices
// rejects classes above DI8DEVCLASS_GAMECTRL beforehand, so out-of-range values do not reach that
// branch.
bool InDeviceClass(dinput::DeviceKind kind, DWORD deviceClass) {
    switch (deviceClass) {
        case DI8DEVCLASS_POINTER:
            return kind == dinput::DeviceKind::Mouse;
        case DI8DEVCLASS_KEYBOARD:
            return kind == dinput::DeviceKind::Keyboard;
        case DI8DEVCLASS_GAMECTRL:
            return kind == dinput::DeviceKind::Gamepad || kind == dinput::DeviceKind::Joystick;
        default:
            return true;
    }
}

class DirectInput final : public IDirectInput8A {
public:
    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override {
        ULONG left = --m_References;
        if (left == 0) delete this;
        return left;
    }

    // The result pointer is cleared before any check that can fail, so a caller finds null after
    // each later error. Id 0 stands for "no such device", since hub ids start at 1.
    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void*) override {
        if (device == nullptr) return DIERR_INVALIDPARAM;
        *device = nullptr;
        dinput::InputHub& hub = dinput::Hub();
        if (hub.GetCreateDeviceFails()) return DIERR_DEVICENOTREG;
        uint32_t id = 0;
        if (guid == GUID_SysKeyboard) {
            id = hub.FirstOfKind(dinput::DeviceKind::Keyboard);
        } else if (guid == GUID_SysMouse) {
            id = hub.FirstOfKind(dinput::DeviceKind::Mouse);
        } else if (guid == GUID_Joystick) {
            // This GUID resolves only through the environment variable: when it is unset, or names
            // no attached joystick, creation fails with DIERR_DEVICENOTREG.
            const char* names = std::getenv(kGunJoystickVariable);
            id = names != nullptr ? hub.FirstJoystickNamed(names) : 0;
        } else {
            // Any other GUID has to be an instance GUID of a device that is attached now, because
            // EnumerationOrder leaves detached records out.
            for (uint32_t candidate : hub.EnumerationOrder()) {
                if (dinput::InstanceGuid(candidate) == guid) id = candidate;
            }
        }
        if (id == 0) return DIERR_DEVICENOTREG;
        *device = dinput::CreateDevice(id);
        return DI_OK;
    }

    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* reference, DWORD) override {
        if (callback == nullptr || deviceClass > DI8DEVCLASS_GAMECTRL) return DIERR_INVALIDPARAM;
        dinput::InputHub& hub = dinput::Hub();
        if (FAILED(hub.GetEnumerateResult())) return hub.GetEnumerateResult();
        // The loop walks a list of ids and looks each one up afresh, so a callback that changes
        // the hub cannot invalidate the iteration.
        for (uint32_t id : hub.EnumerationOrder()) {
            const dinput::HubDevice* device = hub.Find(id);
            if (device == nullptr || !InDeviceClass(device->kind, deviceClass)) continue;
            DIDEVICEINSTANCEA instance;
            dinput::FillDeviceInstance(*device, &instance);
            if (callback(&instance, reference) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    HRESULT EnumDevicesBySemantics(LPCSTR, DIACTIONFORMATA* format, LPDIENUMDEVICESBYSEMANTICSCBA callback,
                                   void* reference, DWORD) override {
        if (format == nullptr || callback == nullptr || format->dwSize != DIACTIONFORMAT_SIZE ||
            format->dwActionSize != DIACTION_SIZE) {
            return DIERR_INVALIDPARAM;
        }
        dinput::InputHub& hub = dinput::Hub();
        if (FAILED(hub.GetEnumerateResult())) return hub.GetEnumerateResult();
        // Matches are collected first because the callback is told how many devices are still to
        // come. With three matches it receives 2, 1 and 0.
        std::vector<uint32_t> matching;
        for (uint32_t id : hub.EnumerationOrder()) {
            if (dinput::CountMappableActions(*hub.Find(id), *format) > 0) matching.push_back(id);
        }
        for (size_t i = 0; i < matching.size(); ++i) {
            const dinput::HubDevice* device = hub.Find(matching[i]);
            // An earlier callback may have caused this device to be detached after the list was
            // built.
            if (device == nullptr || !device->attached) continue;
            DIDEVICEINSTANCEA instance;
            dinput::FillDeviceInstance(*device, &instance);
            IDirectInputDevice8A* object = dinput::CreateDevice(matching[i]);
            BOOL more =
                callback(&instance, object, 0, static_cast<DWORD>(matching.size() - i - 1), reference);
            object->Release();  // the callback keeps its own reference when it wants the device
            if (more == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    // There is no device-configuration dialog on this platform: the call succeeds and leaves every
    // mapping as it was.
    HRESULT ConfigureDevices(LPDICONFIGUREDEVICESCALLBACK, DICONFIGUREDEVICESPARAMSA* params, DWORD,
                             void*) override {
        if (params == nullptr || params->dwSize != DICONFIGUREDEVICESPARAMS_SIZE) return DIERR_INVALIDPARAM;
        return DI_OK;
    }

private:
    // Private, so outside code cannot delete the object or put it on the stack; Release destroys
    // it when the count reaches zero.
    ~DirectInput() override = default;
    ULONG m_References = 1;
};

}  // namespace

// All checks run before the SDL feed starts, so a refused call has no effect beyond clearing the
// result pointer. The new object starts with one reference, which belongs to the caller. Further
// successful calls are harmless to the feed, as StartSdlInput returns at once when it is already
// running.
HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, void** out, void*) {
    if (out == nullptr) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    if (!(iid == IID_IDirectInput8A)) return E_NOINTERFACE;
    HRESULT result = dinput::Hub().GetCreateResult();
    if (FAILED(result)) return result;
    if (!dinput::IsScriptedInput()) dinput::StartSdlInput();
    *out = static_cast<IDirectInput8A*>(new DirectInput());
    return DI_OK;
}
