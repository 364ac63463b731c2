/*
 * Table-driven checks of three conversions: raw axis travel to the game's range, hat bits to an
 * angle, and an action semantic to the object on a device that serves it. Each test walks a local
 * array of cases and streams the inputs into the failure message, so that a failing row can be
 * told from the others. The functions are called directly, with no device or hub set up.
 */
#include <gtest/gtest.h>

#include "platform/dinput/action_map.h"
#include "platform/dinput/dinput.h"

using dinput::AxisValue;
using dinput::HatValue;

TEST(ActionMapValues, AxisAfterDeadZoneInTheGameRange) {
    struct Case {
        int32_t raw;
        DWORD deadZone;
        LONG expected;
    };
    // The dead zone counts in ten-thousandths of the half travel, so 500 is 5%, and 1638 of 32767
    // is just under it. The negative half is one step longer: 16384 / 32767 x 127 = 63.5 rounds to
    // 64, while -16384 / 32768 x 128 is exactly -64.
    const Case cases[] = {
        {0, 0, 0},           {32767, 0, 127},  {-32768, 0, -128}, {16384, 0, 64},
        {-16384, 0, -64},    {1638, 500, 0},   {-1638, 500, 0},   {32767, 500, 127},
        {-32768, 500, -128}, {18023, 500, 67},  // the travel beyond the zone is rescaled: (0.55 - 0.05) /
                                                // 0.95 x 127
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<LONG>(AxisValue(c.raw, c.deadZone, -128, 127)), c.expected)
            << "raw " << c.raw << " dead zone " << c.deadZone;
    }
}

TEST(ActionMapValues, HatInHundredthsOfADegreeClockwiseFromUp) {
    struct Case {
        uint32_t bits;
        DWORD expected;
    };
    // Opposite directions cancel: up with down leaves the hat centred (0xFFFFFFFF), and up, down
    // and left together leave left, 27000.
    const Case cases[] = {
        {0, 0xFFFFFFFFu},
        {dinput::kHatUp, 0},
        {dinput::kHatUp | dinput::kHatRight, 4500},
        {dinput::kHatRight, 9000},
        {dinput::kHatDown | dinput::kHatRight, 13500},
        {dinput::kHatDown, 18000},
        {dinput::kHatDown | dinput::kHatLeft, 22500},
        {dinput::kHatLeft, 27000},
        {dinput::kHatUp | dinput::kHatLeft, 31500},
        {dinput::kHatUp | dinput::kHatDown, 0xFFFFFFFFu},
        {dinput::kHatUp | dinput::kHatDown | dinput::kHatLeft, 27000},
    };
    for (const Case& c : cases) EXPECT_EQ(HatValue(c.bits), c.expected) << "bits " << c.bits;
}

TEST(ActionMapObjects, SemanticsLandOnTheDocumentedObjects) {
    struct Case {
        dinput::DeviceKind kind;
        DWORD semantic;
        int buttonOrdinal;
        bool found;
        dinput::ObjectType type;
        uint16_t index;
        bool asButton;
    };
    using K = dinput::DeviceKind;
    using T = dinput::ObjectType;
    // One semantic can land differently by device: 0x09000407 is a trigger axis read as a button
    // on a gamepad, but on a joystick it takes the button given by buttonOrdinal, here 5. For a
    // key the low byte is the index (0xC8); for the mouse low byte 4 gives axis 1 and 8 gives axis
    // 2.
    const Case cases[] = {
        {K::Gamepad, 0x09010202, 0, true, T::Axis, 1, false},     // Axis1 Up/Down: left stick Y
        {K::Gamepad, 0x09024204, 0, true, T::Axis, 2, false},     // Axis2 Left/Right: right stick X
        {K::Gamepad, 0x09000403, 0, true, T::Button, 0, false},   // A
        {K::Gamepad, 0x09000404, 0, true, T::Button, 4, false},   // SELECT: BACK
        {K::Gamepad, 0x09000407, 0, true, T::Axis, 4, true},      // L2: left trigger
        {K::Gamepad, 0x09004601, 0, true, T::Hat, 0, false},      // hat: d-pad
        {K::Gamepad, 0x090144E0, 0, false, T::Button, 0, false},  // link button: nothing
        {K::Gamepad, 0x810004C8, 0, false, T::Button, 0, false},  // keyboard semantic
        {K::Joystick, 0x09008201, 0, true, T::Axis, 0, false},
        {K::Joystick, 0x09000407, 5, true, T::Button, 5, false},
        {K::Keyboard, 0x810004C8, 0, true, T::Key, 0xC8, false},
        {K::Keyboard, 0x09000403, 0, false, T::Key, 0, false},
        {K::Mouse, 0x82000304, 0, true, T::RelativeAxis, 1, false},
        {K::Mouse, 0x82000308, 0, true, T::RelativeAxis, 2, false},
        {K::Mouse, 0x810004C8, 0, false, T::Key, 0, false},
    };
    for (const Case& c : cases) {
        dinput::ObjectRef object{};
        bool found = dinput::FindObjectForSemantic(c.kind, c.semantic, c.buttonOrdinal, 0, &object);
        // A wrong answer ends the test, since the object is worth comparing only after a match.
        ASSERT_EQ(found, c.found) << std::hex << c.semantic;
        if (!found) continue;
        EXPECT_EQ(object.type, c.type) << std::hex << c.semantic;
        EXPECT_EQ(object.index, c.index) << std::hex << c.semantic;
        EXPECT_EQ(object.axisAsButton, c.asButton) << std::hex << c.semantic;
    }
}
