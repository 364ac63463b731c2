// Motion containers laid out by hand, row by row, with absolute file offsets: the motion header,
// its channels and key arrays of six layouts, read through the lookup, the check and the channel
// evaluators; and the node motion of our writer laid out the same way and compared byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "datakit/xw_container_writer.h"
#include "scenegfx/container/ka_xw_container.h"
#include "support/framework/print_capture.h"
#include "support/golden/golden_arena_copy.h"
#include "support/golden/xw_container_rows.h"
#include "xw/motion/xw_motion_channels.h"
#include "xw/motion/xw_motion_check.h"
#include "xw/motion/xw_motion_keys.h"
#include "xw/motion/xw_motion_wrap.h"

namespace xw_motion_golden {

using testsupport::ContainerRows;
using testsupport::GoldenArenaCopy;

void Channel(ContainerRows& r, uint64_t at, uint32_t target, uint32_t keyWord, int32_t subject, float last,
             uint32_t keyCount, uint64_t keys) {
    r.b.U32(at + 0, target);
    r.b.U32(at + 4, keyWord);
    r.b.I32(at + 8, subject);
    r.b.F32(at + 12, 0.0f);  // active range
    r.b.F32(at + 16, last);
    r.b.F32(at + 20, 0.0f);  // wrap range
    r.b.F32(at + 24, last);
    r.b.U32(at + 28, keyCount);
    r.b.U32(at + 32, 0x55555555);  // not read
    r.Ptr(at + 36, keys);
}

// The key arrays come first, last channel's first; the header follows them and the channels
// follow the header.
std::vector<uint8_t> GoldenNodeMotion() {
    ContainerRows r;
    testsupport::ByteLayout& b = r.b;
    r.Info("XZIF", 1, 448);
    r.Chunk(24, "XZMO", 416, 188);
    // Visibility keys: i16 frame, two bytes not read, i32 value.
    b.I16(36, 0);
    b.U16(38, 0xBEEF);
    b.I32(40, 1);
    b.I16(44, 20);
    b.U16(46, 0xBEEF);
    b.I32(48, 0);
    // Quaternion keys.
    r.F32s(52, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    r.F32s(72, {5.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    // Float Hermite keys: frame, value, in slope, out slope.
    r.F32s(92, {0.0f, 1.0f, 0.0f, 0.0f});
    r.F32s(108, {10.0f, 3.0f, 0.0f, 0.0f});
    // 32-bit angle keys beyond one turn.
    b.F32(124, 0.0f);
    b.I32(128, 0);
    b.F32(132, 10.0f);
    b.I32(136, 131072);
    // Three 16-bit angles: i16 frame, x, y, z.
    b.I16(140, 0);
    b.I16(142, 100);
    b.I16(144, 200);
    b.I16(146, 300);
    b.I16(148, 8);
    b.I16(150, -100);
    b.I16(152, -200);
    b.I16(154, -300);
    // Vector keys.
    r.F32s(156, {0.0f, 0.0f, 0.0f, 0.0f});
    r.F32s(172, {10.0f, 10.0f, -20.0f, 30.0f});

    // Header: node motion, repeating over frames 0 to 30.
    b.U32(188, 0x1 | 0x40000);
    b.F32(192, 0.0f);
    b.F32(196, 30.0f);
    b.I32(200, 6);
    r.Ptr(204, 208);
    Channel(r, 208, 0x700, 0x2 | 0x40000, 0, 30.0f, 2, 156);    // translation, vector keys, linear
    Channel(r, 248, 0x10 | 0x3800, 0x4 | 0x10000, 1, 30.0f, 2, 140);  // three 16-bit angles, constant
    Channel(r, 288, 0x800, 0x2 | 0x40000, 1, 30.0f, 2, 124);      // angle x, 32-bit, linear
    Channel(r, 328, 0x8000, 0x20 | 0x20000, 2, 30.0f, 2, 92);    // scale x, Hermite
    Channel(r, 368, 0x4000, 0x4, 3, 30.0f, 2, 52);                // quaternion keys, constant
    Channel(r, 408, 0x100000, 0x4, 3, 30.0f, 2, 36);              // visibility, constant
    r.Relocation(448, "RELO", 0);
    EXPECT_EQ(b.size(), 448u + 16 + 4 * 7 + 16);
    return b.bytes();
}

TEST(XwMotionGolden, HandLaidMotionEvaluatesChannelByChannel) {
    testsupport::PrintCapture print;
    GoldenArenaCopy image(GoldenNodeMotion());
    void* found = nullptr;
    ASSERT_EQ(KaXwFindMotionChecked(&found, image.data(), image.size()), 1) << print.Text();
    ASSERT_EQ(static_cast<uint8_t*>(found), image.data() + 188);
    const auto* motion = static_cast<const XwMotion*>(found);
    ASSERT_EQ(xwValidateMotion(motion, image.data(), image.size()), 1) << print.Text();
    EXPECT_EQ(motion->m_Word, 0x40001u);
    EXPECT_EQ(motion->m_Start, 0.0f);
    EXPECT_EQ(motion->m_End, 30.0f);
    ASSERT_EQ(motion->m_ChannelCount, 6);
    float wrapped = 0.0f;
    EXPECT_EQ(xwWrapMotionFrame(&wrapped, motion->m_Word, motion->m_Start, motion->m_End, 45.0f), 1);
    EXPECT_EQ(wrapped, 15.0f);

    const XwMotionChannel* c = motion->m_Channels.get();
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(c), image.data() + 208);
    const int32_t subjects[6] = {0, 1, 1, 2, 3, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c[i].m_Subject, subjects[i]) << i;
        EXPECT_EQ(c[i].m_Last, 30.0f) << i;
        EXPECT_EQ(c[i].m_WrapEnd, 30.0f) << i;
        EXPECT_EQ(c[i].m_KeyCount, 2u) << i;
    }
    EXPECT_EQ(c[2].m_KeyWord, 0x40002u);

    XwVector3 v{7, 7, 7};
    EXPECT_EQ(xwEvalTranslationChannel(&c[0], 5.0f, &v), 1);
    EXPECT_EQ(v.x, 5.0f);
    EXPECT_EQ(v.y, -10.0f);
    EXPECT_EQ(v.z, 15.0f);

    struct AngleCase {
        int channel;
        float frame;
        int32_t x, y, z;
    } angleCases[] = {
        {1, 7.0f, 100, 200, 300},     // constant: the key at or before the frame
        {1, 9.0f, -100, -200, -300},
        {2, 2.5f, 32768, 7, 7},       // one angle, a quarter of the way to two turns
    };
    for (const AngleCase& k : angleCases) {
        int32_t angles[3] = {7, 7, 7};
        XwQuaternion q{};
        EXPECT_EQ(xwEvalRotationChannel(&c[k.channel], k.frame, angles, &q, 0), 1) << k.channel;
        EXPECT_EQ(angles[0], k.x) << k.channel << " at " << k.frame;
        EXPECT_EQ(angles[1], k.y) << k.channel << " at " << k.frame;
        EXPECT_EQ(angles[2], k.z) << k.channel << " at " << k.frame;
    }

    XwVector3 s{7, 7, 7};
    EXPECT_EQ(xwEvalScaleChannel(&c[3], 5.0f, &s), 1);
    EXPECT_FLOAT_EQ(s.x, 2.0f);
    EXPECT_EQ(s.y, 7.0f);

    int32_t unused[3] = {};
    XwQuaternion q{9, 9, 9, 9};
    EXPECT_EQ(xwEvalRotationChannel(&c[4], 6.0f, unused, &q, 0), 2);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 1.0f);
    EXPECT_EQ(q.w, 0.0f);

    const auto* visibility = static_cast<const XwKeyVisibility*>(xwChannelKeys(&c[5]));
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(visibility), image.data() + 36);
    int32_t shown = -1;
    EXPECT_EQ(xwEvalVisibilityConstant(visibility, c[5].m_KeyCount, 3.0f, &shown), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(xwEvalVisibilityConstant(visibility, c[5].m_KeyCount, 25.0f, &shown), 1);
    EXPECT_EQ(shown, 0);
}

// The node motion of the sample set's writer, laid out from the tables: header, three channels,
// then their keys in channel order.
std::vector<uint8_t> GoldenWriterNodeMotion() {
    ContainerRows r;
    testsupport::ByteLayout& b = r.b;
    r.Info("XZIF", 1, 256);
    r.Chunk(24, "XZMO", 224, 36);
    b.U32(36, 0x1 | 0x40000);
    b.F32(40, 0.0f);
    b.F32(44, 30.0f);
    b.I32(48, 3);
    r.Ptr(52, 56);
    const uint32_t targets[3] = {0x700, 0x10 | 0x3800, 0x38000};
    const uint32_t kinds[3] = {0x2, 0x2, 0x20};
    const uint64_t keys[3] = {176, 208, 224};
    for (int i = 0; i < 3; ++i) {
        const uint64_t at = 56 + 40 * i;
        b.U32(at + 0, targets[i]);
        b.U32(at + 4, kinds[i] | 0x40000);
        b.I32(at + 8, 1);
        r.F32s(at + 12, {0.0f, 30.0f, 0.0f, 30.0f});
        b.U32(at + 28, 2);
        b.U32(at + 32, 0);
        r.Ptr(at + 36, keys[i]);
    }
    r.F32s(176, {0.0f, 0.0f, 0.0f, 0.0f, 30.0f, 3.0f, 0.0f, -3.0f});  // vector keys
    b.I16(208, 0);  // three 16-bit angles: frame, x, y, z
    b.I16(210, 0);
    b.I16(212, 0);
    b.I16(214, 0);
    b.I16(216, 30);
    b.I16(218, 0);
    b.I16(220, 16384);
    b.I16(222, 0);
    r.F32s(224, {0.0f, 1.0f, 0.0f, 0.0f, 30.0f, 2.0f, 0.0f, 0.0f});  // Hermite keys
    r.Relocation(256, "RELO", 0);
    EXPECT_EQ(b.size(), 304u);
    return b.bytes();
}

TEST(XwMotionGolden, WriterNodeMotionMatchesTheTable) {
    EXPECT_TRUE(testsupport::SameBytes(testsupport::MakeNodeMotion(), GoldenWriterNodeMotion()));
}

}  // namespace xw_motion_golden
