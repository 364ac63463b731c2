#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "node_fixture.h"
#include "scenegfx/container/ka_xw_container.h"
#include "datakit/xw_container_writer.h"
#include "xw/cull/xw_cull.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/instance/xw_node_pose.h"
#include "xw/motion/xw_motion_channels.h"
#include "xw/motion/xw_motion_check.h"
#include "xw/motion/xw_node_motion.h"
#include "xw/motion/xw_pose_object.h"

namespace {

using namespace xwtest;
using testsupport::XwContainerWriter;

// A node motion over nodes 0..2 with one channel of several key layouts each.
std::vector<uint8_t> MotionContainer() {
    XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(XW_MOTION_NODE | XW_WRAP_REPEAT);
    w.F32(0);
    w.F32(30);
    w.I32(5);
    w.Ptr("channels");
    w.Label("channels");
    struct Channel {
        uint32_t target, keyWord;
        int32_t node;
        const char* keys;
    };
    const Channel channels[] = {
        {XW_TARGET_QUATERNION, XW_KEY_QUAT_SLERP | XW_WRAP_CLAMP, 0, "quat"},
        {XW_TARGET_TRANSLATION_MASK, XW_KEY_LINEAR | XW_WRAP_CLAMP, 1, "vector"},
        {XW_TARGET_ANGLES | XW_TARGET_ANGLE_16, XW_KEY_LINEAR | XW_WRAP_CLAMP, 1, "angles16"},
        {0x8000, XW_KEY_HERMITE | XW_WRAP_CLAMP, 2, "hermite"},
        {XW_TARGET_VISIBILITY, XW_KEY_CONSTANT | XW_WRAP_CLAMP, 2, "visibility"},
    };
    for (const Channel& c : channels) {
        w.U32(c.target);
        w.U32(c.keyWord);
        w.I32(c.node);
        w.F32(0), w.F32(30), w.F32(0), w.F32(30);
        w.U32(2);
        w.U32(0);
        w.Ptr(c.keys);
    }
    w.Label("quat");
    w.Key(testsupport::kKeyQuaternion, {0, 0, 0, 0, 1});
    w.Key(testsupport::kKeyQuaternion, {30, 0, 0, 1, 0});
    w.Label("vector");
    w.Key(testsupport::kKeyVector, {0, 0, 0, 0});
    w.Key(testsupport::kKeyVector, {30, 3, 0, -3});
    w.Label("angles16");
    w.Key(testsupport::kKeyAngles16, {0, 0, 0, 0});
    w.Key(testsupport::kKeyAngles16, {30, 0, 16384, 0});
    w.Label("hermite");
    w.Key(testsupport::kKeyFloatHermite, {0, 1, 0, 0});
    w.Key(testsupport::kKeyFloatHermite, {30, 2, 0, 0});
    w.Label("visibility");
    w.Key(testsupport::kKeyVisibility, {0, 0});
    w.Key(testsupport::kKeyVisibility, {20, 1});
    w.EndChunk();
    return w.Build();
}

XwMotion* LoadChecked(const testsupport::XwImage& image) {
    void* found = nullptr;
    if (!KaXwFindMotionChecked(&found, image.data(), image.size()) || !found) return nullptr;
    auto* motion = static_cast<XwMotion*>(found);
    return xwValidateMotion(motion, image.data(), image.size()) ? motion : nullptr;
}

TEST(XwMotionContainer, RelocatedMotionPosesTheNodes) {
    ArenaBuffer arena;
    NodeObject obj(arena, {Node(0, 0, -1, 1, -1), Node(0, 1, 0, 2, -1), Node(0, 2, 1, -1, -1)});
    testsupport::XwImage image(MotionContainer());
    XwMotion* motion = LoadChecked(image);
    ASSERT_NE(motion, nullptr);
    XwNodePose poses[3];
    xwEvalPoses(poses, obj.object(), motion, 15.0f);
    EXPECT_NEAR(poses[0].m_Rotation.z, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(poses[1].m_Translation[0], 1.5f, 1e-5f);
    EXPECT_NEAR(poses[1].m_Translation[2], -1.5f, 1e-5f);
    EXPECT_NEAR(poses[2].m_Scale[0], 1.5f, 1e-5f);
    Stack s;
    XwMatrix palette[3];
    uint32_t flags[3] = {};
    xwPoseObjectMotion(palette, flags, obj.object(), motion, 25.0f, nullptr, &s.stack, 0);
    EXPECT_EQ(flags[2], XW_NODE_HIDDEN);
    EXPECT_EQ(flags[1], 0u);
}

TEST(XwMotionContainer, DamagedKeyCountsAndPointersAreRefused) {
    ArenaBuffer arena;
    const std::vector<uint8_t> good = MotionContainer();
    testsupport::XwImage image(good);
    XwMotion* motion = LoadChecked(image);
    ASSERT_NE(motion, nullptr);
    XwMotionChannel* c = motion->m_Channels.get();
    const uint32_t keyCount = c[1].m_KeyCount;
    c[1].m_KeyCount = 0x40000000;  // count x stride far past the image
    EXPECT_EQ(xwValidateMotion(motion, image.data(), image.size()), 0);
    c[1].m_KeyCount = keyCount;
    c[1].m_Keys.offset += 2;  // misaligned keys
    EXPECT_EQ(xwValidateMotion(motion, image.data(), image.size()), 0);
    c[1].m_Keys.offset -= 2;
    motion->m_ChannelCount = 1000;
    EXPECT_EQ(xwValidateMotion(motion, image.data(), image.size()), 0);
    motion->m_ChannelCount = -1;
    EXPECT_EQ(xwValidateMotion(motion, image.data(), image.size()), 0);
}

// One quaternion channel of 64 keys with one float key written: the node walk reads 20-byte keys
// (far past the image), the material evaluator none of that kind.
std::vector<uint8_t> ShortQuaternionKeys(uint32_t word) {
    XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(word);
    w.F32(0);
    w.F32(30);
    w.I32(1);
    w.Ptr("channels");
    w.Label("channels");
    w.U32(XW_TARGET_QUATERNION);
    w.U32(XW_KEY_QUAT_LINEAR);
    w.I32(0);
    w.F32(0), w.F32(30), w.F32(0), w.F32(30);
    w.U32(64);
    w.U32(0);
    w.Ptr("keys");
    w.Label("keys");
    w.Key(testsupport::kKeyFloat, {0, 1});
    w.EndChunk();
    return w.Build();
}

// The keys must hold the layout of every kind the motion word names, so a node motion that
// also claims the material or morph kind is checked for the node walk's keys too.
TEST(XwMotionContainer, KeysAreCheckedForEveryKindTheWordNames) {
    ArenaBuffer arena;
    const struct {
        uint32_t word;
        bool accepted;
    } cases[] = {
        {XW_MOTION_NODE, false},
        {XW_MOTION_NODE | XW_MOTION_MATERIAL, false},
        {XW_MOTION_NODE | XW_MOTION_MORPH, false},
        {XW_MOTION_MATERIAL | XW_MOTION_MORPH | XW_MOTION_LIGHT, false},
        {XW_MOTION_MATERIAL, true},
        {XW_MOTION_MORPH, true},
    };
    for (const auto& c : cases) {
        testsupport::XwImage image(ShortQuaternionKeys(c.word));
        EXPECT_EQ(LoadChecked(image) != nullptr, c.accepted) << std::hex << c.word;
    }
}

TEST(XwMotionContainer, MutatedCopiesAreRefusedOrEvaluateSafely) {
    ArenaBuffer arena;
    NodeObject obj(arena, {Node(0, 0, -1, 1, -1), Node(0, 1, 0, 2, -1), Node(0, 2, 1, -1, -1)});
    const std::vector<uint8_t> good = MotionContainer();
    std::mt19937 rng(28);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        if (round % 5 == 0) {
            bytes.resize(rng() % bytes.size());
        } else {
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
        }
        if (bytes.empty()) bytes.push_back(0);
        testsupport::XwImage image(bytes);
        XwMotion* motion = LoadChecked(image);
        if (!motion) {
            ++refused;
            continue;
        }
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (float frame : {0.0f, 7.5f, 31.0f, -4.0f, nan, 3e38f}) {
            Stack s;
            XwMatrix palette[3], world[3];
            uint32_t flags[3] = {};
            XwNodePose poses[3];
            xwPoseObjectMotion(palette, flags, obj.object(), motion, frame, nullptr, &s.stack, 0x8);
            xwCalcNodeMatricesMotion(world, obj.object(), motion, frame, nullptr);
            xwEvalPoses(poses, obj.object(), motion, frame);
            xwEvalVisibility(flags, obj.object(), motion, frame);
            float weights[3];
            const int32_t morph[1] = {3};
            XwMotion asMorph = *motion;
            asMorph.m_Word |= XW_MOTION_MORPH;
            if (xwValidateMotion(&asMorph, image.data(), image.size()))
                xwEvalMorphMotion(weights, morph, &asMorph, frame);
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
