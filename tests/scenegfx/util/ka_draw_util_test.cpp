/*
 * Checks direction angles, distances, big-endian reads and byte helpers on small inputs.
 */
#include "scenegfx/util/ka_draw_util.h"

#include <gtest/gtest.h>

#include "scenegfx/math/ka_math_types.h"

namespace {

TEST(KaDrawUtil, DirectionAnglesAndPointAlong) {
    const KaAngles ahead = KaDirectionAngles(0, 0, 1);
    EXPECT_EQ(ahead.yaw, 0);
    EXPECT_EQ(ahead.pitch, 0);
    // A full turn is 65536 units, so 90 degrees is 16384.
    EXPECT_EQ(KaDirectionAngles(1, 0, 0).yaw, 16384);   // a quarter turn
    EXPECT_EQ(KaDirectionAngles(0, 1, 1).pitch, -8192);  // 45 degrees up is negative pitch
    const KaVector a{1, 1, 1, 1}, b{1, 1, 5, 1};
    EXPECT_EQ(KaDirectionAnglesBetween(&a, &b).yaw, 0);
    KaVector p;
    // The last argument is a distance: 2 from z = 1 towards z = 5 gives 3.
    KaPointAlong(&p, &a, &b, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
    KaPointAlong(&p, &a, &a, 2.0f);  // no direction: stays at the first point
    EXPECT_FLOAT_EQ(p.z, 1.0f);
    EXPECT_FLOAT_EQ(KaDistance(&a, &b), 4.0f);
    EXPECT_FLOAT_EQ(KaLength3(3, 4, 0), 5.0f);
}

TEST(KaDrawUtil, BytesAndWords) {
    const uint8_t be[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(KaReadBE16(be), 0x1234);
    EXPECT_EQ(KaReadBE32(be), 0x12345678u);
    uint8_t buf[40];
    for (int i = 0; i < 40; ++i) buf[i] = static_cast<uint8_t>(i);
    // A plain forward byte copy would spread buf[0] over the range; buf[8] must receive the old
    // buf[7].
    KaCopyBytes(buf + 1, buf, 8);  // overlapping
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[8], 7);
    // Clears two blocks of 16 bytes, 0 to 31, so byte 32 survives.
    KaZero16(buf, 2);
    EXPECT_EQ(buf[31], 0);
    EXPECT_EQ(buf[32], 32);
}

}  // namespace
