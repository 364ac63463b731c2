/*
 * Checks how keyboard state and buffered mouse events become a pad record with held, pressed and
 * released masks and two sticks. The first tests call the mapping directly with made-up frames,
 * while the later ones drive it through the scripted hub with init and poll. Pressed and released
 * come from comparing with the held mask already in the record, so the same record has to be
 * passed from frame to frame. The mouse button flags live outside the record and survive between
 * mappings, which is why the fixture clears them before each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effect/core/input/qmx_keyboard_pad.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_dik.h"
#include "platform/dinput/input_hub.h"

namespace {

struct KeypadFrame {
    std::vector<uint8_t> keys;
    std::vector<DIDEVICEOBJECTDATA> events;
};

// The record is taken by value and returned, so a caller either chains frames by passing the last
// result or starts from zero with the default. DirectInput marks a key as down with the high bit,
// 0x80.
QmxPadRecord MapFrame(const KeypadFrame& frame, QmxPadRecord record = {}) {
    uint8_t keys[256] = {};
    for (uint8_t key : frame.keys) keys[key] = 0x80;
    QmxInputMapKeyState(keys, frame.events.data(), static_cast<uint32_t>(frame.events.size()), &record);
    return record;
}

// DirectInput stores axis movement in an unsigned field. The cast keeps the bit pattern, so -3
// goes in as 0xFFFFFFFD and reads back as -3 when taken as signed.
DIDEVICEOBJECTDATA MouseEvent(DWORD offset, int32_t value) {
    DIDEVICEOBJECTDATA event{};
    event.dwOfs = offset;
    event.dwData = static_cast<DWORD>(value);
    return event;
}

class KeyboardPad : public ::testing::Test {
protected:
    // Scripted input has to be switched on before anything opens a device, and the hub starts
    // empty so that each test adds just the devices it needs.
    void SetUp() override {
        dinput::UseScriptedInput(true);
        dinput::Hub().Reset();
        // Forget the mouse buttons a previous mapping left held.
        MapFrame({{}, {MouseEvent(DIMOFS_BUTTON0, 0), MouseEvent(DIMOFS_BUTTON1, 0)}});
    }
    // The input is shut down while the hub still holds its devices, and only then is the hub
    // emptied.
    void TearDown() override {
        QmxInputTerm();
        dinput::Hub().Reset();
    }
};

// Several keys can share a mask, and each table entry sets or clears its bits in turn, so an entry
// that is up undoes an earlier one that is down. Return alone therefore gives 0x100, and with Z
// also down 0x101.
TEST_F(KeyboardPad, KeyTableLaterEntriesDecide) {
    struct Case {
        std::vector<uint8_t> keys;
        uint32_t held;
    };
    const Case cases[] = {
        {{DIK_RETURN}, 0x100},  // Z comes later for mask 1 and clears it
        {{DIK_RETURN, DIK_Z}, 0x101},
        {{DIK_ESCAPE}, 0},      // X decides mask 2
        {{DIK_BACK, DIK_X}, 0x2},
        {{DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT}, 0xF0},
        {{DIK_Q, DIK_E, DIK_A, DIK_S}, 0x60C},
        {{DIK_W}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MapFrame({c.keys, {}}).held, c.held) << c.held;
}

// Pressed holds the bits that are new since the record's held mask, released those that have gone.
// Going from 0x1 to 0x5 presses 0x4, and from 0x5 to 0x4 releases 0x1.
TEST_F(KeyboardPad, PressedAndReleasedCompareWithTheLastMapping) {
    QmxPadRecord record{};
    record = MapFrame({{DIK_Z}, {}}, record);
    EXPECT_EQ(record.pressed, 0x1u);
    EXPECT_EQ(record.released, 0u);
    record = MapFrame({{DIK_Z, DIK_A}, {}}, record);
    EXPECT_EQ(record.pressed, 0x4u);
    EXPECT_EQ(record.released, 0u);
    record = MapFrame({{DIK_A}, {}}, record);
    EXPECT_EQ(record.pressed, 0u);
    EXPECT_EQ(record.released, 0x1u);
    EXPECT_EQ(record.held, 0x4u);
}

// Movement is multiplied by 5 and limited to 100 either way: 30 would give 150 and becomes 100, -3
// gives -15. Button 0 steers stick 1 and button 1 steers stick 2; with both held both sticks move,
// with neither held none does.
TEST_F(KeyboardPad, MouseMovementMovesTheStickOfTheHeldButton) {
    struct Case {
        std::vector<DIDEVICEOBJECTDATA> events;
        int16_t stick1X, stick1Y, stick2X, stick2Y;
    };
    const Case cases[] = {
        {{MouseEvent(DIMOFS_BUTTON0, 0x80), MouseEvent(DIMOFS_X, 30)}, 100, 0, 0, 0},
        {{MouseEvent(DIMOFS_X, 7), MouseEvent(DIMOFS_X, -3)}, -15, 0, 0, 0},  // the last movement counts
        {{MouseEvent(DIMOFS_Y, 4)}, 0, -20, 0, 0},                            // down on screen is down
        {{MouseEvent(DIMOFS_BUTTON1, 0x80), MouseEvent(DIMOFS_Y, -40)}, 0, 100, 0, 100},
        {{MouseEvent(DIMOFS_BUTTON0, 0), MouseEvent(DIMOFS_X, -2)}, 0, 0, -10, 0},
        {{MouseEvent(DIMOFS_BUTTON1, 0), MouseEvent(DIMOFS_X, -2)}, 0, 0, 0, 0},
    };
    // The button flags carry over from one mapping to the next, so the cases run in order.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case starts from a zero record, so only the button flags, not the stick values,
        // come from the case before.
        QmxPadRecord record = MapFrame({{}, c.events});
        EXPECT_EQ(record.stick1X, c.stick1X) << "case " << i;
        EXPECT_EQ(record.stick1Y, c.stick1Y) << "case " << i;
        EXPECT_EQ(record.stick2X, c.stick2X) << "case " << i;
        EXPECT_EQ(record.stick2Y, c.stick2Y) << "case " << i;
    }
}

// A key gives the full deflection of 100. When both directions of stick 1's x axis are down, the
// left key wins.
TEST_F(KeyboardPad, KeypadKeysStandInWithoutMovement) {
    struct Case {
        std::vector<uint8_t> keys;
        int16_t stick1X, stick1Y, stick2X, stick2Y;
    };
    const Case cases[] = {
        {{DIK_NUMPAD4}, -100, 0, 0, 0},   {{DIK_NUMPAD6}, 100, 0, 0, 0},
        {{DIK_NUMPAD4, DIK_NUMPAD6}, -100, 0, 0, 0},
        {{DIK_NUMPAD2}, 0, -100, 0, 0},   {{DIK_NUMPAD8}, 0, 100, 0, 0},
        {{DIK_K}, 0, 0, -100, 0},         {{DIK_SEMICOLON}, 0, 0, 100, 0},
        {{DIK_L}, 0, 0, 0, -100},         {{DIK_O}, 0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        QmxPadRecord record = MapFrame({c.keys, {}});
        EXPECT_EQ(record.stick1X, c.stick1X);
        EXPECT_EQ(record.stick1Y, c.stick1Y);
        EXPECT_EQ(record.stick2X, c.stick2X);
        EXPECT_EQ(record.stick2Y, c.stick2Y);
    }
    // A movement on an axis replaces that axis' fallback only.
    QmxPadRecord record = MapFrame({{DIK_NUMPAD4, DIK_NUMPAD8}, {MouseEvent(DIMOFS_X, 1)}});
    // No button is held, so the movement of 1 steers nothing, yet it still suppresses the key on
    // x. The y axis had no movement and keeps its key value of 100.
    EXPECT_EQ(record.stick1X, 0);
    EXPECT_EQ(record.stick1Y, 100);
}

TEST_F(KeyboardPad, PollMapsIntoRecordOneThroughDirectInput) {
    dinput::InputHub& hub = dinput::Hub();
    uint32_t keyboard = hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    uint32_t mouse = hub.AddDevice(dinput::DeviceKind::Mouse, "mouse");
    // Leftover values are planted before init to show that it clears the records, not just the one
    // that polling fills.
    QmxGetPadRecord(1)->held = 0xFFFF;
    QmxGetPadRecord(2)->stick1X = 5;
    ASSERT_EQ(QmxInputInit(), DI_OK);
    EXPECT_EQ(QmxGetPadRecord(1)->held, 0u);
    EXPECT_EQ(QmxGetPadRecord(2)->stick1X, 0);
    EXPECT_EQ(QmxGetPadRecord(QMX_PAD_RECORDS), nullptr);
    EXPECT_EQ(QmxGetPadRecord(-1), nullptr);

    hub.SetKey(keyboard, DIK_X, true);
    hub.SetButton(mouse, 0, true);
    hub.Move(mouse, 0, 10);
    QmxInputPoll();  // keys mapped; the mouse events wait for the next mapping
    EXPECT_EQ(QmxGetPadRecord(1)->held, 0x2u);
    EXPECT_EQ(QmxGetPadRecord(1)->stick1X, 0);
    QmxInputPoll();
    // The second mapping uses the movement of 10 queued by the first poll, times 5. X was already
    // held by then, so nothing counts as newly pressed.
    EXPECT_EQ(QmxGetPadRecord(1)->stick1X, 50);
    EXPECT_EQ(QmxGetPadRecord(1)->pressed, 0u);
}

// While the keyboard cannot be read, the pad keeps its last record, so Z stays held although it
// has been let go. The release shows up once reading works again, compared with that kept mask.
TEST_F(KeyboardPad, LostKeyboardLeavesThePadAndRetriesBoundedly) {
    dinput::InputHub& hub = dinput::Hub();
    uint32_t keyboard = hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    hub.AddDevice(dinput::DeviceKind::Mouse, "mouse");
    ASSERT_EQ(QmxInputInit(), DI_OK);
    hub.SetKey(keyboard, DIK_Z, true);
    QmxInputPoll();
    ASSERT_EQ(QmxGetPadRecord(1)->held, 0x1u);
    hub.LoseInput(keyboard);
    hub.SetAcquireLost(keyboard, -1);  // every acquisition reports the input lost
    hub.SetKey(keyboard, DIK_Z, false);
    // Init and the first poll may already have acquired the keyboard, so only the difference
    // counts. The bounds require more than one try but leave the exact number open.
    const int32_t before = hub.Find(keyboard)->acquireCalls;
    QmxInputPoll();  // returns although the input stays lost
    const int32_t tries = hub.Find(keyboard)->acquireCalls - before;
    EXPECT_GT(tries, 1);
    EXPECT_LT(tries, 100);
    EXPECT_EQ(QmxGetPadRecord(1)->held, 0x1u);
    hub.SetAcquireLost(keyboard, 0);
    QmxInputPoll();  // acquired again this time; read on the next poll
    QmxInputPoll();
    EXPECT_EQ(QmxGetPadRecord(1)->held, 0u);
    EXPECT_EQ(QmxGetPadRecord(1)->released, 0x1u);
}

TEST_F(KeyboardPad, InitReportsMouseFailures) {
    dinput::InputHub& hub = dinput::Hub();
    hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    EXPECT_EQ(QmxInputInit(), DIERR_DEVICENOTREG);  // no mouse
    // The failed init is shut down before the next one, so the second attempt starts afresh with
    // the mouse now present.
    QmxInputTerm();
    uint32_t mouse = hub.AddDevice(dinput::DeviceKind::Mouse, "mouse");
    hub.SetCooperativeLevelFails(mouse, true);  // not one of the fatal kinds
    // Init carries on after the cooperative level fails, so the blocked acquisition is what
    // decides the returned code.
    hub.SetAcquireBlocked(mouse, true);
    EXPECT_EQ(QmxInputInit(), DIERR_OTHERAPPHASPRIO);  // the last acquisition's result
}

}  // namespace
