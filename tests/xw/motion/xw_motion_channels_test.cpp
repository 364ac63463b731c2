#include "xw/motion/xw_motion_channels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "arena_buffer.h"
#include "xw/math/xw_quat.h"

namespace {

using xwtest::ArenaBuffer;

XwMotionChannel Channel(uint32_t target, uint32_t keyWord, void* keys, uint32_t count, int32_t subject = 0) {
    XwMotionChannel c{};
    c.m_Target = target;
    c.m_KeyWord = keyWord;
    c.m_Subject = subject;
    c.m_First = 0.0f;
    c.m_Last = 100.0f;
    c.m_WrapStart = 0.0f;
    c.m_WrapEnd = 100.0f;
    c.m_KeyCount = count;
    c.m_Keys = static_cast<uint8_t*>(keys);
    return c;
}

TEST(XwMotionChannels, RotationTargetsAndKindsSelectTheResult) {
    ArenaBuffer arena;
    void* angle16 = arena.Add<XwKeyAngle16>({{0, 0}, {10, 1000}});
    void* angle16h = arena.Add<XwKeyAngle16Hermite>({{0, 0, 0, 0}, {10, 1000, 0, 0}});
    void* angle32 = arena.Add<XwKeyAngle>({{0.0f, 0}, {10.0f, 1000}});
    void* angle32b = arena.Add<XwKeyAngleBezier>({{0.0f, 0, 0, 0, 0, 0}, {10.0f, 1000, 0, 0, 0, 0}});
    void* three16 = arena.Add<XwKeyAngles16>({{0, 0, 0, 0}, {10, 1000, 2000, 3000}});
    void* three32 = arena.Add<XwKeyAngles32>({{0.0f, 0, 0, 0}, {10.0f, 1000, 2000, 3000}});
    void* quats = arena.Add<XwKeyQuat>({{0.0f, 0, 0, 0, 1}, {10.0f, 0, 0, 0, 1}});
    const int32_t untouched = 77;
    const struct {
        uint32_t target, kind;
        void* keys;
        int32_t result;
        int32_t angles[3];  // expected after evaluating at frame 5
    } cases[] = {
        {0x800 | 0x10, XW_KEY_LINEAR, angle16, 1, {500, 77, 77}},
        {0x1000 | 0x10, XW_KEY_CONSTANT, angle16, 1, {77, 0, 77}},
        {0x2000 | 0x10, XW_KEY_HERMITE, angle16h, 1, {77, 77, 500}},
        // A single 16-bit angle of another kind reports angles without writing any.
        {0x800 | 0x10, XW_KEY_BEZIER, angle16, 1, {77, 77, 77}},
        {0x800, XW_KEY_LINEAR, angle32, 1, {500, 77, 77}},
        {0x2000, XW_KEY_BEZIER, angle32b, 1, {77, 77, 500}},
        {0x800, XW_KEY_QUAT_SLERP, angle32, 0, {77, 77, 77}},
        {0x3800 | 0x10, XW_KEY_LINEAR, three16, 1, {500, 1000, 1500}},
        {0x3800, XW_KEY_LINEAR, three32, 1, {500, 1000, 1500}},
        {0x3800, XW_KEY_HERMITE, three32, 0, {77, 77, 77}},
        {0x3800 | 0x10, XW_KEY_QUAT_SLERP, three16, 2, {77, 77, 77}},
        {0x3800, XW_KEY_QUAT_SPLINE, three32, 2, {77, 77, 77}},
        {0x4000, XW_KEY_CONSTANT, quats, 2, {77, 77, 77}},
        {0x4000, XW_KEY_LINEAR, quats, 0, {77, 77, 77}},
        {0x4800, XW_KEY_CONSTANT, quats, 0, {77, 77, 77}},
    };
    for (const auto& c : cases) {
        const XwMotionChannel ch = Channel(c.target, c.kind, c.keys, 2);
        int32_t angles[3] = {untouched, untouched, untouched};
        XwQuaternion q{7, 7, 7, 7};
        EXPECT_EQ(xwEvalRotationChannel(&ch, 5.0f, angles, &q, 0), c.result)
            << std::hex << c.target << " " << c.kind;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(angles[i], c.angles[i]) << std::hex << c.target << " " << c.kind;
        EXPECT_EQ(q.w != 7.0f, c.result == 2) << std::hex << c.target << " " << c.kind;
    }
}

TEST(XwMotionChannels, ChannelsWithoutKeysHaveNoValue) {
    ArenaBuffer arena;
    void* keys = arena.Add<XwKeyFloat>({{0.0f, 1.0f}});
    const uint32_t targets[] = {0x100, 0x700, 0x8000, 0x38000, 0x800 | 0x10, 0x3800, 0x4000};
    for (uint32_t target : targets) {
        const XwMotionChannel empty = Channel(target, XW_KEY_CONSTANT, keys, 0);
        XwVector3 v{5, 5, 5};
        int32_t angles[3] = {5, 5, 5};
        XwQuaternion q{5, 5, 5, 5};
        EXPECT_EQ(xwEvalTranslationChannel(&empty, 1.0f, &v), 0) << std::hex << target;
        EXPECT_EQ(xwEvalScaleChannel(&empty, 1.0f, &v), 0) << std::hex << target;
        EXPECT_EQ(xwEvalRotationChannel(&empty, 1.0f, angles, &q, 0), 0) << std::hex << target;
        EXPECT_EQ(v.x, 5.0f);
        EXPECT_EQ(angles[0], 5);
        EXPECT_EQ(q.w, 5.0f);
    }
}

TEST(XwMotionChannels, TranslationAndScaleAxes) {
    ArenaBuffer arena;
    void* floats = arena.Add<XwKeyFloat>({{0.0f, 0.0f}, {10.0f, 10.0f}});
    void* hermite = arena.Add<XwKeyFloatHermite>({{0.0f, 0.0f, 0, 1}, {10.0f, 10.0f, 1, 0}});
    void* vectors = arena.Add<XwKeyVector>({{0.0f, 0, 0, 0}, {10.0f, 10, 20, 30}});
    const struct {
        bool scale;
        uint32_t target, kind;
        void* keys;
        int32_t result;
        XwVector3 expected;
    } cases[] = {
        {false, 0x100, XW_KEY_LINEAR, floats, 1, {4, -1, -1}},
        {false, 0x200, XW_KEY_HERMITE, hermite, 1, {-1, 4, -1}},
        {false, 0x400, XW_KEY_CONSTANT, floats, 1, {-1, -1, 0}},
        {false, 0x700, XW_KEY_LINEAR, vectors, 1, {4, 8, 12}},
        {false, 0x700, XW_KEY_HERMITE, vectors, 0, {-1, -1, -1}},
        {false, 0x100, XW_KEY_QUAT_SLERP, floats, 0, {-1, -1, -1}},
        {false, 0x8000, XW_KEY_LINEAR, floats, 0, {-1, -1, -1}},
        {true, 0x8000, XW_KEY_LINEAR, floats, 1, {4, -1, -1}},
        {true, 0x20000, XW_KEY_LINEAR, floats, 1, {-1, -1, 4}},
        {true, 0x38000, XW_KEY_CONSTANT, vectors, 1, {0, 0, 0}},
        {true, 0x100, XW_KEY_LINEAR, floats, 0, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        const XwMotionChannel ch = Channel(c.target, c.kind, c.keys, 2);
        XwVector3 v{-1, -1, -1};
        const int32_t r =
            c.scale ? xwEvalScaleChannel(&ch, 4.0f, &v) : xwEvalTranslationChannel(&ch, 4.0f, &v);
        EXPECT_EQ(r, c.result) << std::hex << c.target;
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << std::hex << c.target;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << std::hex << c.target;
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f) << std::hex << c.target;
    }
}

class XwMorphMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        void* rise = m_Arena.Add<XwKeyFloat>({{0.0f, 0.0f}, {10.0f, 1.0f}});
        void* half = m_Arena.Add<XwKeyFloat>({{0.0f, 0.5f}});
        m_Channels = m_Arena.Add<XwMotionChannel>({
            Channel(XW_TARGET_MORPH_ENABLE, XW_KEY_LINEAR | XW_WRAP_CLAMP, rise, 2, 0),
            // Not enabled: target 1 keeps 0.
            Channel(0, XW_KEY_CONSTANT | XW_WRAP_CLAMP, half, 1, 1),
            // Subjects beyond the target set (or negative) are skipped.
            Channel(XW_TARGET_MORPH_ENABLE, XW_KEY_CONSTANT | XW_WRAP_CLAMP, half, 1, 3),
            Channel(XW_TARGET_MORPH_ENABLE, XW_KEY_CONSTANT | XW_WRAP_CLAMP, half, 1, -1),
            Channel(XW_TARGET_MORPH_ENABLE, XW_KEY_CONSTANT | XW_WRAP_CLAMP, half, 1, 2),
            // A later channel of target 2 overwrites, but only inside its active range.
            Channel(XW_TARGET_MORPH_ENABLE, XW_KEY_LINEAR | XW_WRAP_CLAMP, rise, 2, 2),
        });
        m_Channels[5].m_First = 6.0f;
        m_Motion = m_Arena.Add<XwMotion>({{XW_MOTION_MORPH | XW_WRAP_ONCE, 0.0f, 10.0f, 6, {}}});
        m_Motion->m_Channels = m_Channels;
    }
    ArenaBuffer m_Arena;
    XwMotionChannel* m_Channels = nullptr;
    XwMotion* m_Motion = nullptr;
    const int32_t m_Morph[1] = {3};
};

TEST_F(XwMorphMotionTest, WeightsPerTarget) {
    const struct {
        float frame;
        float weights[3];
    } cases[] = {
        {5.0f, {0.5f, 0.0f, 0.5f}}, {8.0f, {0.8f, 0.0f, 0.8f}}, {10.0f, {0, 0, 0}}, {-1.0f, {0, 0, 0}}};
    for (const auto& c : cases) {
        float weights[4] = {9, 9, 9, 9};
        xwEvalMorphMotion(weights, m_Morph, m_Motion, c.frame);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(weights[i], c.weights[i], 1e-6f) << c.frame << " target " << i;
        EXPECT_EQ(weights[3], 9.0f) << "past the target set";
    }
}

TEST_F(XwMorphMotionTest, OtherMotionKindsLeaveTheWeights) {
    m_Motion->m_Word = XW_MOTION_NODE | XW_WRAP_ONCE;
    float weights[3] = {9, 9, 9};
    xwEvalMorphMotion(weights, m_Morph, m_Motion, 5.0f);
    EXPECT_EQ(weights[0], 9.0f);
    EXPECT_EQ(weights[2], 9.0f);
}

}  // namespace
