/*
 * Tests the joystick opened through GUID_Joystick, which is picked by name from a list in an
 * environment variable. Open sets the variable and creates the device, Prepare gives it the
 * joystick format and cooperative level, and after Acquire the hub moves axes, buttons and hats
 * that Read fetches as a DIJOYSTATE. The cases cover the choice of device, axis ranges, object
 * enumeration and scripted failures. The last test feeds damaged name lists straight to the hub's
 * lookup.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dinput/device.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/input_hub.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using dinput::DeviceKind;
using dinput::Hub;

class JoystickTest : public testing::Test {
protected:
    void SetUp() override {
        dinput::UseScriptedInput(true);
        Hub().Reset();
        void* out = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr), DI_OK);
        m_Input = static_cast<IDirectInput8A*>(out);
    }
    // m_Device is null when a test opened nothing. The variable belongs to the whole process, so
    // it is removed here or later tests would still see the list.
    void TearDown() override {
        if (m_Device != nullptr) m_Device->Release();
        m_Input->Release();
        unsetenv(kGunJoystickVariable);
        Hub().Reset();
    }
    // The list is consulted when the device is created, so the variable has to be set first.
    // m_Device is overwritten without a release, so a test that opens again must release the old
    // device beforehand. A null return means that no listed joystick was found.
    IDirectInputDevice8A* Open(const char* names) {
        setenv(kGunJoystickVariable, names, 1);
        m_Input->CreateDevice(GUID_Joystick, &m_Device, nullptr);
        return m_Device;
    }
    // A failed ASSERT leaves only this helper, not the calling test. The data format has to be in
    // place before a range can be set.
    void Prepare() {
        ASSERT_EQ(m_Device->SetDataFormat(&c_dfDIJoystick), DI_OK);
        ASSERT_EQ(m_Device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    }
    DIJOYSTATE Read(HRESULT expected = DI_OK) {
        DIJOYSTATE state{};
        EXPECT_EQ(m_Device->GetDeviceState(sizeof(state), &state), expected);
        return state;
    }

    IDirectInput8A* m_Input = nullptr;
    IDirectInputDevice8A* m_Device = nullptr;
};

// how decides what object means: an object id with DIPH_BYID, and 0 with DIPH_DEVICE for the whole
// device.
DIPROPRANGE Range(DWORD how, DWORD object, LONG min, LONG max) {
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(range);
    range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    range.diph.dwHow = how;
    range.diph.dwObj = object;
    range.lMin = min;
    range.lMax = max;
    return range;
}

TEST_F(JoystickTest, OnlyAListedPlainJoystickIsTakenForTheGuns) {
    Hub().AddDevice(DeviceKind::Gamepad, "Gun Board");  // a game controller of the same name
    Hub().AddJoystick("Flight Stick", 8, 4, 0);
    uint32_t gun = Hub().AddJoystick("Gun Board", 8, 4, 0);
    struct Case {
        const char* names;
        bool found;
    };
    // Names are split at commas, stripped of outer blanks and then compared whole and with case.
    // So a part of the name or other capitals do not match, and a list of bare commas names
    // nothing.
    const Case cases[] = {{"Gun Board", true},  {" Flight Stick , Gun Board", true}, {"Gun", false},
                          {"", false},          {",,", false},                       {"gun board", false}};
    for (const Case& c : cases) {
        // Open does not release, so the device of the previous row is dropped here. The pointer is
        // cleared so that a row without a match cannot show the old one.
        if (m_Device != nullptr) m_Device->Release();
        m_Device = nullptr;
        EXPECT_EQ(Open(c.names) != nullptr, c.found) << c.names;
    }
    // The listed order does not matter: the first attached listed joystick wins.
    if (m_Device != nullptr) m_Device->Release();
    m_Device = Open("Gun Board");
    DIDEVICEINSTANCEA instance{};
    instance.dwSize = sizeof(instance);
    ASSERT_EQ(m_Device->GetDeviceInfo(&instance), DI_OK);
    // The GUID shows that this is the joystick and not the gamepad of the same name.
    EXPECT_EQ(instance.guidInstance, dinput::InstanceGuid(gun));
    m_Device->Release();
    m_Device = nullptr;
    // With no variable at all the call fails like a missing device and leaves the pointer null.
    unsetenv(kGunJoystickVariable);
    EXPECT_EQ(m_Input->CreateDevice(GUID_Joystick, &m_Device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(m_Device, nullptr);
}

TEST_F(JoystickTest, StateFillsAxesInTheirRangesButtonsAndPovs) {
    uint32_t id = Hub().AddJoystick("Gun Board", 6, 5, 1);
    ASSERT_NE(Open("Gun Board"), nullptr);
    Prepare();
    // Axes 0 and 3 get -1000..1000 by id; the others keep 0..65535.
    DIPROPRANGE first = Range(DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), -1000, 1000);
    // DIDFT_MAKEINSTANCE puts the axis number in the bits above the type, so this id names axis 3,
    // which is reported in lRx.
    DIPROPRANGE fourth = Range(DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(3), -1000, 1000);
    ASSERT_EQ(m_Device->SetProperty(DIPROP_RANGE, &first.diph), DI_OK);
    ASSERT_EQ(m_Device->SetProperty(DIPROP_RANGE, &fourth.diph), DI_OK);
    ASSERT_EQ(m_Device->Acquire(), DI_OK);
    // Raw ends map to the ends of each axis's own range: -32768 becomes -1000 on axis 0 but 0 on
    // axis 4, and 32767 becomes 65535 on axis 1 but 1000 on axis 3.
    Hub().SetAxis(id, 0, -32768);
    Hub().SetAxis(id, 1, 32767);
    Hub().SetAxis(id, 2, 0);
    Hub().SetAxis(id, 3, 32767);
    Hub().SetAxis(id, 4, -32768);
    Hub().SetButton(id, 0, true);
    Hub().SetButton(id, 5, true);
    Hub().SetHat(id, 0, dinput::kHatRight);
    DIJOYSTATE state = Read();
    EXPECT_EQ(state.lX, -1000);
    EXPECT_EQ(state.lY, 65535);
    EXPECT_EQ(state.lZ, 32767);  // the centre of 0..65535
    EXPECT_EQ(state.lRx, 1000);
    EXPECT_EQ(state.lRy, 0);
    // An absent axis reads 0, not the 32767 that a centred axis gives in the default range.
    EXPECT_EQ(state.lRz, 0);  // no sixth axis
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgbButtons[5], 0x80);
    EXPECT_EQ(state.rgdwPOV[0], 9000u);
    // A missing hat reads as centred, because 0 would mean up.
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);
    // A button pressed and released between two reads (a gun's START clicked between two frames)
    // reads as down once.
    Hub().SetButton(id, 1, true);
    Hub().SetButton(id, 1, false);
    EXPECT_EQ(Read().rgbButtons[1], 0x80);
    EXPECT_EQ(Read().rgbButtons[1], 0);
    EXPECT_EQ(Read().rgbButtons[0], 0x80) << "a held button stays down";
    // A short state buffer is refused.
    EXPECT_EQ(m_Device->GetDeviceState(sizeof(DIMOUSESTATE), &state), DIERR_INVALIDPARAM);
}

TEST_F(JoystickTest, RangeRequestsAreCheckedAndEnumerationListsAxesFirst) {
    Hub().AddJoystick("Gun Board", 2, 3, 1);
    ASSERT_NE(Open("Gun Board"), nullptr);
    // The range itself is well formed, so the refusals it meets here and after Acquire come from
    // the state of the device.
    DIPROPRANGE range = Range(DIPH_DEVICE, 0, -10, 10);
    EXPECT_EQ(m_Device->SetProperty(DIPROP_RANGE, &range.diph), DIERR_INVALIDPARAM);  // no format yet
    Prepare();
    struct Case {
        DIPROPRANGE range;
        HRESULT result;
    };
    // With three axes, instance 2 is the last and 3 is past the end. The minimum must lie below
    // the maximum, so 5 to 5 is refused.
    const Case cases[] = {
        {Range(DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(2), -5, 5), DI_OK},
        {Range(DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(3), -5, 5), DIERR_INVALIDPARAM},  // no such axis
        {Range(DIPH_BYID, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(0), -5, 5), DIERR_INVALIDPARAM},
        {Range(DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), 5, 5), DIERR_INVALIDPARAM},  // empty range
        {Range(DIPH_BYOFFSET, 0, -5, 5), DIERR_INVALIDPARAM},
        {Range(DIPH_DEVICE, 0, -1, 1), DI_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(m_Device->SetProperty(DIPROP_RANGE, &c.range.diph), c.result);
    DIPROPRANGE shortHeader = Range(DIPH_DEVICE, 0, -1, 1);
    // Only the size is wrong, that of the smaller DIPROPDWORD; the same range passed in the table
    // above.
    shortHeader.diph.dwSize = sizeof(DIPROPDWORD);
    EXPECT_EQ(m_Device->SetProperty(DIPROP_RANGE, &shortHeader.diph), DIERR_INVALIDPARAM);
    ASSERT_EQ(m_Device->Acquire(), DI_OK);
    EXPECT_NE(m_Device->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);  // not while acquired

    struct Seen {
        std::vector<DWORD> types;
        size_t stopAfter;
    };
    // Stops once stopAfter objects are collected. The 100 used below is more than the six objects
    // of this joystick, so those walks run to the end.
    auto collect = [](const DIDEVICEOBJECTINSTANCEA* object, void* reference) -> BOOL {
        auto* seen = static_cast<Seen*>(reference);
        seen->types.push_back(object->dwType);
        return seen->types.size() < seen->stopAfter ? DIENUM_CONTINUE : DIENUM_STOP;
    };
    Seen axes{{}, 100};
    EXPECT_EQ(m_Device->EnumObjects(collect, &axes, DIDFT_AXIS), DI_OK);
    // dwType holds the kind in its low byte and the instance above it: 0x201 is instance 2 of kind
    // 0x01.
    EXPECT_EQ(axes.types, (std::vector<DWORD>{0x001, 0x101, 0x201}));
    Seen all{{}, 100};
    m_Device->EnumObjects(collect, &all, DIDFT_ALL);
    // Three axes, then two buttons (0x004 and 0x104), then the hat (0x010).
    EXPECT_EQ(all.types, (std::vector<DWORD>{0x001, 0x101, 0x201, 0x004, 0x104, 0x010}));
    Seen stopped{{}, 2};
    m_Device->EnumObjects(collect, &stopped, DIDFT_ALL);
    EXPECT_EQ(stopped.types.size(), 2u);
}

TEST_F(JoystickTest, ScriptedFailuresOfPollAcquireAndRead) {
    uint32_t id = Hub().AddJoystick("Gun Board", 6, 4, 0);
    ASSERT_NE(Open("Gun Board"), nullptr);
    Prepare();
    ASSERT_EQ(m_Device->Acquire(), DI_OK);
    // Poll may also succeed with DI_NOEFFECT, so the check is for success and not for DI_OK.
    EXPECT_TRUE(SUCCEEDED(m_Device->Poll()));
    Hub().SetPollFails(id, true);
    EXPECT_EQ(m_Device->Poll(), DIERR_INPUTLOST);
    Hub().SetPollFails(id, false);
    // The scripted failure changes only the result of the read: once it is lifted, Read works
    // without another Acquire.
    Hub().SetReadFailure(id, DIERR_NOTACQUIRED);
    Read(DIERR_NOTACQUIRED);
    Hub().SetReadFailure(id, DI_OK);
    Read();
    // A loss: unacquired, the next two Acquire calls report lost input, the third succeeds.
    Hub().LoseInput(id);
    // Poll does not use up the pending loss, which the read after the three Acquire calls still
    // reports.
    EXPECT_EQ(m_Device->Poll(), DIERR_NOTACQUIRED);
    Hub().SetAcquireLost(id, 2);
    // The counter already includes the Acquire above, so the difference is taken. Failed tries
    // count too: two refusals and one success make 3.
    const int32_t before = Hub().Find(id)->acquireCalls;
    EXPECT_EQ(m_Device->Acquire(), DIERR_INPUTLOST);
    EXPECT_EQ(m_Device->Acquire(), DIERR_INPUTLOST);
    EXPECT_EQ(m_Device->Acquire(), DI_OK);
    EXPECT_EQ(Hub().Find(id)->acquireCalls - before, 3);
    Read(DIERR_INPUTLOST);  // the loss is reported once by the next read, which unacquires
    Read(DIERR_NOTACQUIRED);
    EXPECT_EQ(m_Device->Acquire(), DI_OK);
    Read();
}

// Damaged copies of a valid name list never crash the parse and never find a device whose name
// they do not hold.
TEST_F(JoystickTest, DamagedNameListsAreHarmless) {
    Hub().AddJoystick("Gun Board", 6, 4, 0);
    // The wanted name sits in the middle, with blanks and commas around it, so damage can hit the
    // separators as well as the name.
    const std::string valid = "Flight Stick, Gun Board ,Wheel";
    testsupport::SeededMutator mutator(44);
    for (int i = 0; i < 300; ++i) {
        std::string damaged = mutator.Damage(valid, 4, 0, i % 3 == 0);
        // Calls the lookup directly, without the environment variable or an open device. An id of
        // 0 means that nothing matched.
        uint32_t found = Hub().FirstJoystickNamed(damaged);
        if (found != 0) {
            // The check runs one way: a find requires the intact name in the list, but no find is
            // accepted, since the damage may have broken the name.
            EXPECT_NE(damaged.find("Gun Board"), std::string::npos) << damaged;
        }
    }
}

}  // namespace
