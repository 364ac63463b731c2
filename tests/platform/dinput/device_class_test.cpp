/*
 * Exercises the device interfaces against scripted input: devices are added to the hub and opened
 * through IDirectInput8A, and the hub then plays motion and button changes that the device must
 * report. The fixture creates the interface on an emptied hub and releases what the tests opened.
 * The cases cover enumeration by class, capabilities, and settings that have to come before
 * Acquire. A separate test at the end follows the foreground window and uses neither the hub nor
 * the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dinput/device.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/synch.h"
#include "platform/win32/window_metrics.h"

namespace {

using dinput::DeviceKind;
using dinput::Hub;

class DeviceClassTest : public testing::Test {
protected:
    // Scripted input is switched on before the interface is created, and the shared hub is emptied
    // so that devices from an earlier test cannot show up in this one.
    void SetUp() override {
        dinput::UseScriptedInput(true);
        Hub().Reset();
        void* out = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr), DI_OK);
        m_Input = static_cast<IDirectInput8A*>(out);
    }
    // Devices go before the interface that made them, and the hub is cleared last, when the
    // fixture holds no interface any more.
    void TearDown() override {
        for (IDirectInputDevice8A* device : m_Devices) device->Release();
        m_Input->Release();
        Hub().Reset();
    }
    // The fixture keeps the reference for TearDown, so a test must not release the device itself.
    // A failed creation is recorded as a failure but does not stop the test.
    IDirectInputDevice8A* Open(REFGUID guid) {
        IDirectInputDevice8A* device = nullptr;
        EXPECT_EQ(m_Input->CreateDevice(guid, &device, nullptr), DI_OK);
        if (device != nullptr) m_Devices.push_back(device);
        return device;
    }
    // The walk ends when the list length equals stopAfter. The default -1 never equals a length,
    // so the walk then runs to its end.
    std::vector<std::string> Names(DWORD deviceClass, int stopAfter = -1) {
        struct Walk {
            std::vector<std::string> names;
            int stopAfter;
        } walk{{}, stopAfter};
        // Without captures the lambda converts to a plain callback pointer, so it reaches its list
        // through the reference argument.
        auto collect = [](const DIDEVICEINSTANCEA* instance, void* reference) -> BOOL {
            auto* w = static_cast<Walk*>(reference);
            w->names.push_back(instance->tszInstanceName);
            return static_cast<int>(w->names.size()) == w->stopAfter ? DIENUM_STOP : DIENUM_CONTINUE;
        };
        EXPECT_EQ(m_Input->EnumDevices(deviceClass, collect, &walk, DIEDFL_ATTACHEDONLY), DI_OK);
        return walk.names;
    }
    IDirectInput8A* m_Input = nullptr;
    std::vector<IDirectInputDevice8A*> m_Devices;
};

TEST_F(DeviceClassTest, EnumDevicesListsTheClassInEnumerationOrder) {
    Hub().AddDevice(DeviceKind::Keyboard, "keys");
    Hub().AddDevice(DeviceKind::Gamepad, "pad one");
    Hub().AddDevice(DeviceKind::Mouse, "rat");
    Hub().AddJoystick("stick", 2, 2, 0);
    uint32_t gone = Hub().AddDevice(DeviceKind::Gamepad, "pad gone");
    Hub().RemoveDevice(gone);
    using Names = std::vector<std::string>;
    // this-> is needed because the local alias Names hides the member function of that name.
    EXPECT_EQ(this->Names(DI8DEVCLASS_GAMECTRL), (Names{"pad one", "stick"}));
    EXPECT_EQ(this->Names(DI8DEVCLASS_KEYBOARD), (Names{"keys"}));
    EXPECT_EQ(this->Names(DI8DEVCLASS_POINTER), (Names{"rat"}));
    EXPECT_EQ(this->Names(DI8DEVCLASS_ALL).size(), 4u);
    EXPECT_EQ(this->Names(DI8DEVCLASS_GAMECTRL, 1), (Names{"pad one"}));
    auto none = [](const DIDEVICEINSTANCEA*, void*) -> BOOL { return DIENUM_CONTINUE; };
    EXPECT_EQ(m_Input->EnumDevices(DI8DEVCLASS_GAMECTRL, nullptr, nullptr, 0), DIERR_INVALIDPARAM);
    EXPECT_EQ(m_Input->EnumDevices(9, none, nullptr, 0), DIERR_INVALIDPARAM);
    // A result forced in the hub must come back unchanged from the enumeration.
    Hub().SetEnumerateResult(E_FAIL);
    EXPECT_EQ(m_Input->EnumDevices(DI8DEVCLASS_GAMECTRL, none, nullptr, 0), E_FAIL);
}

TEST_F(DeviceClassTest, CapabilitiesCountTheObjects) {
    // The numbers are buttons, axes and hats, in that order, so the capabilities must come back as
    // 5, 3 and 1.
    Hub().AddJoystick("stick", 5, 3, 1);
    Hub().AddDevice(DeviceKind::Mouse, "rat");
    IDirectInputDevice8A* stick = Open(dinput::InstanceGuid(Hub().EnumerationOrder()[0]));
    ASSERT_NE(stick, nullptr);
    DIDEVCAPS caps{};
    EXPECT_EQ(stick->GetCapabilities(&caps), DIERR_INVALIDPARAM);  // dwSize not set
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(stick->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwAxes, 3u);
    EXPECT_EQ(caps.dwButtons, 5u);
    EXPECT_EQ(caps.dwPOVs, 1u);
    EXPECT_EQ(caps.dwFlags & DIDC_ATTACHED, DIDC_ATTACHED);
    EXPECT_EQ(caps.dwDevType & 0xFF, DI8DEVTYPE_JOYSTICK);
    // The open interface outlives the unplugging: it can still be called, but answers
    // DIERR_UNPLUGGED.
    Hub().RemoveDevice(Hub().EnumerationOrder()[0]);
    EXPECT_EQ(stick->GetCapabilities(&caps), DIERR_UNPLUGGED);
}

TEST_F(DeviceClassTest, AxisModeAndNotificationAreSetBeforeAcquiring) {
    uint32_t id = Hub().AddDevice(DeviceKind::Mouse, "rat");
    IDirectInputDevice8A* mouse = Open(GUID_SysMouse);
    ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
    DIPROPDWORD word{};
    word.diph.dwSize = sizeof(word);
    word.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    word.diph.dwHow = DIPH_DEVICE;
    // 7 is neither DIPROPAXISMODE_ABS (0) nor DIPROPAXISMODE_REL (1), so it is refused.
    word.dwData = 7;
    EXPECT_EQ(mouse->SetProperty(DIPROP_AXISMODE, &word.diph), DIERR_INVALIDPARAM);
    word.dwData = DIPROPAXISMODE_ABS;
    EXPECT_EQ(mouse->SetProperty(DIPROP_AXISMODE, &word.diph), DI_OK);
    word.dwData = 4;
    ASSERT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &word.diph), DI_OK);
    // An auto-reset event that starts unsignalled; a successful wait clears it again.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(mouse->SetEventNotification(event), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    EXPECT_NE(mouse->SetEventNotification(nullptr), DI_OK);
    EXPECT_NE(mouse->SetProperty(DIPROP_AXISMODE, &word.diph), DI_OK);

    // A timeout of 0 only polls. Acquiring alone must not signal the event, but the first motion
    // must.
    EXPECT_NE(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    Hub().Move(id, 0, 12);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    Hub().SetButton(id, 1, true);
    Hub().Move(id, 1, -3);
    Hub().Move(id, 2, 120);
    Hub().SetButton(id, 1, false);  // a fifth record does not fit the buffer of 4

    DIDEVICEOBJECTDATA data[8] = {};
    DWORD count = 8;
    // DI_BUFFEROVERFLOW is a success code: the kept records are still delivered, and count is
    // rewritten from 8 to 4. They are the oldest four, X 12, button 1 down, Y -3 and wheel 120;
    // the release that came fifth is lost.
    EXPECT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DI_BUFFEROVERFLOW);
    ASSERT_EQ(count, 4u);
    const DWORD offsets[] = {DIMOFS_X, DIMOFS_BUTTON1, DIMOFS_Y, DIMOFS_Z};
    const LONG values[] = {12, 0x80, -3, 120};
    for (DWORD i = 0; i < count; ++i) {
        EXPECT_EQ(data[i].dwOfs, offsets[i]) << i;
        EXPECT_EQ(static_cast<LONG>(data[i].dwData), values[i]) << i;
    }
    // The immediate state still sums the motion.
    DIMOUSESTATE state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 12);
    EXPECT_EQ(state.lZ, 120);
    CloseHandle(event);
}

TEST(ForegroundWindow, FollowsTheFocusNotesAndForgetsRemovedWindows) {
    // A made-up handle is enough, since the test only registers and compares it.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7170));
    win32::NoteForegroundWindow(nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    win32::SetWindowPlacement(window, win32::WindowPlacement{});
    win32::NoteForegroundWindow(window);
    EXPECT_EQ(GetForegroundWindow(), window);
    // Removing the placement of the foreground window must also clear the foreground, or a stale
    // handle would be returned.
    win32::RemoveWindowPlacement(window);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    win32::NoteForegroundWindow(window);
    // Leaves no foreground window behind for later tests.
    win32::NoteForegroundWindow(nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

}  // namespace
