#include "xw/cull/xw_cull_node.h"

#include <gtest/gtest.h>

#include "../motion/node_fixture.h"
#include "xw/cull/xw_cull.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_screen.h"
#include "xw/motion/xw_node_flags.h"
#include "xw/motion/xw_pose_object.h"

namespace {

using namespace xwtest;

class XwCullNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        xwInitScreen(640, 480);
        XwMatrix p;
        xwMatrixPerspectiveFov(&p, 16384, 640.0f / 480.0f, 1.0f, 100.0f);
        xwSetProjection(&p, 0);
        xwSetCullRange(1.0f, 100.0f);
    }
};

// Root 0 with children 1 (whose child is 2) and 3; every node at the root's place.
std::vector<XwNode> Tree(uint32_t flags1 = 0) {
    return {Node(0, 0, -1, 1, -1), Node(flags1, 1, 0, 2, 3), Node(0, -1, 1, -1, -1), Node(0, 2, 0, -1, -1)};
}

TEST_F(XwCullNodeTest, HideAndCullFlagModes) {
    ArenaBuffer arena;
    XwMatrix far = Identity(), near = Identity();
    far.m[14] = -500.0f;  // beyond the far distance
    near.m[14] = -10.0f;
    const struct {
        uint32_t flags1;
        int32_t mode;
        const XwMatrix* at;
        uint32_t expected[4];
    } cases[] = {
        // A hidden subtree hides its descendants even without frustum tests.
        {XW_NODE_HIDE_SUBTREE, 0, &near, {0, 1, 1, 0}},
        {XW_NODE_ALWAYS_HIDDEN, 0, &near, {0, 1, 0, 0}},
        {0, 1, &near, {2, 2, 0, 2}},
        {0, 1, &far, {0x11, 0x11, 0, 0x11}},
        // 0x2 marks culled nodes apart from hidden ones.
        {0, 0x2, &far, {0x410, 0x410, 0, 0x410}},
        // 0x8 tests nodes without a palette entry and hands an outside result to the subtree.
        {0, 0x8, &far, {0x11, 0x11, 0x11, 0x11}},
    };
    for (const auto& c : cases) {
        NodeObject obj(arena, Tree(c.flags1));
        Stack s;
        XwMatrix palette[3];
        uint32_t flags[4] = {};
        xwPoseObject(palette, flags, obj.object(), c.at, &s.stack, c.mode);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(flags[i], c.expected[i]) << "mode " << c.mode << " node " << i;
    }
}

TEST_F(XwCullNodeTest, RadiusScaleBoxAndZeroRadius) {
    ArenaBuffer arena;
    std::vector<XwNode> nodes = {Node(0, 0, -1, -1, -1)};
    const XwNode* n = nodes.data();
    XwMatrix m = Identity();
    m.m[14] = -0.5f;
    // A zero radius never reaches a plane.
    nodes[0].m_CullRadius = 0.0f;
    uint32_t w = 0;
    xwCullNode(&w, n, 0, &m, 1.0f, 1);
    EXPECT_EQ(w, 0u);
    // Radius 1 half a unit in front of the eye crosses the near plane.
    nodes[0].m_CullRadius = 1.0f;
    w = 0;
    xwCullNode(&w, n, 0, &m, 1.0f, 1);
    EXPECT_EQ(w, uint32_t(XW_CULL_NEAR));
    // The box replaces the sphere (whose radius reaches the eye) unless 0x400000 or mode 0x20 say otherwise.
    nodes[0].m_Flags = XW_NODE_CULL_BOX;
    nodes[0].m_CullHalfExtents[0] = nodes[0].m_CullHalfExtents[1] = nodes[0].m_CullHalfExtents[2] = 0.1f;
    m.m[14] = -5.0f;
    nodes[0].m_CullRadius = 10.0f;
    const struct {
        uint32_t flags;
        int32_t mode;
        uint32_t expected;
    } cases[] = {{XW_NODE_CULL_BOX, 1, 2},
                 {XW_NODE_CULL_BOX | XW_NODE_CULL_SPHERE, 1, XW_CULL_NEAR},
                 {XW_NODE_CULL_BOX, 1 | XW_CULLMODE_SPHERE_ONLY, XW_CULL_NEAR}};
    for (const auto& c : cases) {
        nodes[0].m_Flags = c.flags;
        w = 0;
        xwCullNode(&w, n, 0, &m, 1.0f, c.mode);
        EXPECT_EQ(w, c.expected) << std::hex << c.flags << " " << c.mode;
    }
    // Mode 0x10 scales by the node's own matrix; otherwise the scale argument counts.
    nodes[0].m_Flags = 0;
    nodes[0].m_CullRadius = 1.0f;
    XwMatrix big = m;
    xwMatrixScale(&big, &big, 10.0f, 10.0f, 10.0f);
    uint32_t own = 0, given = 0;
    xwCullNode(&own, n, 0, &big, 1.0f, 1 | XW_CULLMODE_OWN_SCALE);
    xwCullNode(&given, n, 0, &big, 1.0f, 1);
    EXPECT_EQ(own, uint32_t(XW_CULL_NEAR));
    EXPECT_EQ(given, 2u);
}

// A model may hold no nodes (the object check allows it): its sphere alone decides, with or
// without a node motion.
TEST_F(XwCullNodeTest, ObjectsWithoutNodesAreCulledByTheirSphere) {
    ArenaBuffer arena;
    NodeObject obj(arena, {});
    obj.object()->m_NodeCount = 0;
    obj.object()->m_Nodes.offset = 0;
    obj.object()->m_Radius = 2.0f;
    XwMatrix m = Identity();
    const XwMotion node{XW_MOTION_NODE, 0, 10, 0, {}};
    const struct {
        float z;
        int32_t expected;
    } cases[] = {{-10.0f, 2}, {-500.0f, 1}};
    for (const auto& c : cases) {
        m.m[14] = c.z;
        EXPECT_EQ(xwCullObject(obj.object(), &m), c.expected) << c.z;
        EXPECT_EQ(xwCullObjectMotion(obj.object(), &node, 5.0f, &m), c.expected) << c.z;
    }
}

TEST_F(XwCullNodeTest, ObjectsInBindPoseAndByTheirSphere) {
    ArenaBuffer arena;
    NodeObject obj(arena, Tree());
    obj.object()->m_Radius = 2.0f;
    XwMatrix m = Identity();
    const struct {
        float z;
        int32_t expected;
    } cases[] = {{-10.0f, 2}, {-500.0f, 1}, {-99.0f, 0}};
    for (const auto& c : cases) {
        m.m[14] = c.z;
        EXPECT_EQ(xwCullObject(obj.object(), &m), c.expected) << c.z;
        EXPECT_EQ(xwCullObjectMotion(obj.object(), nullptr, 0.0f, &m), c.expected) << c.z;
    }
    XwMotion camera{XW_MOTION_CAMERA, 0, 10, 0, {}};
    EXPECT_EQ(xwCullObjectMotion(obj.object(), &camera, 0.0f, &m), -1);
    // Bind pose: a node whose inverse bind moves it 1000 back is outside; the others inside.
    obj.nodes()[3].m_InverseBind[14] = 1000.0f;
    obj.nodes()[3].m_Flags = XW_NODE_BIND_TRANSLATION;
    m.m[14] = -10.0f;
    uint32_t flags[4] = {};
    xwCullObjectBindPose(flags, obj.object(), &m, 1);
    EXPECT_EQ(flags[0], 2u);
    EXPECT_EQ(flags[3], 0x11u);
    obj.nodes()[3].m_Flags = XW_NODE_BIND_RIGID;
    uint32_t rigid[4] = {};
    xwCullObjectBindPose(rigid, obj.object(), &m, 1);
    EXPECT_EQ(rigid[3], 0x11u);
}

}  // namespace
