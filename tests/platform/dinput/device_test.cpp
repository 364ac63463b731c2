/*
 * Drives devices along two paths while the hub plays the input. In the first, a Format binds
 * semantics to action ids, Enumerate collects the devices and applies the map, and after Acquire
 * the hub's changes queue up as records that Read drains. In the second, a data format is set and
 * GetDeviceState returns a snapshot. The tests pin down the enumeration order, how a full buffer
 * behaves, how a lost device reports itself and how creation failures come back.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_dik.h"
#include "platform/dinput/input_hub.h"

namespace {

using dinput::DeviceKind;
using dinput::Hub;

// A small format: two gamepad buttons, a stick axis, the hat, a key and a mouse axis.
struct Format {
    // format.rgoAction points into this array, so a Format must be passed by reference: a copy
    // would still point at the actions of the original.
    DIACTIONA actions[6];
    DIACTIONFORMATA format{};

    // bufferSize is the number of records the device can hold between reads.
    explicit Format(DWORD bufferSize = 16) {
        const struct {
            uintptr_t id;
            DWORD semantic;
        } table[] = {{5, 0x09000403},  {6, 0x09000406}, {65, 0x09010202},
                     {75, 0x09004601}, {1, 0x810004C8}, {66, 0x82000300}};
        // The records carry uAppData back, so the tests recognise a control by its id: 5 and 6 are
        // pad buttons 0 and 1, 65 is the left stick's Y axis and 75 the hat.
        for (int i = 0; i < 6; ++i) {
            actions[i] = DIACTIONA{};
            actions[i].uAppData = table[i].id;
            actions[i].dwSemantic = table[i].semantic;
        }
        format.dwSize = DIACTIONFORMAT_SIZE;
        format.dwActionSize = DIACTION_SIZE;
        // Six actions with four bytes of data each, 24 in all.
        format.dwDataSize = 6 * 4;
        format.dwNumActions = 6;
        format.rgoAction = actions;
        format.dwGenre = DIVIRTUAL_FIGHTING_FPS;
        format.dwBufferSize = bufferSize;
        // Full stick travel maps onto this range, so a raw -32768 arrives as -128.
        format.lAxisMin = -128;
        format.lAxisMax = 127;
    }
};

// Parallel lists: types[i] belongs to devices[i]. Each device in the list holds a reference that
// the fixture releases in TearDown.
struct Enumerated {
    std::vector<IDirectInputDevice8A*> devices;
    std::vector<DWORD> types;
};

// The device is kept after the callback returns, so it needs a reference of its own. Only the low
// byte of dwDevType is stored, because the bits above it hold the subtype and flags and would
// spoil a comparison with the plain type.
BOOL Collect(const DIDEVICEINSTANCEA* instance, IDirectInputDevice8A* device, DWORD, DWORD, void* reference) {
    auto* out = static_cast<Enumerated*>(reference);
    device->AddRef();
    out->devices.push_back(device);
    out->types.push_back(instance->dwDevType & 0xFF);
    return DIENUM_CONTINUE;
}

class DirectInputTest : public testing::Test {
protected:
    void SetUp() override {
        dinput::UseScriptedInput(true);
        Hub().Reset();
        void* out = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr), DI_OK);
        m_Input = static_cast<IDirectInput8A*>(out);
    }
    void TearDown() override {
        for (IDirectInputDevice8A* device : m_Enumerated.devices) device->Release();
        m_Input->Release();
        Hub().Reset();
    }

    // Maps the devices but leaves them unacquired, so a test can still set properties or change
    // the input first. The results go into the fixture's member, to which a second call would
    // append.
    Enumerated& Enumerate(Format& format) {
        EXPECT_EQ(m_Input->EnumDevicesBySemantics(nullptr, &format.format, Collect, &m_Enumerated, 0), DI_OK);
        for (IDirectInputDevice8A* device : m_Enumerated.devices) {
            EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
            device->BuildActionMap(&format.format, nullptr, 0);
            EXPECT_EQ(device->SetActionMap(&format.format, nullptr, 0), DI_OK);
        }
        return m_Enumerated;
    }

    // count goes in as the capacity and comes out as the number of records written.
    // DI_BUFFEROVERFLOW passes as a success, so its records are kept. A failure gives an empty
    // list, and the caller needs result to tell that from a device with nothing to report.
    static std::vector<DIDEVICEOBJECTDATA> Read(IDirectInputDevice8A* device, DWORD max,
                                                HRESULT* result = nullptr) {
        std::vector<DIDEVICEOBJECTDATA> records(max);
        DWORD count = max;
        HRESULT hr = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records.data(), &count, 0);
        if (result != nullptr) *result = hr;
        records.resize(FAILED(hr) ? 0 : count);
        return records;
    }

    IDirectInput8A* m_Input = nullptr;
    Enumerated m_Enumerated;
};

TEST_F(DirectInputTest, PadsEnumerateBeforeKeyboardsAndMice) {
    // Mouse and keyboard are added first and yet must come last, so the order of adding alone
    // cannot satisfy the test.
    uint32_t mouse = Hub().AddDevice(DeviceKind::Mouse, "mouse");
    uint32_t keyboard = Hub().AddDevice(DeviceKind::Keyboard, "keyboard");
    Hub().AddDevice(DeviceKind::Gamepad, "pad one");
    Hub().AddJoystick("stick", 4, 2, 1);
    uint32_t unplugged = Hub().AddDevice(DeviceKind::Gamepad, "gone");
    Hub().RemoveDevice(unplugged);
    Format format;
    const Enumerated& found = Enumerate(format);
    EXPECT_EQ(found.types, (std::vector<DWORD>{DI8DEVTYPE_GAMEPAD, DI8DEVTYPE_JOYSTICK, DI8DEVTYPE_KEYBOARD,
                                               DI8DEVTYPE_MOUSE}));
    (void)mouse;
    (void)keyboard;
}

TEST_F(DirectInputTest, BufferedRecordsCarryActionIdsAndConvertedValues) {
    uint32_t pad = Hub().AddDevice(DeviceKind::Gamepad, "pad");
    Format format;
    IDirectInputDevice8A* device = Enumerate(format).devices.at(0);
    // The header holds the full size, the header size, object 0 and the whole device. The value
    // 500 is 5% of the half travel, about 1638 raw units.
    DIPROPDWORD deadZone{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 500};
    ASSERT_EQ(device->SetProperty(DIPROP_DEADZONE, &deadZone.diph), DI_OK);

    Hub().SetButton(pad, 0, true);  // before acquisition: not buffered
    ASSERT_EQ(device->Acquire(), DI_OK);
    // Only changes after Acquire are queued. The button is still held, though, so its release
    // below does make a record, {5, 0}.
    EXPECT_TRUE(Read(device, 10).empty());

    Hub().SetButton(pad, 0, false);
    Hub().SetButton(pad, 1, true);
    // 1000 / 32767 is about 3%, under the 5% zone, so the converted value stays 0 and there is no
    // change to record.
    Hub().SetAxis(pad, 1, 1000);  // inside the dead zone: still centred, no record
    Hub().SetAxis(pad, 1, -32768);
    Hub().SetHat(pad, 0, dinput::kHatDown | dinput::kHatLeft);
    Hub().SetHat(pad, 0, 0);
    Hub().SetButton(pad, 9, true);  // LEFTSHOULDER is not in this format
    auto records = Read(device, 10);
    struct Expected {
        DWORD id;
        DWORD value;
    };
    // Seven hub calls leave five records, in the order of the calls: the move inside the dead zone
    // and the unmapped button add none.
    const Expected expected[] = {
        {5, 0}, {6, 0x80}, {65, static_cast<DWORD>(-128)}, {75, 22500}, {75, 0xFFFFFFFFu}};
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].uAppData, expected[i].id) << i;
        EXPECT_EQ(records[i].dwData, expected[i].value) << i;
    }
    // The first read removed the records it returned, so nothing is left.
    EXPECT_TRUE(Read(device, 10).empty());
}

TEST_F(DirectInputTest, ReadsTakeAtMostTheAskedCountAndAFullBufferDropsTheNewest) {
    uint32_t pad = Hub().AddDevice(DeviceKind::Gamepad, "pad");
    Format format(4);
    IDirectInputDevice8A* device = Enumerate(format).devices.at(0);
    ASSERT_EQ(device->Acquire(), DI_OK);
    // Six changes meet a buffer of four: down, up, down, up are kept and the last two find no
    // room. The first read takes three and reports the overflow. The second gets the remaining
    // release with a plain DI_OK, so the overflow is reported once.
    for (int i = 0; i < 3; ++i) {
        Hub().SetButton(pad, 0, true);
        Hub().SetButton(pad, 0, false);
    }
    HRESULT result = DI_OK;
    auto first = Read(device, 3, &result);
    EXPECT_EQ(result, DI_BUFFEROVERFLOW);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].dwData, 0x80u);
    auto rest = Read(device, 3, &result);
    EXPECT_EQ(result, DI_OK);
    ASSERT_EQ(rest.size(), 1u) << "four of six records fit";
    EXPECT_EQ(rest[0].dwData, 0u);
}

TEST_F(DirectInputTest, LostInputIsReportedOnceThenTheDeviceCanBeAcquiredAgain) {
    uint32_t pad = Hub().AddDevice(DeviceKind::Gamepad, "pad");
    Format format;
    IDirectInputDevice8A* device = Enumerate(format).devices.at(0);
    ASSERT_EQ(device->Acquire(), DI_OK);
    // Acquiring again does not clear the loss: the next read still reports it and unacquires the
    // device, so the read after that gets DIERR_NOTACQUIRED. A caller must be ready to acquire
    // once more after the error.
    Hub().LoseInput(pad);
    EXPECT_EQ(device->Acquire(), DI_OK);
    HRESULT result = DI_OK;
    Read(device, 10, &result);
    EXPECT_EQ(result, DIERR_INPUTLOST);
    Read(device, 10, &result);
    EXPECT_EQ(result, DIERR_NOTACQUIRED);

    // The refusal lasts only as long as the block, and the failed try does not hinder the next
    // Acquire.
    Hub().SetAcquireBlocked(pad, true);
    EXPECT_EQ(device->Acquire(), DIERR_OTHERAPPHASPRIO);
    Hub().SetAcquireBlocked(pad, false);
    EXPECT_EQ(device->Acquire(), DI_OK);
    Hub().SetButton(pad, 0, true);
    EXPECT_EQ(Read(device, 10, &result).size(), 1u);

    // To the next read an unplugged device looks like lost input; it is Acquire that tells the two
    // apart, with DIERR_UNPLUGGED.
    Hub().RemoveDevice(pad);
    Read(device, 10, &result);
    EXPECT_EQ(result, DIERR_INPUTLOST);
    EXPECT_EQ(device->Acquire(), DIERR_UNPLUGGED);
}

// Keys, buttons and motion as the immediate reads see them. A press released again before the next
// read (a click between two frames) reads as down in that read and up in the one after; nothing is
// latched while the device is not acquired.
TEST_F(DirectInputTest, ImmediateKeyboardAndMouseState) {
    uint32_t keyboard = Hub().AddDevice(DeviceKind::Keyboard, "keyboard");
    uint32_t mouse = Hub().AddDevice(DeviceKind::Mouse, "mouse");
    IDirectInputDevice8A* keys = nullptr;
    IDirectInputDevice8A* pointer = nullptr;
    ASSERT_EQ(m_Input->CreateDevice(GUID_SysKeyboard, &keys, nullptr), DI_OK);
    ASSERT_EQ(m_Input->CreateDevice(GUID_SysMouse, &pointer, nullptr), DI_OK);
    // The format must suit the device: a keyboard refuses the mouse layout, and the right one can
    // still be set afterwards.
    EXPECT_EQ(keys->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    ASSERT_EQ(keys->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(pointer->SetDataFormat(&c_dfDIMouse), DI_OK);
    uint8_t state[256];
    EXPECT_EQ(keys->GetDeviceState(256, state), DIERR_NOTACQUIRED);
    Hub().SetKey(keyboard, DIK_1, true);
    Hub().SetKey(keyboard, DIK_1, false);
    ASSERT_EQ(keys->Acquire(), DI_OK);
    ASSERT_EQ(pointer->Acquire(), DI_OK);

    Hub().SetKey(keyboard, DIK_SPACE, true);
    // Relative motion adds up until it is read: 5 - 2 = 3 on X.
    Hub().Move(mouse, 0, 5);
    Hub().Move(mouse, 0, -2);
    Hub().Move(mouse, 2, 120);
    Hub().SetButton(mouse, 1, true);
    ASSERT_EQ(keys->GetDeviceState(256, state), DI_OK);
    EXPECT_EQ(state[DIK_SPACE], 0x80);
    EXPECT_EQ(state[DIK_A], 0);
    DIMOUSESTATE mouseState{};
    ASSERT_EQ(pointer->GetDeviceState(sizeof(mouseState), &mouseState), DI_OK);
    EXPECT_EQ(mouseState.lX, 3);
    EXPECT_EQ(mouseState.lY, 0);
    EXPECT_EQ(mouseState.lZ, 120);
    EXPECT_EQ(mouseState.rgbButtons[0], 0);
    EXPECT_EQ(mouseState.rgbButtons[1], 0x80);
    ASSERT_EQ(pointer->GetDeviceState(sizeof(mouseState), &mouseState), DI_OK);
    EXPECT_EQ(mouseState.lX, 0) << "motion is counted since the previous read";

    // Reads both devices in one go, so a single call uses up the latched press of the key and of
    // the button alike. The pair is key 1 down, then mouse button 2 down.
    const auto read = [&] {
        EXPECT_EQ(keys->GetDeviceState(256, state), DI_OK);
        EXPECT_EQ(pointer->GetDeviceState(sizeof(mouseState), &mouseState), DI_OK);
        return std::pair<bool, bool>{state[DIK_1] == 0x80, mouseState.rgbButtons[2] == 0x80};
    };
    EXPECT_EQ(read(), std::make_pair(false, false)) << "a press before the acquisition";
    // A latched press lasts for one read, and the live state counts besides. A click therefore
    // gives down from the latch and then up, while a held press gives down twice, the second time
    // from the live state.
    const struct {
        const char* what;
        bool endsDown;
        std::pair<bool, bool> first, second;
    } cases[] = {
        {"a click between the reads", false, {true, true}, {false, false}},
        {"a press held over the reads", true, {true, true}, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hub().SetKey(keyboard, DIK_1, true);
        Hub().SetButton(mouse, 2, true);
        if (!c.endsDown) {
            Hub().SetKey(keyboard, DIK_1, false);
            Hub().SetButton(mouse, 2, false);
        }
        EXPECT_EQ(read(), c.first);
        EXPECT_EQ(read(), c.second);
        // After a click these calls release what is already up; after a held press they are the
        // real release. Either way the next case starts from up.
        Hub().SetKey(keyboard, DIK_1, false);
        Hub().SetButton(mouse, 2, false);
        EXPECT_EQ(read(), std::make_pair(false, false));
    }
    // These two came from CreateDevice and not from Enumerate, so TearDown does not release them.
    keys->Release();
    pointer->Release();
}

TEST_F(DirectInputTest, CreationFailuresAreReturned) {
    Hub().SetCreateResult(E_FAIL);
    // Starts out non-null, so the null checked below must have been written by the failing call.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr), E_FAIL);
    EXPECT_EQ(out, nullptr);
    Hub().SetCreateResult(DI_OK);
    IDirectInputDevice8A* device = reinterpret_cast<IDirectInputDevice8A*>(1);
    // m_Input was created in SetUp, before the forced failure, so it is usable here. The hub holds
    // no device, and the failed call must null the pointer as well.
    EXPECT_EQ(m_Input->CreateDevice(GUID_SysKeyboard, &device, nullptr), DIERR_DEVICENOTREG) << "no keyboard";
    EXPECT_EQ(device, nullptr);
}

}  // namespace
