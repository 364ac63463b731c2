/*
 * Follows pad input from simulated devices through the pad server's ports to the button words,
 * analog values and repeat masks of VoPad clients. Two server updates are needed before input
 * flows: one starts DirectInput, the next acquires the devices and steps the ports. After that,
 * one update carries a change from a device or a port slot through to the clients. Some tests
 * drive a device in the hub, others write port slots directly, and the rest cover failures, lost
 * devices, destruction order and configuration text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/input/vo_keybd.h"
#include "framework/input/vo_mouse.h"
#include "framework/input/vo_pad.h"
#include "framework/input/vo_pad_server.h"
#include "input_fixture.h"
#include "platform/dinput/dinput_dik.h"

namespace {

using dinput::DeviceKind;

class PadTest : public InputTest {
protected:
    // Creates the server, initialises DirectInput (first update) and acquires the devices and
    // steps the ports (second update).
    void StartPads() {
        // Devices have to be in the hub before this runs, since the first update enumerates them.
        ASSERT_EQ(VoPadServerCreate(), 1);
        ASSERT_EQ(VoPadServerUpdate(), 1);
        ASSERT_EQ(VoPadServerGet()->GetState(), 302);
        ASSERT_EQ(VoPadServerUpdate(), 1);
    }
    void Frame() { EXPECT_EQ(VoPadServerUpdate(), 1); }
    // Gives direct access to a port's slots and step number. The tests that write slots through it
    // add no device, so the values they check come from the test alone.
    VoPadPort& Port(int port) { return *VoPadServerGet()->GetPort(port); }
    static uint32_t Low(uint64_t bits) { return static_cast<uint32_t>(bits); }
    static uint32_t High(uint64_t bits) { return static_cast<uint32_t>(bits >> 32); }
};

TEST_F(PadTest, MessagesWithoutAServer) {
    struct Entry {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, which lets calls with
        // different parameters share one table.
        int32_t (*call)();
    };
    const Entry entries[] = {
        {"update", [] { return VoPadServerUpdate(); }},
        {"destroy", [] { return VoPadServerDestroy(); }},
        {"load", [] { return VoPadServerLoadConfig("a,"); }},
        {"free", [] { return VoPadServerFreeConfig(); }},
        {"requested", [] { return VoPadIsConfigureRequested(); }},
        {"get repeat", [] { return VoPadGetRepeatContinue(0); }},
        {"set repeat", [] { return VoPadSetRepeatContinue(0, 1); }},
        {"require", [] { return VoPadGetSupportRequireLevel(0); }},
    };
    for (const Entry& entry : entries) {
        m_Print.Clear();
        EXPECT_EQ(entry.call(), 0) << entry.name;
        EXPECT_TRUE(Printed("pad server does not exist.")) << entry.name;
    }
    // Kind 4 means no device. The same answer comes back with a running server when the number is
    // past the last enumerated device.
    EXPECT_EQ(VoPadGetDeviceKind(0), 4);

    m_Print.Clear();
    VoPad orphan(0);
    EXPECT_TRUE(orphan.IsFailed());
    EXPECT_TRUE(Printed("Pad server does not exist."));
    // The client reports with a capital P and the server functions with a small one, so this
    // proves that the constructor did not go through them.
    EXPECT_FALSE(Printed("pad server does not exist."));
    EXPECT_EQ(orphan.Update(), 0);
    EXPECT_FALSE(orphan.IsSupported(0x10, 0));

    EXPECT_EQ(VoPadSetDefaultSupportRequireLevel(), 1);
    EXPECT_TRUE(Printed("VoPadSetDefaultSupportRequireLevel() is not supported."));
    ASSERT_EQ(VoPadServerCreate(), 1);
    EXPECT_EQ(VoPadServerCreate(), 0);
    EXPECT_TRUE(Printed("pad server already exists."));
    // Port numbers run from 0 to 3, so 4 and -1 fall just outside on either side.
    EXPECT_EQ(VoPadGetRepeatContinue(4), 0) << "port outside the port count";
    EXPECT_EQ(VoPadSetRepeatContinue(-1, 0), 0);
    EXPECT_EQ(VoPadGetSupportRequireLevel(3), 1);
}

TEST_F(PadTest, ClientFailuresAreReportedEveryFrame) {
    StartPads();
    VoPad illegal(4);
    EXPECT_TRUE(illegal.IsFailed());
    EXPECT_TRUE(Printed("Illegal port number."));
    VoPad good(0);
    EXPECT_EQ(good.Update(), 1);
    // The failed client is not in the list; a client left unconstructed in it fails its update.
    EXPECT_EQ(VoPadServerUpdate(), 1);
    // A client constructed with an illegal port stays out of the server's list, so the failure is
    // forced on one that is already listed.
    good.AddFlags(VO_FLAG_FAILED);
    m_Print.Clear();
    EXPECT_EQ(VoPadServerUpdate(), 0);
    EXPECT_TRUE(Printed("pad client processing error."));
    // The flag is cleared before the port is broken, so that the next failed update can be blamed
    // on the port alone. Step 77 is unknown to the step machine, which makes the port's Step
    // return 0.
    good.ClearFlags(VO_FLAG_FAILED);
    Port(2).step = 77;
    m_Print.Clear();
    EXPECT_EQ(VoPadServerUpdate(), 0);
    EXPECT_TRUE(Printed("pad port processing error."));
}

TEST_F(PadTest, InitFailures) {
    struct Case {
        bool createFails;
        bool enumerateFails;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        m_Print.Clear();
        // Both results are set on each pass, so the second case undoes the failed creation of the
        // first and reaches enumeration.
        Hub().SetCreateResult(c.createFails ? E_FAIL : DI_OK);
        Hub().SetEnumerateResult(c.enumerateFails ? E_FAIL : DI_OK);
        ASSERT_EQ(VoPadServerCreate(), 1);
        // A failed start does not fail the update: it still returns 1, and the failure has to be
        // read from state -1 or IsInputReady.
        EXPECT_EQ(VoPadServerUpdate(), 1);
        EXPECT_TRUE(Printed("m_pInputDeviceManager->Create() : error has occured."));
        EXPECT_TRUE(Printed("DirectInput init error."));
        EXPECT_EQ(VoPadServerGet()->GetState(), -1);
        EXPECT_FALSE(VoPadServerGet()->IsInputReady());
        EXPECT_EQ(VoPadServerUpdate(), 1);
        EXPECT_EQ(VoPadServerDestroy(), 1);
    }
}

TEST_F(PadTest, WaitsForAWindow) {
    VoPadSetWindow(nullptr);
    ASSERT_EQ(VoPadServerCreate(), 1);
    EXPECT_EQ(VoPadServerUpdate(), 1);
    // State 301 is the wait before DirectInput starts. It holds without an error until a window is
    // set, and the next update then moves on to 302.
    EXPECT_EQ(VoPadServerGet()->GetState(), 301);
    VoPadSetWindow(m_Window);
    EXPECT_EQ(VoPadGetWindow(), m_Window);
    EXPECT_EQ(VoPadServerUpdate(), 1);
    EXPECT_EQ(VoPadServerGet()->GetState(), 302);
    EXPECT_TRUE(VoPadServerGet()->IsInputReady());
    EXPECT_TRUE(Port(3).IsInputReady());
}

TEST_F(PadTest, GamepadObjectsReachTheButtonWords) {
    uint32_t pad = Hub().AddDevice(DeviceKind::Gamepad, "pad");
    StartPads();
    VoPad client(0);
    struct Case {
        const char* name;
        dinput::ObjectType type;
        int index;
        int32_t value;
        uint32_t low;
        uint32_t high;
    };
    using T = dinput::ObjectType;
    // One input can set several bits. The top four bits of the low word collect directions from
    // the hat and both sticks, so hat up and stick up share 0x10000000, while the high word tells
    // them apart as 0x1000 and 0x1. In the same way L and L2 share 0x04000000, and R and R2 share
    // 0x08000000.
    const Case cases[] = {
        {"A", T::Button, 0, 1, 0x10 | 0x02000000, 0},
        {"B", T::Button, 1, 1, 0x20 | 0x01000000, 0},
        {"X", T::Button, 2, 1, 0x80 | 0x01000000, 0},
        {"Y", T::Button, 3, 1, 0x100 | 0x02000000, 0},
        {"C", T::Button, 7, 1, 0x40, 0},
        {"Z", T::Button, 8, 1, 0x200, 0},
        {"L", T::Button, 9, 1, 0x400 | 0x04000000, 0},
        {"R", T::Button, 10, 1, 0x800 | 0x08000000, 0},
        {"START", T::Button, 6, 1, 0x1000, 0},
        {"SELECT", T::Button, 4, 1, 0x2000, 0},
        {"L2", T::Axis, 4, 32767, 0x04000000, 0x100},
        {"R2", T::Axis, 5, 32767, 0x08000000, 0x200},
        {"trigger short of half", T::Axis, 4, 12000, 0, 0},
        {"hat up", T::Hat, 0, dinput::kHatUp, 0x1 | 0x10000000, 0x1000},
        {"hat down-left", T::Hat, 0, dinput::kHatDown | dinput::kHatLeft, 0x6 | 0x20000000 | 0x40000000,
         0x6000},
        {"hat right", T::Hat, 0, dinput::kHatRight, 0x8 | 0x80000000, 0x8000},
        {"stick up", T::Axis, 1, -32768, 0x10000000, 0x1},
        {"stick left", T::Axis, 0, -32768, 0x40000000, 0x4},
        {"right stick down", T::Axis, 3, 32767, 0x20000000, 0x20},
        {"right stick right", T::Axis, 2, 32767, 0x80000000, 0x80},
    };
    for (const Case& c : cases) {
        auto set = [&](int32_t value) {
            if (c.type == T::Button) Hub().SetButton(pad, c.index, value != 0);
            if (c.type == T::Axis) Hub().SetAxis(pad, c.index, value);
            if (c.type == T::Hat) Hub().SetHat(pad, c.index, static_cast<uint32_t>(value));
        };
        set(c.value);
        Frame();
        EXPECT_EQ(Low(client.m_Buttons), c.low) << c.name;
        EXPECT_EQ(High(client.m_Buttons), c.high) << c.name;
        // The case before ended with nothing held, so the bits that are down now were also pressed
        // in this update.
        EXPECT_EQ(client.m_Pressed, client.m_Buttons) << c.name;
        set(0);
        Frame();
        EXPECT_EQ(client.m_Buttons, 0u) << c.name;
    }
}

TEST_F(PadTest, DeadZoneHysteresisAndScale) {
    StartPads();
    VoPad client(0);
    struct Step {
        int32_t slot;  // Axis1 Left/Right: analog input 1
        int16_t value, filtered;
        uint32_t high;
    };
    // The rows run in order and depend on what came before. Values of 10 and 16 fall in the dead
    // zone and read 0. A change of one leaves the filtered value alone, so 41 stays 40 and 69
    // stays 70. The direction bit is absent at 41, set at 70, kept at 69, swapped for the opposite
    // one at -100 and dropped at -63.
    const Step steps[] = {
        {10, 0, 0, 0},     {40, 40, 40, 0},         {41, 41, 40, 0},    {70, 70, 70, 0x8},
        {69, 69, 70, 0x8}, {-100, -100, -100, 0x4}, {-63, -63, -63, 0}, {16, 0, 0, 0},
    };
    for (const Step& s : steps) {
        Port(0).slot[VO_PAD_ACTION_AXIS1_LR] = s.slot;
        Frame();
        const VoPadAnalog& r = client.m_Analog[1];
        EXPECT_EQ(r.value, s.value) << s.slot;
        EXPECT_EQ(r.filtered, s.filtered) << s.slot;
        EXPECT_EQ(High(client.m_Buttons), s.high) << s.slot;
    }
    Port(0).slot[VO_PAD_ACTION_AXIS1_LR] = -100;
    Frame();
    // Scaling maps -128..127 onto -1..1: -100 becomes 28 of 255, about -0.78, and 127 becomes 255
    // of 255, exactly 1. By that formula 0 would give about 0.004, so it is handled apart and
    // stays 0.
    EXPECT_FLOAT_EQ(client.m_Analog[1].scaled, 28.0f / 255.0f * 2.0f - 1.0f);
    EXPECT_EQ(client.m_Analog[2].scaled, 0.0f) << "a value of 0 scales to 0";
    Port(0).slot[VO_PAD_ACTION_AXIS1_LR] = 127;
    Frame();
    EXPECT_FLOAT_EQ(client.m_Analog[1].scaled, 1.0f);
}

TEST_F(PadTest, AnalogRestingAwayFromZeroIsIgnoredUntilItMoves) {
    StartPads();
    Port(0).slot[VO_PAD_ACTION_AXIS1_LR] = 100;
    Frame();
    // The client records the resting values when it is constructed, so it must be created after
    // the frame that brought in 100. Created earlier, it would have taken the 100 as real
    // movement.
    VoPad client(0);
    EXPECT_EQ(client.m_Initial[1], 100);
    Frame();
    EXPECT_EQ(client.m_Analog[1].value, 0);
    EXPECT_EQ(client.m_Buttons, 0u);
    Port(0).slot[VO_PAD_ACTION_AXIS1_LR] = 101;
    Frame();
    EXPECT_EQ(client.m_Analog[1].value, 101);
    EXPECT_EQ(High(client.m_Buttons), 0x8u);
    Port(0).slot[VO_PAD_ACTION_AXIS1_LR] = 100;
    Frame();
    EXPECT_EQ(client.m_Analog[1].value, 100) << "once moved, the resting value counts too";
}

// Updates (0 = the press) on which the repeat mask is set while button A is held, with B pressed
// as well at update 20 when asked.
std::vector<int> RepeatUpdates(VoPad& client, VoPadPort& port, bool secondPress, int updates) {
    std::vector<int> seen;
    // Slots 5 and 6 are the ones that buttons A and B of a gamepad write to.
    port.slot[5] = 1;
    for (int update = 0; update < updates; ++update) {
        if (secondPress && update == 20) port.slot[6] = 1;
        VoPadServerUpdate();
        if (client.m_Repeat != 0) seen.push_back(update);
    }
    // Releasing both buttons takes effect with the extra update, which rewinds the repeat so that
    // the next call starts from 0 again.
    port.slot[5] = port.slot[6] = 0;
    VoPadServerUpdate();
    return seen;
}

TEST_F(PadTest, RepeatScheduleAndContinueModes) {
    StartPads();
    VoPad client(0);
    // The press itself counts as update 0, the first repeat follows 27 updates later, and the gaps
    // after it are 3 or 4 updates. In the next run, the second press at update 20 is reported at
    // once and pushes the rest back by one, from 27 and 30 to 28 and 31.
    EXPECT_EQ(RepeatUpdates(client, Port(0), false, 40), (std::vector<int>{0, 27, 30, 34, 38}));
    EXPECT_EQ(client.m_RepeatTime, 0.0f) << "releasing everything rewinds the repeat";
    EXPECT_EQ(RepeatUpdates(client, Port(0), true, 32), (std::vector<int>{0, 20, 28, 31}))
        << "repeatContinue 1: a second press keeps the running delay";
    ASSERT_EQ(VoPadSetRepeatContinue(0, 0), 1);
    // The client takes the continue mode from its port when constructed, so the mode has to be set
    // first. With mode 0 the press at 20 starts a new delay, and the repeat comes at 20 + 27 = 47.
    VoPad restarting(0);
    EXPECT_EQ(restarting.m_RepeatContinue, 0);
    EXPECT_EQ(RepeatUpdates(restarting, Port(0), true, 50), (std::vector<int>{0, 20, 47}))
        << "repeatContinue 0: every new press restarts the delay";
}

TEST_F(PadTest, NoEdgesOnTheFirstUpdateAfterAPortReset) {
    StartPads();
    VoPad client(0);
    Port(0).slot[5] = 1;
    Frame();
    ASSERT_EQ(Low(client.m_Pressed), 0x10u | 0x02000000u);
    // Restarting the port hides edges for one update while the held buttons stay visible.
    // Otherwise a button held across the restart would look newly pressed. The release afterwards
    // is reported as usual.
    Port(0).step = 1002;
    Frame();
    EXPECT_EQ(client.m_Pressed, 0u);
    EXPECT_EQ(client.m_Released, 0u);
    EXPECT_EQ(Low(client.m_Buttons), 0x10u | 0x02000000u);
    Port(0).slot[5] = 0;
    Frame();
    EXPECT_EQ(Low(client.m_Released), 0x10u | 0x02000000u);
}

TEST_F(PadTest, KeyboardKeyMapAndAKeyboardPort) {
    uint32_t pad = Hub().AddDevice(DeviceKind::Gamepad, "pad");
    uint32_t keyboard = Hub().AddDevice(DeviceKind::Keyboard, "keyboard");
    ASSERT_EQ(VoKeybdServerCreate(), 1);
    StartPads();
    VoKeybdServerUpdate();
    EXPECT_EQ(VoPadGetDeviceKind(0), 0);
    EXPECT_EQ(VoPadGetDeviceKind(1), 1);
    EXPECT_EQ(VoPadGetDeviceKind(2), 4);
    {
        // The inner block ends both clients before the keyboard server is destroyed below.
        VoPad client(0);
        VoPad keyboardPort(1);
        // Passing nullptr selects the built-in key map, which the table checks key by key. Space
        // is listed with 0 because that map gives it no button.
        ASSERT_EQ(client.EnableKeyboard(nullptr), 1);
        struct Case {
            uint8_t key;
            uint32_t low;
        };
        const Case cases[] = {
            {DIK_A, 0x10 | 0x02000000},   {DIK_B, 0x20 | 0x01000000},   {DIK_C, 0x40},
            {DIK_X, 0x80 | 0x01000000},   {DIK_Y, 0x100 | 0x02000000},  {DIK_Z, 0x200},
            {DIK_L, 0x400 | 0x04000000},  {DIK_R, 0x800 | 0x08000000},  {DIK_UP, 0x1 | 0x10000000},
            {DIK_DOWN, 0x2 | 0x20000000}, {DIK_LEFT, 0x4 | 0x40000000}, {DIK_RIGHT, 0x8 | 0x80000000},
            {DIK_RETURN, 0x1000},         {DIK_BACK, 0x2000},           {DIK_SPACE, 0},
        };
        for (const Case& c : cases) {
            Hub().SetKey(keyboard, c.key, true);
            VoKeybdServerUpdate();  // the key map reads the keyboard client's last update
            Frame();
            EXPECT_EQ(Low(client.m_Buttons), c.low) << int{c.key};
            Hub().SetKey(keyboard, c.key, false);
            VoKeybdServerUpdate();
            Frame();
        }
        // The keyboard as a pad device of its own: the action table's keyboard semantics.
        Hub().SetKey(keyboard, DIK_SPACE, true);
        Hub().SetKey(keyboard, DIK_ESCAPE, true);
        Frame();
        EXPECT_EQ(Low(keyboardPort.m_Buttons), 0x1000u | 0x2000u);
        EXPECT_EQ(Low(client.m_Buttons), 0u) << "port 0 is the gamepad";
        (void)pad;
    }
    VoKeybdServerDestroy();
}

// Direction keys drive the first stick from what is held, in buffer order.
TEST_F(PadTest, DigitalDirectionsFollowTheHeldKeys) {
    uint32_t keyboard = Hub().AddDevice(DeviceKind::Keyboard, "keyboard");
    StartPads();
    struct Press {
        uint8_t key;
        bool down;
    };
    struct Case {
        const char* name;
        std::vector<Press> frame;
        int32_t upDown;
        int32_t leftRight;
    };
    // Held keys carry over from one case to the next. The last key pressed on an axis wins, and
    // releasing it falls back to the opposite key if that is still down: after up and then down
    // the axis reads 127, and letting go of up changes nothing.
    const Case cases[] = {
        {"up", {{DIK_UP, true}}, -128, 0},
        {"down too: the last pressed", {{DIK_DOWN, true}}, 127, 0},
        {"up released: down still held", {{DIK_UP, false}}, 127, 0},
        {"down released", {{DIK_DOWN, false}}, 0, 0},
        {"press and release in one buffer", {{DIK_UP, true}, {DIK_UP, false}}, 0, 0},
        {"interleaved", {{DIK_LEFT, true}, {DIK_RIGHT, true}, {DIK_LEFT, false}}, 0, 127},
        {"right released, left pressed again", {{DIK_RIGHT, false}, {DIK_LEFT, true}}, 0, -128},
        {"left released", {{DIK_LEFT, false}}, 0, 0},
    };
    for (const Case& c : cases) {
        // The key changes of a case go in before one frame, so they are read from a single buffer
        // and their order decides the result.
        for (const Press& press : c.frame) Hub().SetKey(keyboard, press.key, press.down);
        Frame();
        EXPECT_EQ(Port(0).slot[VO_PAD_ACTION_AXIS1_UD], c.upDown) << c.name;
        EXPECT_EQ(Port(0).slot[VO_PAD_ACTION_AXIS1_LR], c.leftRight) << c.name;
    }
}

TEST_F(PadTest, ServersGoneBeforeTheirClientsLeaveThemFailed) {
    ASSERT_EQ(VoKeybdServerCreate(), 1);
    ASSERT_EQ(VoMouseServerCreate(), 1);
    StartPads();
    // Held by pointer so that the clients can outlive their servers and be destroyed by hand at
    // the end.
    auto pad = std::make_unique<VoPad>(0);
    // Enabling the keyboard ties this pad client to the keyboard server too, so it loses two
    // servers below.
    pad->EnableKeyboard(nullptr);
    auto second = std::make_unique<VoPad>(1);
    auto keyboard = std::make_unique<VoKeybd>();
    auto mouse = std::make_unique<VoMouse>();
    EXPECT_EQ(VoPadServerDestroy(), 1);
    EXPECT_EQ(VoKeybdServerDestroy(), 1);
    EXPECT_EQ(VoMouseServerDestroy(), 1);
    EXPECT_EQ(pad->Update(), 0);
    EXPECT_EQ(pad->GetButtonBits(), 0u);
    EXPECT_FALSE(pad->IsActive());
    EXPECT_EQ(mouse->GetDeltaX(), 0);
    EXPECT_FALSE(keyboard->IsDown(DIK_A));
    // Destroying the clients afterwards touches none of the freed servers.
    pad.reset();
    second.reset();
    keyboard.reset();
    mouse.reset();
}

TEST_F(PadTest, OnlyFourDevicesFeedPorts) {
    std::vector<uint32_t> pads;
    for (int i = 0; i < 12; ++i) pads.push_back(Hub().AddDevice(DeviceKind::Gamepad, "pad"));
    StartPads();
    EXPECT_EQ(VoPadGetDeviceKind(4), 0) << "the fifth device is enumerated";
    EXPECT_EQ(VoPadGetDeviceKind(11), 0) << "the device array grows past its first ten entries";
    EXPECT_EQ(VoPadGetDeviceKind(12), 4);
    // The fifth gamepad is known to the server but feeds no port. Pressing the same button on the
    // fourth one afterwards shows that the check would have caught it.
    Hub().SetButton(pads[4], 0, true);
    Frame();
    for (int port = 0; port < 4; ++port) EXPECT_EQ(Port(port).slot[5], 0) << port;
    Hub().SetButton(pads[3], 0, true);
    Frame();
    EXPECT_EQ(Port(3).slot[5], 1);
}

TEST_F(PadTest, LostDevices) {
    uint32_t pad = Hub().AddDevice(DeviceKind::Gamepad, "pad");
    StartPads();
    VoPad client(0);
    Hub().SetButton(pad, 0, true);
    Frame();
    ASSERT_EQ(Port(0).slot[5], 1);

    // Not acquired: nothing is read until the device can be acquired again.
    Hub().SetAcquireBlocked(pad, true);
    Hub().SetButton(pad, 1, true);
    Frame();
    EXPECT_EQ(Port(0).slot[6], 0);
    // One frame is enough here: it acquires the device and also reads button B, although B was
    // pressed while acquisition was blocked.
    Hub().SetAcquireBlocked(pad, false);
    Frame();
    EXPECT_EQ(Port(0).slot[6], 1);

    // Input lost: the frame reads nothing, the client keeps its buttons, and the device is
    // acquired again on the next frame.
    Hub().LoseInput(pad);
    Frame();
    // The mask 0x30 covers A (0x10) and B (0x20), both held before the loss.
    EXPECT_EQ(Low(client.m_Buttons) & 0x30, 0x30u);
    Frame();
    // B is released after the frame that acquires the device again, so the next frame sees it as
    // an ordinary change and 0x10 remains.
    Hub().SetButton(pad, 1, false);
    Frame();
    EXPECT_EQ(Low(client.m_Buttons) & 0x30, 0x10u) << "a change after the device is acquired again arrives";
}

TEST_F(PadTest, ConfigurationTextIsParsedAndKept) {
    StartPads();
    EXPECT_EQ(VoPadServerLoadConfig("pad(port = 0) { up, down },"), 1);
    const MlHslRoot* tree = VoPadServerGet()->GetConfig();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(VoPadServerLoadConfig("pad { "), 0) << "a text that does not parse is rejected";
    // The same pointer shows that a rejected text neither replaces nor frees the tree already
    // loaded.
    EXPECT_EQ(VoPadServerGet()->GetConfig(), tree);
    EXPECT_EQ(VoPadServerFreeConfig(), 1);
    EXPECT_EQ(VoPadServerGet()->GetConfig(), nullptr);

    VoPadRequestConfigure();
    EXPECT_EQ(VoPadIsConfigureRequested(), 1);
    Frame();
    EXPECT_EQ(VoPadIsConfigureRequested(), 0) << "served by the frame";
    // A request stays pending until a frame serves it, so cancelling before the next frame is
    // enough to withdraw it.
    VoPadRequestConfigure();
    VoPadCancelConfigure();
    EXPECT_EQ(VoPadIsConfigureRequested(), 0);
}

}  // namespace
