#include "xw/instance/xw_node_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../motion/node_fixture.h"
#include "xw/cull/xw_cull.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_screen.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/instance/xw_pose_walks.h"
#include "xw/math/xw_quat.h"
#include "xw/motion/xw_node_flags.h"
#include "xw/motion/xw_pose_object.h"

namespace {

using namespace xwtest;

constexpr uint32_t kRepeat = XW_MOTION_NODE | XW_WRAP_REPEAT;
constexpr uint32_t kKeys = XW_KEY_CONSTANT | XW_WRAP_CLAMP;

XwNodePose Pose(XwVector3 t, XwQuaternion q, XwVector3 s) {
    XwNodePose p{};
    p.m_Translation[0] = t.x, p.m_Translation[1] = t.y, p.m_Translation[2] = t.z;
    p.m_Rotation = q;
    p.m_Scale[0] = s.x, p.m_Scale[1] = s.y, p.m_Scale[2] = s.z;
    return p;
}

TEST(XwNodePose, ApplyMotionModes) {
    ArenaBuffer arena;
    // Rest translation (1, 0, 0), a small z turn, scale 2; the motion moves it to (5, 0, 0).
    XwNode node = Node(0, 0, -1, -1, -1, {1, 0, 0}, 0, 0, 4000);
    node.m_Scale[0] = node.m_Scale[1] = node.m_Scale[2] = 2.0f;
    NodeObject obj(arena, {node});
    NodeMotion m(arena, kRepeat, 0.0f, 10.0f);
    m.Add<XwKeyVector>(0, XW_TARGET_TRANSLATION_MASK, kKeys, {{0, 5, 0, 0}});
    XwQuaternion inQ;
    xwQuatFromEuler(&inQ, 7000, 0, 0);
    XwQuaternion restQ;
    xwQuatFromEuler(&restQ, 0, 0, 4000);
    const XwNodePose in = Pose({10, 20, 30}, inQ, {3, 3, 3});
    const struct {
        int32_t mode;
        XwVector3 t;
        XwQuaternion q;
        float s;
    } cases[] = {
        {0, {5, 0, 0}, restQ, 2.0f},     // the evaluated pose
        {1, {14, 20, 30}, restQ, 2.0f},  // input + evaluated - rest; evaluated rotation and scale
        {2, {14, 20, 30}, inQ, 3.0f},    // translation only: rotation and scale of the input stay
        {7, {10, 20, 30}, inQ, 3.0f},
    };
    for (const auto& c : cases) {
        XwNodePose out = in;
        xwApplyMotionToPoses(&out, &out, obj.object(), m.motion(), 1.0f, c.mode);
        EXPECT_NEAR(out.m_Translation[0], c.t.x, 1e-5f) << c.mode;
        EXPECT_NEAR(out.m_Translation[1], c.t.y, 1e-5f) << c.mode;
        EXPECT_NEAR(out.m_Rotation.z, c.q.z, 1e-6f) << c.mode;
        EXPECT_NEAR(out.m_Rotation.x, c.q.x, 1e-6f) << c.mode;
        EXPECT_NEAR(out.m_Scale[1], c.s, 1e-6f) << c.mode;
        XwNodePose single = in;
        xwApplyMotionToPose(&single, &in, obj.object(), 0, m.motion(), 1.0f, c.mode);
        EXPECT_EQ(single.m_Translation[0], out.m_Translation[0]) << c.mode;
    }
}

TEST(XwNodePose, AdditiveRotationAndScale) {
    ArenaBuffer arena;
    XwNode node = Node(0, 0, -1, -1, -1, {0, 0, 0}, 0, 0, 4000);
    NodeObject obj(arena, {node});
    NodeMotion m(arena, kRepeat, 0.0f, 10.0f);
    m.Add<XwKeyAngle>(0, XW_TARGET_ANGLE_Z, kKeys, {{0, 10000}});
    m.Add<XwKeyFloat>(0, 0x8000, kKeys, {{0, 4.0f}});
    XwQuaternion inQ;
    xwQuatFromEuler(&inQ, 0, 0, 1000);
    XwNodePose p = Pose({0, 0, 0}, inQ, {3, 3, 3});
    xwApplyMotionToPoses(&p, &p, obj.object(), m.motion(), 1.0f, 2);
    // The input turn plus the motion's turn beyond the rest: 1000 + (10000 - 4000).
    XwQuaternion expected;
    xwQuatFromEuler(&expected, 0, 0, 7000);
    EXPECT_NEAR(p.m_Rotation.z, expected.z, 1e-4f);
    EXPECT_NEAR(p.m_Rotation.w, expected.w, 1e-4f);
    EXPECT_FLOAT_EQ(p.m_Scale[0], 12.0f);
    EXPECT_FLOAT_EQ(p.m_Scale[1], 3.0f);
}

TEST(XwNodePose, RestPosesAndLerpEnds) {
    ArenaBuffer arena;
    NodeObject obj(arena, {Node(0, 0, -1, 1, -1, {1, 2, 3}, 1000, 2000, 3000),
                           Node(XW_NODE_AIM_ROOT, 1, 0, -1, -1, {0, 0, 0}, 1000, 2000, 3000),
                           Node(XW_NODE_NO_ROTATION, 2, 0, -1, -1, {0, 0, 0}, 1000, 2000, 3000)});
    obj.nodes()[1].m_Sibling = 2;
    XwNodePose rest[3];
    EXPECT_EQ(xwGetRestPoses(rest, obj.object()), 3);
    XwQuaternion q0, q1;
    xwQuatFromEuler(&q0, 1000, 2000, 3000);
    xwQuatFromEuler(&q1, 1000, 0, 0);  // chain nodes keep only their x angle
    EXPECT_FLOAT_EQ(rest[0].m_Rotation.y, q0.y);
    EXPECT_FLOAT_EQ(rest[1].m_Rotation.x, q1.x);
    EXPECT_FLOAT_EQ(rest[1].m_Rotation.y, 0.0f);
    EXPECT_EQ(rest[2].m_Rotation.w, 1.0f);
    XwNodePose b[3], out[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = Pose({9, 8, 7}, q1, {2, 2, 2});
    }
    xwLerpNodePoses(out, rest, b, 3, 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].m_Translation[1], rest[i].m_Translation[1]);
        EXPECT_EQ(out[i].m_Rotation.z, rest[i].m_Rotation.z);
    }
    EXPECT_NE(xwLerpNodePoses(out, rest, b, 3, 1.0f), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].m_Translation[1], 8.0f);
        EXPECT_NEAR(out[i].m_Rotation.x, q1.x, 1e-5f);
    }
    EXPECT_EQ(xwLerpNodePoses(out, rest, b, 0, 0.5f), nullptr);
}

// Root with child 1 (child 2) and sibling-child 3; channels on nodes 1 and 3 only.
struct Hierarchy {
    explicit Hierarchy(ArenaBuffer& arena)
        : obj(arena, {Node(0, 0, -1, 1, -1, {1, 0, 0}, 0, 0, 3000), Node(0, 1, 0, 2, 3, {0, 2, 0}, 500, 0, 0),
                      Node(XW_NODE_BIND_IDENTITY, 2, 1, -1, -1, {0, 0, 3}, 0, 900, 0),
                      Node(XW_NODE_ORDER_YXZ, 3, 0, -1, -1, {4, 0, 0}, 100, 200, 300)}),
          motion(arena, kRepeat, 0.0f, 10.0f) {
        obj.nodes()[1].m_InverseBind[13] = -2.0f;
        motion.Add<XwKeyVector>(1, XW_TARGET_TRANSLATION_MASK, XW_KEY_LINEAR | XW_WRAP_CLAMP,
                                {{0, 0, 0, 0}, {10, 10, 0, 0}});
        motion.Add<XwKeyAngles32>(3, XW_TARGET_ANGLES, XW_KEY_LINEAR | XW_WRAP_CLAMP,
                                  {{0, 0, 0, 0}, {10, 0, 0, 8000}});
    }
    NodeObject obj;
    NodeMotion motion;
};

TEST(XwNodeMatrices, IterativeSingleAndRecursiveWalksAgree) {
    ArenaBuffer arena;
    Hierarchy h(arena);
    XwMatrix base = Identity();
    base.m[14] = -20.0f;
    XwMatrix world[4], palette[4], walked[4];
    xwCalcNodeMatricesMotion(world, h.obj.object(), h.motion.motion(), 4.0f, &base);
    xwCalcPalette(palette, h.obj.object(), world, nullptr);
    Stack s;
    xwPoseObjectMotion(walked, nullptr, h.obj.object(), h.motion.motion(), 4.0f, &base, &s.stack, 0);
    for (int i = 0; i < 4; ++i) ExpectMatrixNear(palette[i], walked[i], 1e-5f);
    for (int32_t n = 0; n < 4; ++n) {
        XwMatrix single;
        xwCalcNodeWorldMatrix(&single, h.obj.object(), n, h.motion.motion(), 4.0f, &base);
        ExpectMatrixNear(single, world[n], 1e-5f);
    }
    // Node 2's parent chain (0, 1) has no channels once node 1's are gone: the motion changes
    // nothing there.
    h.motion.motion()->m_ChannelCount = 0;
    XwMatrix withMotion, plain;
    xwCalcNodeWorldMatrix(&withMotion, h.obj.object(), 2, h.motion.motion(), 4.0f, &base);
    xwCalcNodeMatrix(&plain, h.obj.object(), 2, &base);
    ExpectMatrixNear(withMotion, plain, 0.0f);
    xwCalcNodeMatrices(world, h.obj.object(), &base);
    ExpectMatrixNear(world[2], plain, 1e-6f);
}

TEST(XwNodeMatrices, PoseFedWalksMatchTheMotion) {
    ArenaBuffer arena;
    Hierarchy h(arena);
    XwNodePose poses[4];
    xwEvalPoses(poses, h.obj.object(), h.motion.motion(), 4.0f);
    XwMatrix fromMotion[4], fromPoses[4], walked[4];
    xwCalcNodeMatricesMotion(fromMotion, h.obj.object(), h.motion.motion(), 4.0f, nullptr);
    xwCalcNodeMatricesFromPoses(fromPoses, h.obj.object(), poses, nullptr);
    for (int i = 0; i < 4; ++i) ExpectMatrixNear(fromPoses[i], fromMotion[i], 2e-4f);
    XwMatrix single;
    xwCalcNodeMatrixFromPoses(&single, h.obj.object(), 3, poses, nullptr);
    ExpectMatrixNear(single, fromMotion[3], 2e-4f);
    Stack s;
    XwMatrix palette[4];
    xwCalcPalette(palette, h.obj.object(), fromPoses, nullptr);
    xwPoseObjectFromPoses(walked, nullptr, h.obj.object(), poses, nullptr, &s.stack, 0);
    for (int i = 0; i < 4; ++i) ExpectMatrixNear(walked[i], palette[i], 1e-5f);
    // Blending a motion with itself, or at weight 0, is the motion.
    XwMatrix blended[4];
    xwPoseObjectBlend(blended, nullptr, h.obj.object(), h.motion.motion(), 4.0f, h.motion.motion(), 9.0f,
                      0.0f, nullptr, &s.stack, 0);
    for (int i = 0; i < 4; ++i) ExpectMatrixNear(blended[i], palette[i], 2e-4f);
}

TEST(XwNodeMatrices, PaletteWithABaseAndCullingFromIt) {
    ArenaBuffer arena;
    Hierarchy h(arena);
    XwMatrix world[4], palette[4];
    xwCalcNodeMatrices(world, h.obj.object(), nullptr);
    XwMatrix base = Identity();
    base.m[12] = 100.0f;
    xwCalcPalette(palette, h.obj.object(), world, &base);
    // Flag 0x8: base . world; otherwise times the inverse bind too.
    XwMatrix expected;
    xwMatrixMultiply(&expected, &base, &world[2]);
    ExpectMatrixNear(palette[2], expected, 1e-5f);
    XwMatrix bound = expected;
    xwMatrixMultiply(&expected, &base, &world[1]);
    xwMatrixTranslate(&bound, &expected, 0.0f, -2.0f, 0.0f);
    ExpectMatrixNear(palette[1], bound, 1e-5f);
    // World matrices recovered from the palette are culled: behind the eye everything is outside,
    // far in front inside.
    xwInitScreen(640, 480);
    XwMatrix proj;
    xwMatrixPerspectiveFov(&proj, 16384, 640.0f / 480.0f, 1.0f, 1000.0f);
    xwSetProjection(&proj, 0);
    xwSetCullRange(1.0f, 1000.0f);
    const struct {
        float z;
        uint32_t flags;
    } cases[] = {{50.0f, 0x11u}, {-500.0f, 2u}};
    for (const auto& c : cases) {
        XwMatrix view = Identity();
        view.m[14] = c.z;
        xwCalcPalette(palette, h.obj.object(), world, &view);
        uint32_t flags[4] = {};
        xwCullNodesFromPalette(flags, palette, h.obj.object(), 1);
        for (uint32_t f : flags) EXPECT_EQ(f, c.flags) << c.z;
    }
}

// A three-bone chain, a node under its end and an aim chain, after `fillers` plain siblings: past
// a few hundred nodes the solved members are marked in storage of another kind.
std::vector<XwNode> ChainsAfterFillers(int16_t fillers) {
    const int16_t r = static_cast<int16_t>(fillers + 1), a = static_cast<int16_t>(r + 4);
    std::vector<XwNode> nodes{Node(0, 0, -1, 1, -1, {0, 0, 1})};
    for (int16_t i = 1; i <= fillers; ++i)
        nodes.push_back(Node(0, i, 0, -1, static_cast<int16_t>(i + 1), {float(i), 0, 0}));
    XwNode root = Node(XW_NODE_THREE_ROOT, r, 0, r + 1, a);
    XwNode middle = Node(XW_NODE_CHAIN_MIDDLE, r + 1, r, r + 2, -1);
    root.m_CullHalfExtents[0] = middle.m_CullHalfExtents[0] = 1.0f;
    nodes.push_back(root);
    nodes.push_back(middle);
    nodes.push_back(Node(XW_NODE_BASE_TRANSLATION, r + 2, r + 1, r + 3, -1, {1, 1, 1}));
    nodes.push_back(Node(0, r + 3, r + 2, -1, -1, {0, 0, 2}));
    XwNode aim = Node(XW_NODE_AIM_ROOT, a, 0, a + 1, -1, {0, 1, 0});
    aim.m_CullHalfExtents[0] = 2.0f;
    nodes.push_back(aim);
    nodes.push_back(Node(XW_NODE_BASE_TRANSLATION, a + 1, a, -1, -1, {3, 1, 1}));
    return nodes;
}

TEST(XwNodeMatrices, ChainsSolvedByTheWalkMatchThePoseWalkAndSingleNodes) {
    for (const int16_t fillers : {int16_t{0}, int16_t{300}}) {
        SCOPED_TRACE(fillers);
        ArenaBuffer arena;
        NodeObject obj(arena, ChainsAfterFillers(fillers));
        NodeMotion motion(arena, kRepeat, 0.0f, 10.0f);
        const int32_t count = obj.object()->m_NodeCount;
        XwMatrix base = Identity();
        base.m[13] = -4.0f;
        std::vector<XwMatrix> world(count), palette(count), walked(count), plain(count);
        xwCalcNodeMatricesMotion(world.data(), obj.object(), motion.motion(), 1.0f, &base);
        xwCalcPalette(palette.data(), obj.object(), world.data(), nullptr);
        Stack s;
        xwPoseObjectMotion(walked.data(), nullptr, obj.object(), motion.motion(), 1.0f, &base, &s.stack, 0);
        for (int32_t n = 0; n < count; ++n) {
            SCOPED_TRACE(n);
            ExpectMatrixNear(palette[n], walked[n], 1e-5f);
            XwMatrix single;
            xwCalcNodeWorldMatrix(&single, obj.object(), n, motion.motion(), 1.0f, &base);
            ExpectMatrixNear(single, world[n], 1e-5f);
        }
        // The chains were solved: the plain walk, which leaves them alone, places the middle bone
        // and turns the aim root otherwise.
        xwCalcNodeMatrices(plain.data(), obj.object(), &base);
        for (const int32_t solved : {fillers + 2, fillers + 5}) {
            float apart = 0.0f;
            for (int k = 0; k < 16; ++k) apart += std::fabs(plain[solved].m[k] - world[solved].m[k]);
            EXPECT_GT(apart, 0.1f) << "node " << solved;
        }
    }
}

TEST(XwNodeMatrices, MatrixHelpers) {
    XwMatrix proj;
    xwMatrixPerspectiveFov(&proj, 12000, 1.5f, 1.0f, 50.0f);
    XwMatrix m;
    xwMatrixRotateZYX(&m, 1000, 2000, 3000);
    m.m[12] = 1, m.m[13] = 2, m.m[14] = -3;
    XwMatrix fast, full;
    xwMatrixMulProjection(&fast, &proj, &m);
    xwMatrixMultiply(&full, &proj, &m);
    ExpectMatrixNear(fast, full, 1e-5f);
    XwMatrix out[3];
    xwMatrixMultiplyArray(out, &m, nullptr, 3);
    for (const auto& o : out) ExpectMatrixNear(o, m, 0.0f);
    XwMatrix a, b;
    xwMatrixPostScale(&a, 2, 3, 4, &m);
    xwMatrixScale(&b, &m, 2, 3, 4);
    ExpectMatrixNear(a, b, 0.0f);
    xwMatrixPostTranslate(&a, 2, 3, 4, &m);
    xwMatrixTranslate(&b, &m, 2, 3, 4);
    ExpectMatrixNear(a, b, 0.0f);
}

}  // namespace
