/*
 * Checks how a pad port turns its slot array into button bits, analog inputs and support data,
 * with no server or device involved. A test constructs a port, writes slots by hand and calls
 * Step, which builds the outputs and also advances the port's own step number.
 */
#include <gtest/gtest.h>

#include "framework/input/vo_pad_types.h"

namespace {

// Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
VoPadPort BuiltPort(int32_t hat) {
    VoPadPort port;
    port.Construct(0);
    port.slot[VO_PAD_ACTION_HAT] = hat;
    EXPECT_EQ(port.Step(), 1);
    return port;
}

TEST(PadPort, HatSetsTheLowDirectionBitsAndInputs12To14) {
    struct Case {
        int32_t hat;
        uint32_t low;
        int16_t angle, up, right;
    };
    // The angle is in hundredths of a degree, clockwise from up. Inputs 13 and 14 are its cosine
    // and sine times 127, cut toward zero: 4500 gives 127 * 0.707 = 89.8, so 89, and 13500 gives
    // -89 and 89. Diagonals set two bits, such as 0x1 | 0x8 = 0x9.
    const Case cases[] = {
        {-1, 0, 0, 0, 0},                   // centred
        {0x7FFFFFFF | 0xFFFF, 0, 0, 0, 0},  // only the low 16 bits count
        {0, 0x1, 0, 127, 0},
        {4500, 0x9, 4500, 89, 89},
        {9000, 0x8, 9000, 0, 127},
        {13500, 0xA, 13500, -89, 89},
        {18000, 0x2, 18000, -127, 0},
        {22500, 0x6, 22500, -89, -89},
        {27000, 0x4, 27000, 0, -127},
        {31500, 0x5, 31500, 89, -89},
    };
    for (const Case& c : cases) {
        VoPadPort port = BuiltPort(c.hat);
        EXPECT_EQ(static_cast<uint32_t>(port.buttons), c.low) << c.hat;
        EXPECT_EQ(port.buttons >> 32, 0u) << c.hat;
        EXPECT_EQ(port.analog[12], c.angle) << c.hat;
        EXPECT_EQ(port.analog[13], c.up) << c.hat;
        EXPECT_EQ(port.analog[14], c.right) << c.hat;
    }
}

TEST(PadPort, SlotsBuildButtonsAndAnalogInputs) {
    VoPadPort port;
    port.Construct(2);
    port.slot[1] = 1;
    port.slot[14] = 1;
    port.slot[VO_PAD_ACTION_L2] = 1;
    port.slot[VO_PAD_ACTION_R2] = 1;
    port.slot[VO_PAD_ACTION_AXIS1_UD] = -128;
    port.slot[VO_PAD_ACTION_AXIS1_LR] = 50;
    port.slot[VO_PAD_ACTION_AXIS2_UD] = 127;
    port.slot[VO_PAD_ACTION_AXIS2_LR] = -7;
    port.slot[73] = 9;
    ASSERT_EQ(port.Step(), 1);
    // Slot n sets bit n - 1, so slots 1 and 14 give 0x2001. Up/down axes change sign on the way to
    // the analog inputs, turning -128 into 128, while left/right axes keep theirs.
    EXPECT_EQ(port.buttons, VoPadMask(0x2001, 0x300));
    EXPECT_EQ(port.analog[0], 128);
    EXPECT_EQ(port.analog[1], 50);
    EXPECT_EQ(port.analog[2], -127);
    EXPECT_EQ(port.analog[3], -7);
    EXPECT_EQ(port.analog[8], 9);
    EXPECT_EQ(port.analog[9], -9);
    EXPECT_EQ(port.supported, VoPadMask(0x3fff, 0x300));
    EXPECT_EQ(port.supportLevel, 1);
    EXPECT_TRUE(port.IsRestarted());
    EXPECT_TRUE(port.IsActive());
    EXPECT_EQ(port.step, 1001);
}

TEST(PadPort, StepMachine) {
    VoPadPort port;
    port.Construct(0);
    ASSERT_EQ(port.Step(), 1);
    port.ClearStatus(VO_PAD_STATUS_RESTARTED);
    EXPECT_EQ(port.Step(), 1);
    EXPECT_FALSE(port.IsRestarted()) << "the steady step does not restart";
    // Step 1002 requests a restart: the same call sets the restarted status again and returns to
    // the steady step 1001. An unknown number such as 55 ends in -1, where later calls keep
    // failing.
    port.step = 1002;
    EXPECT_EQ(port.Step(), 1);
    EXPECT_TRUE(port.IsRestarted());
    EXPECT_EQ(port.step, 1001);
    port.step = 55;
    EXPECT_EQ(port.Step(), 0);
    EXPECT_EQ(port.step, -1);
    EXPECT_EQ(port.Step(), 0);
}

}  // namespace
