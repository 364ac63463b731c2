/*
 * Exercises the keyboard, mouse and pad back end against a scripted DirectInput hub instead of
 * real hardware. A test adds devices to the hub, calls Start so that they are found, sets keys,
 * buttons or axes, and calls QmxInputDevicesUpdate once per simulated frame before it reads the
 * device objects. The hub and the foreground window are process-wide state, so the fixture resets
 * both around every test. The conversions from raw data to records are also called directly,
 * without any device. The last test feeds mouse and keys through the environment's message link.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_message_buffer.h"
#include "support/effect/effect_heap.h"
#include "platform/dinput/action_map.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_dik.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/cursor.h"
#include "platform/win32/window_metrics.h"

using testsupport::EffectHeap;

namespace {

// Never dereferenced: the window only has to be the foreground one.
HWND const kInputWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5150));

// Prepares scripted input and a foreground window for every test. The devices are not started
// here, because each test must add its own to the hub first.
class InputBackend : public ::testing::Test {
protected:
    void SetUp() override {
        dinput::UseScriptedInput(true);
        dinput::Hub().Reset();
        win32::NoteForegroundWindow(kInputWindow);
    }
    void TearDown() override {
        // The devices are ended before the hub they read from is reset. This also runs after tests
        // that never started them or have already ended them, so the call has to accept both.
        QmxInputDevicesTerm();
        dinput::Hub().Reset();
        win32::NoteForegroundWindow(nullptr);
    }
    // The assertion returns only from this helper, so a failed start is recorded while the test
    // itself runs on.
    void Start() { ASSERT_EQ(QmxInputDevicesInit(kInputWindow), 1); }
    dinput::InputHub& hub = dinput::Hub();
    // As a fixture member the heap still exists during TearDown, when the devices are ended.
    EffectHeap heap;
};

TEST_F(InputBackend, NothingStartedAnswersNoDevice) {
    EXPECT_EQ(QmxGetKeyboard(0), nullptr);
    EXPECT_EQ(QmxGetMouse(0), nullptr);
    EXPECT_EQ(QmxGetPad(0), nullptr);
    EXPECT_EQ(QmxGetPadCount(), 0);
    QmxInputDevicesUpdate();  // harmless without a back end
}

TEST_F(InputBackend, CreationHoldsAtMostEightPadsAndTheSystemDevices) {
    struct Case {
        int gamepads;
        int joysticks;
        bool mouse;
        int expectedPads;
    };
    // Gamepads and joysticks share the pad slots: 3 and 2 give 5 pads, while 9 and 1 would give 10
    // and stop at 8. The third case has no mouse, so GetMouse must answer null there.
    const Case cases[] = {{0, 0, true, 0}, {1, 0, true, 1}, {3, 2, false, 5}, {9, 1, true, 8}};
    for (const Case& c : cases) {
        hub.Reset();
        hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
        if (c.mouse) hub.AddDevice(dinput::DeviceKind::Mouse, "mouse");
        for (int i = 0; i < c.gamepads; ++i) hub.AddDevice(dinput::DeviceKind::Gamepad, "pad");
        for (int i = 0; i < c.joysticks; ++i) hub.AddJoystick("stick", 4, 2, 1);
        Start();
        EXPECT_EQ(QmxGetPadCount(), c.expectedPads) << c.gamepads << " gamepads";
        for (int i = 0; i < QMX_INPUT_MAX_PADS; ++i) {
            QmxPad* pad = QmxGetPad(i);
            EXPECT_EQ(pad != nullptr, i < c.expectedPads) << "pad " << i;
            if (pad != nullptr) {
                EXPECT_EQ(pad->GetTag(), QMX_TAG_PAD);
                EXPECT_EQ(pad->GetIndex(), i);
                // Two records per pad, the current frame and the one before it.
                EXPECT_EQ(pad->GetRecordCount(), 2);
            }
        }
        EXPECT_EQ(QmxGetPad(8), nullptr);
        EXPECT_EQ(QmxGetMouse(0) != nullptr, c.mouse);
        ASSERT_NE(QmxGetKeyboard(3), nullptr);  // the index is ignored
        EXPECT_EQ(QmxGetKeyboard(3)->GetTag(), QMX_TAG_KEYBOARD);
        // Ends the devices inside the loop, so that the next case starts from nothing with its own
        // set.
        QmxInputDevicesTerm();
    }
}

// Starting still succeeds when DirectInput cannot be created. The mouse exists although none was
// added to the hub, whereas the keyboard and pad that were added do not appear.
TEST_F(InputBackend, WithoutDirectInputOnlyAMouseExists) {
    hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    hub.AddDevice(dinput::DeviceKind::Gamepad, "pad");
    hub.SetCreateResult(E_FAIL);
    Start();
    ASSERT_NE(QmxGetMouse(0), nullptr);
    EXPECT_EQ(QmxGetMouse(0)->GetTag(), QMX_TAG_MOUSE);
    EXPECT_EQ(QmxGetKeyboard(0), nullptr);
    EXPECT_EQ(QmxGetPad(0), nullptr);
    QmxInputDevicesUpdate();
}

TEST_F(InputBackend, KeyboardTriggersOnceAndReleasesAfterTheLastHeldFrame) {
    uint32_t keyboard = hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    Start();
    QmxKeyboard* keys = QmxGetKeyboard(0);
    ASSERT_NE(keys, nullptr);
    // Frames: three held, then released.
    const bool held[] = {true, true, true, false, false};
    const int triggered[] = {1, 0, 0, 0, 0};
    const int released[] = {0, 0, 0, 1, 0};
    for (size_t frame = 0; frame < std::size(held); ++frame) {
        hub.SetKey(keyboard, DIK_F, held[frame]);
        QmxInputDevicesUpdate();
        // Letters follow each other in the runtime codes, so A + 5 is F, the key set on the hub.
        EXPECT_EQ(keys->GetKey(QMX_KEY_A + 5, 0) != 0, held[frame]) << frame;
        EXPECT_EQ(keys->IsKeyTriggered(QMX_KEY_A + 5), triggered[frame]) << frame;
        EXPECT_EQ(keys->IsKeyReleased(QMX_KEY_A + 5), released[frame]) << frame;
    }
}

TEST_F(InputBackend, KeyboardRecordIsIndexedByRuntimeCodes) {
    struct Case {
        uint8_t scanCode;
        int32_t code;
    };
    // Mostly the first and last key of each run of runtime codes, since scan codes do not follow
    // the same order: DIK_0 comes after DIK_9, yet their codes are 0 and 9.
    const Case cases[] = {{DIK_0, 0},          {DIK_9, 9},        {DIK_NUMPAD0, 10}, {DIK_NUMPAD9, 19},
                          {DIK_A, 20},         {DIK_Z, 45},       {DIK_RETURN, 50},  {DIK_SPACE, 51},
                          {DIK_ESCAPE, 52},    {DIK_RSHIFT, 54},  {DIK_RCONTROL, 56}, {DIK_UP, 57},
                          {DIK_RIGHT, 60},     {DIK_INSERT, 61},  {DIK_NEXT, 66},    {DIK_F1, 80},
                          {DIK_F15, 94}};
    for (const Case& c : cases) {
        uint8_t raw[256] = {};
        raw[c.scanCode] = 0x80;
        // Left uninitialised on purpose: the conversion must write all 256 bytes, and the loop
        // checks that every one except the expected code is 0.
        uint8_t record[256];
        QmxInputKeyboardRecordFromRaw(raw, record);
        for (int code = 0; code < 256; ++code) {
            EXPECT_EQ(record[code], code == c.code ? 0x80 : 0) << "scan " << int(c.scanCode) << " code " << code;
        }
    }
    // Keys without a runtime code never show, and only bit 0x80 counts.
    uint8_t raw[256] = {};
    raw[DIK_TAB] = 0x80;
    // All bits except 0x80 are set, which must still read as a key that is up.
    raw[DIK_B] = 0x7F;
    uint8_t record[256];
    QmxInputKeyboardRecordFromRaw(raw, record);
    for (int code = 0; code < 256; ++code) EXPECT_EQ(record[code], 0) << code;
}

TEST_F(InputBackend, KeyboardDecideAndCancel) {
    uint32_t keyboard = hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    Start();
    QmxKeyboard* keys = QmxGetKeyboard(0);
    struct Case {
        uint8_t key;
        int decide;
        int cancel;
    };
    const Case cases[] = {{DIK_RETURN, 1, 0}, {DIK_SPACE, 1, 0}, {DIK_ESCAPE, 0, 1}, {DIK_Q, 0, 0}};
    for (const Case& c : cases) {
        hub.SetKey(keyboard, c.key, true);
        QmxInputDevicesUpdate();
        EXPECT_EQ(keys->IsDecide(), c.decide) << int(c.key);
        EXPECT_EQ(keys->IsCancel(), c.cancel) << int(c.key);
        // The key goes up and one frame passes, so the next case does not see it as still held.
        hub.SetKey(keyboard, c.key, false);
        QmxInputDevicesUpdate();
    }
}

// Frames (0 = press) on which a held pad button reports a repeat, one query per frame.
std::vector<int> PadRepeatFrames(dinput::InputHub& hub, uint32_t device, QmxPad* pad, int frames) {
    std::vector<int> repeats;
    // IsButtonRepeat takes a bit number, so 4 stands for mask 0x10. The button is released for one
    // frame before returning, which lets the next call begin with a fresh press.
    hub.SetButton(device, 2, true);  // DirectInput button 2 is pad button 3, bit 4
    for (int frame = 0; frame < frames; ++frame) {
        QmxInputDevicesUpdate();
        if (pad->IsButtonRepeat(4)) repeats.push_back(frame);
    }
    hub.SetButton(device, 2, false);
    QmxInputDevicesUpdate();
    return repeats;
}

TEST_F(InputBackend, PadRepeatFollowsDelayAndInterval) {
    uint32_t device = hub.AddDevice(dinput::DeviceKind::Gamepad, "pad");
    Start();
    QmxPad* pad = QmxGetPad(0);
    ASSERT_NE(pad, nullptr);
    struct Case {
        int32_t delay;
        int32_t interval;
        std::vector<int> expected;
    };
    // The press itself always reports on frame 0, and a delay of 0 or less gives nothing more.
    // With 10 and 3 the first repeat comes on frame 9 and then every interval + 1 frames: 13, 17.
    // With 1 and 4 it comes on frame 1, then 6, 11, 16. Interval 0 repeats on every frame.
    const Case cases[] = {
        {-1, -1, {0}},
        {0, 5, {0}},
        {10, 3, {0, 9, 13, 17}},
        {2, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {1, 4, {0, 1, 6, 11, 16}},
    };
    for (const Case& c : cases) {
        pad->SetRepeat(c.delay, c.interval);
        int32_t delay = 0;
        int32_t interval = 0;
        pad->GetRepeat(&delay, &interval);
        EXPECT_EQ(delay, c.delay);
        EXPECT_EQ(interval, c.interval);
        QmxInputDevicesUpdate();  // a released frame restarts the counter with these values
        EXPECT_EQ(PadRepeatFrames(hub, device, pad, 20), c.expected) << c.delay << "/" << c.interval;
    }
}

TEST_F(InputBackend, PadButtonsAxesAndDecide) {
    uint32_t device = hub.AddDevice(dinput::DeviceKind::Gamepad, "pad");
    Start();
    QmxPad* pad = QmxGetPad(0);
    // The table is indexed by DirectInput button and gives the mask in the pad record. The order
    // is not linear: buttons 0 and 1 take bits 7 and 8, while buttons 2 and 3 take bits 4 and 5.
    const uint32_t expectedBits[QMX_PAD_BUTTONS] = {0x80,   0x100,  0x10,   0x20,   0x400,   0x800,
                                                    0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000};
    for (int button = 0; button < QMX_PAD_BUTTONS; ++button) {
        hub.SetButton(device, button, true);
        QmxInputDevicesUpdate();
        EXPECT_EQ(pad->GetState(0)->bits, expectedBits[button]) << "button " << button;
        hub.SetButton(device, button, false);
        QmxInputDevicesUpdate();
        EXPECT_EQ(pad->GetState(0)->bits, 0u);
        // IsButtonReleased wants a bit number, not a mask, so the trailing zeros are counted: 0x10
        // gives 4.
        EXPECT_EQ(pad->IsButtonReleased(__builtin_ctz(expectedBits[button])), 1) << "button " << button;
    }
    hub.SetButton(device, 2, true);
    QmxInputDevicesUpdate();
    EXPECT_EQ(pad->IsDecide(), 1);
    EXPECT_EQ(pad->IsCancel(), 0);
    // One button goes up and the other down within the same frame, so the answers must switch from
    // decide to cancel in a single update.
    hub.SetButton(device, 2, false);
    hub.SetButton(device, 3, true);
    QmxInputDevicesUpdate();
    EXPECT_EQ(pad->IsDecide(), 0);
    EXPECT_EQ(pad->IsCancel(), 1);

    // Axes come in the range -255..255 with Y and Rz turned so that up is positive.
    hub.SetAxis(device, 0, 32767);
    hub.SetAxis(device, 1, 32767);
    // Axis 2 is not turned, so its lowest raw value stays negative. Hub axis 5, Rz, arrives as pad
    // axis 3, and asking for axis 4 gives 0.
    hub.SetAxis(device, 2, -32768);
    hub.SetAxis(device, 5, 32767);
    QmxInputDevicesUpdate();
    EXPECT_EQ(pad->GetAxis(0), 255);
    EXPECT_EQ(pad->GetAxis(1), -255);
    EXPECT_EQ(pad->GetAxis(2), -255);
    EXPECT_EQ(pad->GetAxis(3), -255);
    EXPECT_EQ(pad->GetAxis(4), 0);
}

TEST_F(InputBackend, PadDeadZoneHidesSmallAxisValues) {
    uint32_t device = hub.AddDevice(dinput::DeviceKind::Gamepad, "pad");
    Start();
    QmxPad* pad = QmxGetPad(0);
    EXPECT_EQ(pad->GetDeadZone(), 30);
    // The raw value of each wanted axis value in the pad's range.
    auto rawFor = [](int32_t wanted) {
        // Tries raw values from the bottom until one scales to the wanted number. About 128 raw
        // values share each result, and the first is good enough. Should none match, the 0
        // returned would be caught by the check of the stored axis below.
        for (int32_t raw = -32768; raw <= 32767; ++raw) {
            if (static_cast<int32_t>(dinput::AxisValue(raw, 0, -255, 255)) == wanted) return raw;
        }
        return 0;
    };
    struct Case {
        int32_t value;
        int32_t deadZone;
        int32_t expected;
    };
    // The limit itself is outside the zone: with 30, a value of 29 gives 0 while 30 and -30 pass
    // unchanged. Values that pass are not rescaled, and a zone of 0 hides nothing.
    const Case cases[] = {{29, 30, 0}, {-30, 30, -30}, {30, 30, 30}, {-29, 30, 0}, {29, 0, 29}, {100, 101, 0}};
    for (const Case& c : cases) {
        pad->SetDeadZone(c.deadZone);
        hub.SetAxis(device, 0, rawFor(c.value));
        QmxInputDevicesUpdate();
        // The record keeps the unfiltered value; the dead zone is applied only when GetAxis is
        // called. Changing the zone therefore does not alter stored records.
        ASSERT_EQ(pad->GetState(0)->axes[0], c.value);
        EXPECT_EQ(pad->GetAxis(0), c.expected) << c.value << " in zone " << c.deadZone;
    }
}

TEST(QmxInputPov, RangesGiveDirectionsAndDiagonals) {
    struct Case {
        uint32_t pov;
        uint32_t bits;
    };
    // Angles are in hundredths of a degree, clockwise from up. 21500 is not an exact diagonal but
    // still gives down and left, so ranges are compared. Anything above 31500 gives no direction,
    // including 36000 and the two values used for a centred hat.
    const Case cases[] = {
        {0, QMX_PAD_UP},
        {4500, QMX_PAD_UP | QMX_PAD_RIGHT},
        {9000, QMX_PAD_RIGHT},
        {13500, QMX_PAD_RIGHT | QMX_PAD_DOWN},
        {18000, QMX_PAD_DOWN},
        {21500, QMX_PAD_DOWN | QMX_PAD_LEFT},
        {27000, QMX_PAD_LEFT},
        {31500, QMX_PAD_LEFT | QMX_PAD_UP},
        {31501, 0},
        {33750, 0},
        {36000, 0},
        {0xFFFF, 0},
        {0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(QmxInputPovDirections(c.pov), c.bits) << c.pov;
}

TEST(QmxInputPov, PadRecordTakesThePovAndButtonBytes) {
    DIJOYSTATE raw{};
    raw.rgdwPOV[0] = 13500;
    raw.rgbButtons[0] = 0x80;
    raw.rgbButtons[11] = 0x80;
    raw.rgbButtons[12] = 0x80;  // beyond button 12: ignored
    raw.rgbButtons[1] = 0x7F;   // bit 7 clear: up
    // The axes are already scaled at this stage, so the conversion only changes the sign of Y and
    // Rz: -255 becomes 255 and 100 becomes -100.
    raw.lY = -255;
    raw.lRz = 100;
    QmxPadState record{};
    QmxInputPadRecordFromRaw(raw, &record);
    EXPECT_EQ(record.bits, QMX_PAD_RIGHT | QMX_PAD_DOWN | 0x80u | 0x20000u);
    EXPECT_EQ(record.axes[1], 255);
    EXPECT_EQ(record.axes[3], -100);
}

TEST_F(InputBackend, BackgroundWindowKeepsEveryRecord) {
    uint32_t keyboard = hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    uint32_t gamepad = hub.AddDevice(dinput::DeviceKind::Gamepad, "pad");
    hub.AddDevice(dinput::DeviceKind::Mouse, "mouse");
    Start();
    QmxKeyboard* keys = QmxGetKeyboard(0);
    QmxPad* pad = QmxGetPad(0);
    hub.SetKey(keyboard, DIK_RETURN, true);
    hub.SetButton(gamepad, 0, true);
    QmxInputDevicesUpdate();
    ASSERT_EQ(keys->IsKeyTriggered(QMX_KEY_RETURN), 1);

    // From here on the hub changes while the window is in the background. The updates must not
    // read it, nor move the current record to the previous one.
    win32::NoteForegroundWindow(nullptr);
    hub.SetKey(keyboard, DIK_RETURN, false);
    hub.SetKey(keyboard, DIK_ESCAPE, true);
    hub.SetButton(gamepad, 0, false);
    for (int frame = 0; frame < 3; ++frame) {
        QmxInputDevicesUpdate();
        EXPECT_NE(keys->GetKey(QMX_KEY_RETURN, 0), 0);
        EXPECT_EQ(keys->GetKey(QMX_KEY_ESCAPE, 0), 0);
        EXPECT_EQ(keys->IsKeyTriggered(QMX_KEY_RETURN), 1);  // nothing moved on: still the press frame
        EXPECT_EQ(keys->IsKeyReleased(QMX_KEY_RETURN), 0);
        EXPECT_EQ(pad->IsButtonOn(7, 0), 1);
    }
    // The first update in front again compares the new state with the record from before the
    // switch. The release of Return and the press of Escape therefore both show in this one frame.
    win32::NoteForegroundWindow(kInputWindow);
    QmxInputDevicesUpdate();
    EXPECT_EQ(keys->IsKeyReleased(QMX_KEY_RETURN), 1);
    EXPECT_EQ(keys->IsKeyTriggered(QMX_KEY_ESCAPE), 1);
    EXPECT_EQ(pad->IsButtonReleased(7), 1);
}

TEST_F(InputBackend, LostDevicesAreAcquiredAgainAndSkipTheFrame) {
    uint32_t keyboard = hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    uint32_t gamepad = hub.AddDevice(dinput::DeviceKind::Gamepad, "pad");
    Start();
    hub.SetKey(keyboard, DIK_A, true);
    hub.SetButton(gamepad, 1, true);
    QmxInputDevicesUpdate();
    // Starting may already have acquired the devices, so the counts are compared with these values
    // and not with fixed numbers.
    const int32_t keyboardAcquires = hub.Find(keyboard)->acquireCalls;
    const int32_t padAcquires = hub.Find(gamepad)->acquireCalls;
    hub.LoseInput(keyboard);
    hub.LoseInput(gamepad);
    hub.SetKey(keyboard, DIK_A, false);
    // This update finds the devices lost, acquires each one once and leaves the records alone. The
    // key released meanwhile still reads as held until the following update, which then reports
    // the release.
    QmxInputDevicesUpdate();
    EXPECT_EQ(hub.Find(keyboard)->acquireCalls, keyboardAcquires + 1);
    EXPECT_EQ(hub.Find(gamepad)->acquireCalls, padAcquires + 1);
    EXPECT_NE(QmxGetKeyboard(0)->GetKey(QMX_KEY_A, 0), 0);  // not updated in the lost frame
    EXPECT_EQ(QmxGetPad(0)->IsButtonOn(8, 0), 1);
    QmxInputDevicesUpdate();
    EXPECT_EQ(QmxGetKeyboard(0)->IsKeyReleased(QMX_KEY_A), 1);
}

}  // namespace

namespace {

// Puts one tool input message into the link's receive buffer, as a connected tool would. The
// message takes five values, so the unused ones are zero, and a result of 1 means that it was
// accepted. A failed assertion ends only this helper.
void PostRemote(QmxPontel& link, int32_t code, int32_t v1, int32_t v2 = 0) {
    QmVariant zero(0);
    ASSERT_EQ(link.GetReceiveBuffer()->Post(QMX_MSG_CLASS_TOOL_INPUT, code, 0, QmVariant(v1), QmVariant(v2), zero,
                                            zero, zero),
              1);
}

// In remote mode the mouse and the keyboard come from the environment's remote fields, also while
// the window is in the background; the pads keep their records there.
TEST_F(InputBackend, RemoteModeTakesMouseAndKeysFromTheEnvironment) {
    uint32_t keyboard = hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    uint32_t mouse = hub.AddDevice(dinput::DeviceKind::Mouse, "mouse");
    hub.AddDevice(dinput::DeviceKind::Gamepad, "pad");
    QmxEnv* env = new QmxEnv();
    g_QmxEnv = env;
    QmxPontel link(4, 16);
    env->SetLink(&link);
    Start();
    // The first message switches remote mode on. Posting alone changes nothing on the devices:
    // ReadRemoteInput carries the messages into the environment's fields, and only the next device
    // update copies them from there.
    PostRemote(link, QMX_MSG_REMOTE_INPUT, 1);
    PostRemote(link, QMX_MSG_REMOTE_MOVE, 40, 30);
    PostRemote(link, QMX_MSG_REMOTE_MIDDLE, 1);
    PostRemote(link, QMX_MSG_REMOTE_KEY, QMX_KEY_A, 1);
    env->ReadRemoteInput(0);
    hub.SetKey(keyboard, DIK_B, true);  // the DirectInput keyboard is not read in remote mode
    hub.SetButton(mouse, 0, true);      // a real press still counts
    win32::NoteForegroundWindow(nullptr);
    QmxInputDevicesUpdate();
    QmxKeyboard* keys = QmxGetKeyboard(0);
    const QmxMouseState* state = QmxGetMouse(0)->GetState();
    // The record holds the 1 that was posted, whereas the DirectInput path stores 0x80. Code that
    // reads keys should test for nonzero.
    EXPECT_EQ(keys->GetKey(QMX_KEY_A, 0), 1);
    EXPECT_EQ(keys->GetKey(QMX_KEY_A + 1, 0), 0);
    EXPECT_EQ(state->x, 40);
    EXPECT_EQ(state->y, 30);
    EXPECT_EQ(state->buttons, 4);  // middle from the environment; the real left not read yet

    // In front again, the real mouse is read as well, and its left button, bit 1, joins the remote
    // middle button, bit 4, to make 5. The real B key is still held on the hub and still does not
    // show.
    win32::NoteForegroundWindow(kInputWindow);
    PostRemote(link, QMX_MSG_REMOTE_KEY, QMX_KEY_A, 0);
    env->ReadRemoteInput(0);
    QmxInputDevicesUpdate();
    EXPECT_EQ(keys->IsKeyReleased(QMX_KEY_A), 1);
    EXPECT_EQ(keys->GetKey(QMX_KEY_A + 1, 0), 0);
    EXPECT_EQ(QmxGetMouse(0)->GetState()->buttons, 5);  // the real left adds to the remote middle
    QmxInputDevicesUpdate();  // no key event pending: the record keeps its bytes
    EXPECT_EQ(keys->GetKey(QMX_KEY_A, 0), 0);
    // The devices end while the environment they read from exists. The link is a local variable,
    // so the environment lets go of it before either is destroyed, and the global pointer is
    // cleared before TearDown runs.
    QmxInputDevicesTerm();
    env->SetLink(nullptr);
    g_QmxEnv = nullptr;
    env->DeleteThis(1);
}

}  // namespace
