#include "xw/motion/xw_pose_object.h"

#include <gtest/gtest.h>

#include "node_fixture.h"
#include "xw/cull/xw_cull.h"
#include "xw/motion/xw_node_flags.h"
#include "xw/motion/xw_node_motion.h"

namespace {

using namespace xwtest;

constexpr uint32_t kRepeat = XW_MOTION_NODE | XW_WRAP_REPEAT;
constexpr uint32_t kVec = XW_TARGET_TRANSLATION_MASK;

TEST(XwPoseObject, PlainWalkComposesParentsAndPalettes) {
    ArenaBuffer arena;
    // Root turned a quarter about z; child 1 (no palette entry) offset along x; its child 2 with
    // base orientation; node 3 (sibling of 1) with an identity inverse bind.
    XwNode nodes[] = {Node(0, 0, -1, 1, -1, {10, 0, 0}, 0, 0, 16384), Node(0, -1, 0, 2, 3, {1, 0, 0}),
                      Node(XW_NODE_BASE_ORIENTATION, 1, 1, -1, -1, {0, 2, 0}),
                      Node(XW_NODE_BIND_IDENTITY, 2, 0, -1, -1)};
    nodes[3].m_InverseBind[12] = 50.0f;  // ignored because of flag 0x8
    nodes[2].m_InverseBind[12] = 1.0f;
    NodeObject obj(arena, {nodes[0], nodes[1], nodes[2], nodes[3]});
    Stack s;
    XwMatrix palette[3];
    for (auto& p : palette) p.m[0] = 99.0f;
    xwPoseObject(palette, nullptr, obj.object(), nullptr, &s.stack, 0);
    // Node 1 sits at (10, 1) after the root's turn; node 2 two up in the parent's turned frame
    // ((10 - 2, 1) ) but with the base's orientation.
    XwMatrix world2 = Identity();
    world2.m[12] = 8.0f, world2.m[13] = 1.0f;
    XwMatrix expected2 = world2;
    expected2.m[12] += 1.0f;  // times the inverse bind translation (identity base orientation)
    ExpectMatrixNear(palette[1], expected2, 1e-4f);
    EXPECT_NEAR(palette[0].m[12], 10.0f, 1e-5f);
    EXPECT_NEAR(palette[0].m[1], 1.0f, 1e-5f);  // x axis turned onto y
    // Flag 0x8: the entry is the world matrix itself.
    EXPECT_NEAR(palette[2].m[12], 10.0f, 1e-5f);
}

TEST(XwPoseObject, ChannelCursorMovesFromNodeToNode) {
    ArenaBuffer arena;
    std::vector<XwNode> nodes;
    for (int i = 0; i < 7; ++i) nodes.push_back(Node(0, -1, i - 1, i < 6 ? i + 1 : -1, -1));
    NodeObject obj(arena, nodes);
    NodeMotion m(arena, kRepeat, 0.0f, 10.0f);
    m.Add<XwKeyVector>(1, kVec, XW_KEY_CONSTANT | XW_WRAP_CLAMP, {{0, 1, 0, 0}});
    m.Add<XwKeyVector>(3, kVec, XW_KEY_CONSTANT | XW_WRAP_CLAMP, {{0, 3, 0, 0}});
    m.Add<XwKeyVector>(5, kVec, XW_KEY_CONSTANT | XW_WRAP_CLAMP, {{0, 5, 0, 0}});
    const XwMatrix base = Identity();
    const struct {
        int32_t node, cursorIn, cursorOut;
        float x;
    } cases[] = {
        {3, 0, 2, 3.0f},                   // the channel of node 5 ends the scan and becomes the cursor
        {1, 0, 1, 1.0f}, {5, 2, 2, 5.0f},  // the list runs out: the cursor passed in comes back
        {6, 2, 2, 0.0f}, {4, 0, 2, 0.0f},
    };
    for (const auto& c : cases) {
        XwMatrix mtx = Identity();
        EXPECT_EQ(xwEvalNodeMotion(&mtx, nullptr, &base, &obj.nodes()[c.node], c.node, obj.object(),
                                   m.motion(), c.cursorIn, 1.0f),
                  c.cursorOut)
            << "node " << c.node;
        EXPECT_FLOAT_EQ(mtx.m[12], c.x) << "node " << c.node;
    }
    // Walking the whole chain sums every channel's offset.
    Stack s;
    std::vector<XwMatrix> palette(1);
    obj.nodes()[6].m_PaletteIndex = 0;
    xwPoseObjectMotion(palette.data(), nullptr, obj.object(), m.motion(), 1.0f, nullptr, &s.stack, 0);
    EXPECT_FLOAT_EQ(palette[0].m[12], 9.0f);
}

TEST(XwPoseObject, ClampAtEndSamplesTheLastActiveFrame) {
    ArenaBuffer arena;
    NodeObject obj(arena, {Node(0, 0, -1, -1, -1)});
    const struct {
        uint32_t word;
        float frame, x;
    } cases[] = {
        // Once mode on the channel stops at its end, unless the motion asks to clamp there.
        {XW_MOTION_NODE | XW_WRAP_CLAMP, 10.0f, 10.0f},
        {XW_MOTION_NODE | XW_WRAP_REPEAT, 9.0f, 9.0f},
        {XW_MOTION_NODE | XW_WRAP_ALWAYS, 10.0f, 0.0f},
    };
    for (const auto& c : cases) {
        NodeMotion m(arena, c.word, 0.0f, 20.0f);
        m.Add<XwKeyVector>(0, kVec, XW_KEY_LINEAR | XW_WRAP_ONCE, {{0, 0, 0, 0}, {10, 10, 0, 0}}, 0.0f,
                           10.0f);
        Stack s;
        XwMatrix palette[1];
        xwPoseObjectMotion(palette, nullptr, obj.object(), m.motion(), c.frame, nullptr, &s.stack, 0);
        EXPECT_FLOAT_EQ(palette[0].m[12], c.x) << std::hex << c.word;
    }
}

TEST(XwPoseObject, VisibilityOnceRangeAndOtherKinds) {
    ArenaBuffer arena;
    NodeObject obj(arena, {Node(0, 0, -1, 1, -1, {1, 0, 0}), Node(0, 1, 0, -1, -1)});
    NodeMotion m(arena, XW_MOTION_NODE | XW_WRAP_ONCE, 0.0f, 10.0f);
    m.Add<XwKeyVisibility>(1, XW_TARGET_VISIBILITY, XW_KEY_CONSTANT | XW_WRAP_CLAMP, {{0, 0, 0}, {5, 0, 1}});
    m.Add<XwKeyVector>(1, kVec, XW_KEY_CONSTANT | XW_WRAP_CLAMP, {{0, 0, 7, 0}});
    // A visibility channel of a node the object does not have.
    m.Add<XwKeyVisibility>(9, XW_TARGET_VISIBILITY, XW_KEY_CONSTANT | XW_WRAP_CLAMP, {{0, 0, 1}});
    const struct {
        float frame;
        uint32_t flags1;
        float y1;
    } cases[] = {{2.0f, 0, 7.0f}, {6.0f, XW_NODE_HIDDEN, 7.0f}, {12.0f, 0, 0.0f}};
    for (const auto& c : cases) {
        Stack s;
        XwMatrix palette[2];
        uint32_t flags[3] = {0, 0, 0xAB};
        xwPoseObjectMotion(palette, flags, obj.object(), m.motion(), c.frame, nullptr, &s.stack, 0);
        EXPECT_EQ(flags[1], c.flags1) << c.frame;
        EXPECT_FLOAT_EQ(palette[1].m[13], c.y1) << c.frame;
        EXPECT_EQ(flags[2], 0xABu);
    }
    // Outside the once range the motion poses exactly like the plain walk.
    Stack s1, s2;
    XwMatrix a[2], b[2];
    xwPoseObjectMotion(a, nullptr, obj.object(), m.motion(), 12.0f, nullptr, &s1.stack, 0);
    xwPoseObject(b, nullptr, obj.object(), nullptr, &s2.stack, 0);
    ExpectMatrixNear(a[1], b[1], 0.0f);
    uint32_t flags[2] = {0, 0};
    xwEvalVisibility(flags, obj.object(), m.motion(), 6.0f);
    EXPECT_EQ(flags[1], XW_NODE_HIDDEN);
    // Another motion kind writes nothing.
    m.motion()->m_Word = XW_MOTION_CAMERA | XW_WRAP_ONCE;
    XwMatrix untouched[2];
    untouched[1].m[0] = 42.0f;
    xwPoseObjectMotion(untouched, nullptr, obj.object(), m.motion(), 2.0f, nullptr, &s1.stack, 0);
    EXPECT_EQ(untouched[1].m[0], 42.0f);
}

TEST(XwPoseObject, RotationChannelsOnNodesWithoutRotation) {
    ArenaBuffer arena;
    // Quaternion keys rotate even a node flagged without rotation; angle keys rotate it by order.
    NodeObject obj(arena, {Node(XW_NODE_NO_ROTATION, 0, -1, 1, -1), Node(XW_NODE_NO_ROTATION, 1, 0, -1, -1)});
    NodeMotion m(arena, kRepeat, 0.0f, 10.0f);
    const float h = std::sqrt(0.5f);
    m.Add<XwKeyQuat>(0, XW_TARGET_QUATERNION, XW_KEY_CONSTANT | XW_WRAP_CLAMP, {{0, 0, 0, h, h}});
    m.Add<XwKeyAngle>(1, XW_TARGET_ANGLE_Z, XW_KEY_CONSTANT | XW_WRAP_CLAMP, {{0, 16384}});
    Stack s;
    XwMatrix palette[2];
    xwPoseObjectMotion(palette, nullptr, obj.object(), m.motion(), 1.0f, nullptr, &s.stack, 0);
    EXPECT_NEAR(palette[0].m[1], 1.0f, 1e-5f);   // x onto y: a quarter turn
    EXPECT_NEAR(palette[1].m[0], -1.0f, 1e-4f);  // two quarter turns
}

TEST(XwPoseObject, AimChainPointsTheRootAtItsTarget) {
    ArenaBuffer arena;
    XwNode root = Node(XW_NODE_AIM_ROOT, 0, -1, 1, -1);
    root.m_CullHalfExtents[0] = 2.0f;  // bone length
    NodeObject obj(arena, {root, Node(XW_NODE_BASE_TRANSLATION, 1, 0, -1, -1, {3, 4, 0})});
    NodeMotion m(arena, kRepeat, 0.0f, 10.0f);
    Stack s;
    XwMatrix palette[2];
    xwPoseObjectMotion(palette, nullptr, obj.object(), m.motion(), 1.0f, nullptr, &s.stack, 0);
    EXPECT_NEAR(palette[0].m[0], 0.6f, 1e-5f);
    EXPECT_NEAR(palette[0].m[1], 0.8f, 1e-5f);
    // The target sits one bone length along the aimed axis.
    EXPECT_NEAR(palette[1].m[12], 1.2f, 1e-5f);
    EXPECT_NEAR(palette[1].m[13], 1.6f, 1e-5f);
    // The plain walk does not solve chains.
    xwPoseObject(palette, nullptr, obj.object(), nullptr, &s.stack, 0);
    EXPECT_NEAR(palette[1].m[12], 3.0f, 1e-5f);
}

XwMatrix PoseThree(ArenaBuffer& arena, XwVector3 target, uint32_t middleFlags, XwMatrix* palette) {
    XwNode a = Node(XW_NODE_THREE_ROOT, 0, -1, 1, -1);
    XwNode b = Node(XW_NODE_CHAIN_MIDDLE | middleFlags, 1, 0, 2, -1);
    a.m_CullHalfExtents[0] = 1.0f;
    b.m_CullHalfExtents[0] = 1.0f;
    NodeObject obj(arena, {a, b, Node(XW_NODE_BASE_TRANSLATION, 2, 1, -1, -1, target)});
    NodeMotion m(arena, kRepeat, 0.0f, 10.0f);
    Stack s;
    xwPoseObjectMotion(palette, nullptr, obj.object(), m.motion(), 1.0f, nullptr, &s.stack, 0);
    return palette[2];
}

TEST(XwPoseObject, ThreeNodeChainReachesOrStretches) {
    ArenaBuffer arena;
    XwMatrix palette[3];
    // In reach: both bones of length 1 meet the target at (1, 1).
    PoseThree(arena, {1, 1, 0}, 0, palette);
    EXPECT_NEAR(palette[2].m[12], 1.0f, 1e-4f);
    EXPECT_NEAR(palette[2].m[13], 1.0f, 1e-4f);
    const XwVector3 elbow = TranslationOf(palette[1]);
    EXPECT_NEAR(std::hypot(elbow.x, elbow.y), 1.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(elbow.x - 1.0f, elbow.y - 1.0f), 1.0f, 1e-4f);
    const float side = elbow.x - elbow.y;
    // The bend bit takes the other elbow.
    PoseThree(arena, {1, 1, 0}, XW_NODE_BEND, palette);
    const XwVector3 other = TranslationOf(palette[1]);
    EXPECT_NEAR(other.x - other.y, -side, 1e-4f);
    // Out of reach: the end lies on the first bone's line, one bone length past the middle.
    PoseThree(arena, {5, 0, 0}, 0, palette);
    EXPECT_NEAR(palette[1].m[12], 1.0f, 1e-5f);
    EXPECT_NEAR(palette[2].m[12], 2.0f, 1e-5f);
    EXPECT_NEAR(palette[2].m[13], 0.0f, 1e-5f);
}

TEST(XwPoseObject, AimVariantSolvesFromTheHandle) {
    ArenaBuffer arena;
    XwNode handle = Node(XW_NODE_VARIANT_HANDLE | XW_NODE_VARIANT_AIM, 0, -1, 1, -1, {0, 0, 5});
    XwNode joint = Node(XW_NODE_AIM_ROOT, 1, 0, 2, 3);
    joint.m_CullHalfExtents[0] = 2.0f;
    NodeObject obj(
        arena, {handle, joint, Node(0, 3, 1, -1, -1, {1, 0, 0}),
                Node(XW_NODE_BASE_TRANSLATION, 2, 0, -1, 4, {0, 3, 5}), Node(0, 4, 0, -1, -1, {7, 0, 0})});
    NodeMotion m(arena, kRepeat, 0.0f, 10.0f);
    Stack s;
    XwMatrix palette[5];
    xwPoseObjectMotion(palette, nullptr, obj.object(), m.motion(), 1.0f, nullptr, &s.stack, 0);
    EXPECT_NEAR(palette[0].m[14], 5.0f, 1e-5f);
    // The joint at the handle aims up at the effector's target (0, 3, 5).
    EXPECT_NEAR(palette[1].m[1], 1.0f, 1e-5f);
    EXPECT_NEAR(palette[2].m[13], 2.0f, 1e-5f);
    EXPECT_NEAR(palette[2].m[14], 5.0f, 1e-5f);
    // The effector keeps the handle's orientation.
    EXPECT_NEAR(palette[2].m[0], 1.0f, 1e-5f);
    // The joint's child follows the joint; the node after the effector follows the joint too.
    EXPECT_NEAR(palette[3].m[13], 1.0f, 1e-5f);
    EXPECT_NEAR(palette[4].m[13], 7.0f, 1e-5f);
}

TEST(XwPoseObject, MalformedChainsArePosedAsPlainNodes) {
    ArenaBuffer arena;
    NodeObject obj(arena, {Node(0, 0, -1, 1, -1), Node(XW_NODE_THREE_ROOT, 1, 0, 2, -1, {1, 0, 0}),
                           Node(XW_NODE_CHAIN_MIDDLE, 2, 1, -1, -1, {2, 0, 0}),
                           Node(XW_NODE_VARIANT_HANDLE | XW_NODE_VARIANT_AIM, 3, 0, -1, -1)});
    obj.nodes()[1].m_Sibling = 3;
    NodeMotion m(arena, kRepeat, 0.0f, 10.0f);
    Stack s;
    XwMatrix palette[4];
    xwPoseObjectMotion(palette, nullptr, obj.object(), m.motion(), 1.0f, nullptr, &s.stack, 0);
    EXPECT_FLOAT_EQ(palette[2].m[12], 3.0f);
    EXPECT_FLOAT_EQ(palette[3].m[12], 0.0f);
}

}  // namespace
