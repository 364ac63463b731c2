// Node-bounds drawing on the GL device: a one-node object posed without motion, by a node motion
// and from poses, its volumes coloured by the culling result. The orthographic projection keeps
// x and y and maps view depth -z into 0..1; the volumes sit at view z = -0.5.
#include "xw/debug/xw_debug_bounds.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../motion/node_fixture.h"
#include "../shader/xw_shaded_gl_fixture.h"
#include "xw/cull/xw_cull.h"
#include "xw/device/xw_projection.h"
#include "xw/instance/xw_node_pose.h"
#include "xw/motion/xw_node_flags.h"

namespace {

using namespace xwtest;

constexpr D3DCOLOR kBoundsTestBlack = 0xFF000000;

int BoundsTestChannel(D3DCOLOR c, int shift) {
    return int((c >> shift) & 0xFF);
}

// Which of red, green, blue show in a pixel of a line drawn at alpha 0.3 over black.
int BoundsTestChannels(D3DCOLOR p) {
    return (BoundsTestChannel(p, 16) > 30 ? 4 : 0) | (BoundsTestChannel(p, 8) > 30 ? 2 : 0) |
           (BoundsTestChannel(p, 0) > 30 ? 1 : 0);
}

constexpr int kBoundsWhite = 7, kBoundsRed = 4, kBoundsYellow = 6, kBoundsNone = 0;

class DebugBoundsGlTest : public ShadedGlLibraryTest {
protected:
    void SetUp() override {
        ShadedGlLibraryTest::SetUp();
        if (!Ready()) return;
        XwMatrix p = Identity();
        p.m[10] = -1.0f;
        xwSetProjection(&p, 1);
        const float rect[4] = {0.0f, 0.0f, float(kSize), float(kSize)};
        xwSetCullRect(rect);
        xwSetCullRange(0.1f, 10.0f);
        XwNode root = Node(0, 0, -1, -1, -1, {0.25f, 0.25f, -0.5f});
        root.m_CullRadius = 0.25f;  // 8 pixels
        for (float& h : root.m_CullHalfExtents) h = 0.25f;
        m_Nodes = std::make_unique<NodeObject>(m_Arena, std::vector<XwNode>{root});
        m_Nodes->object()->m_Radius = 0.0625f;  // 2 pixels
    }
    template <class DrawFn>
    void Draw(DrawFn draw) {
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBoundsTestBlack, 1.0f, 0);
        draw();
        m_Pixels = ReadBackBuffer();
    }
    // The channels showing anywhere within one pixel of (x, y).
    int Near(int x, int y) const {
        int seen = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                seen |= BoundsTestChannels(m_Pixels[size_t(y + dy) * kSize + size_t(x + dx)]);
        return seen;
    }
    XwObject* Object() const { return m_Nodes->object(); }

    ArenaBuffer m_Arena;
    std::unique_ptr<NodeObject> m_Nodes;
    std::vector<D3DCOLOR> m_Pixels;
};

TEST_F(DebugBoundsGlTest, NodeSphereTakesTheColourOfItsCullingResult) {
    if (!Ready()) return;
    const struct {
        float zNear, zFar;
        uint32_t flags;
        int colour;
    } cases[] = {
        {0.1f, 10.0f, 0x200, kBoundsWhite},            // inside
        {0.4f, 10.0f, 0x200, kBoundsRed},              // crosses the near plane
        {0.1f, 0.2f, 0x200, kBoundsNone},              // beyond the far plane: outside, left out
        {0.1f, 0.2f, 0x200 | 0x10000, kBoundsYellow},  // unless outside volumes are asked for
        {0.1f, 10.0f, 0x100, kBoundsNone},             // only the object sphere, which is smaller
    };
    for (const auto& c : cases) {
        xwSetCullRange(c.zNear, c.zFar);
        Draw([&] { xwDebugDrawObjectBounds(Object(), nullptr, c.flags); });
        // The node at (0.25, 0.25): centre pixel (40, 24), the sphere's rim 8 pixels out.
        EXPECT_EQ(Near(48, 24), c.colour) << c.zNear << " " << c.zFar << " " << std::hex << c.flags;
        EXPECT_EQ(Near(44, 20), kBoundsNone) << "inside the rim";
        EXPECT_EQ(Near(53, 24), kBoundsNone) << "outside the rim";
    }
    // The object sphere (radius 0.0625) at the root's transform, in white.
    Draw([&] { xwDebugDrawObjectBounds(Object(), nullptr, 0x100); });
    EXPECT_EQ(Near(42, 24), kBoundsWhite);
    EXPECT_EQ(Near(40, 16), kBoundsNone) << "nothing at the node sphere's rim";
}

TEST_F(DebugBoundsGlTest, EachWalkPosesTheVolumes) {
    if (!Ready()) return;
    NodeMotion motion(m_Arena, XW_MOTION_NODE | XW_WRAP_REPEAT, 0.0f, 10.0f);
    motion.Add<XwKeyVector>(0, XW_TARGET_TRANSLATION_MASK, XW_KEY_CONSTANT | XW_WRAP_CLAMP,
                            {{0, -0.25f, 0.25f, -0.5f}});
    XwNodePose pose{};
    pose.m_Translation[0] = 0.25f, pose.m_Translation[1] = -0.25f, pose.m_Translation[2] = -0.5f;
    pose.m_Rotation = {0, 0, 0, 1};
    pose.m_Scale[0] = pose.m_Scale[1] = pose.m_Scale[2] = 1.0f;
    XwMatrix shifted;
    xwMatrixTranslation(&shifted, -0.25f, 0.0f, 0.0f);
    const struct {
        const char* walk;
        int x, y;  // the centre in pixels (y down)
        std::function<void()> draw;
    } cases[] = {
        {"plain", 40, 24, [&] { xwDebugDrawObjectBounds(Object(), nullptr, 0x200); }},
        {"plain, moved by the object matrix", 32, 24,
         [&] { xwDebugDrawObjectBounds(Object(), &shifted, 0x200); }},
        {"motion", 24, 24, [&] { xwDebugDrawMotionBounds(Object(), motion.motion(), 0.0f, nullptr, 0x200); }},
        {"poses", 40, 40, [&] { xwDebugDrawPoseBounds(Object(), &pose, nullptr, 0x200); }},
    };
    for (const auto& c : cases) {
        Draw(c.draw);
        EXPECT_EQ(Near(c.x + 8, c.y), kBoundsWhite) << c.walk << ": rim";
        EXPECT_EQ(Near(c.x - 8, c.y), kBoundsWhite) << c.walk << ": rim";
        EXPECT_EQ(Near(c.x + 4, c.y + 4), kBoundsNone) << c.walk << ": inside";
    }
}

TEST_F(DebugBoundsGlTest, BoxNodesDrawTheirEdgesUnlessSpheresAreForced) {
    if (!Ready()) return;
    m_Nodes->nodes()[0].m_Flags |= XW_NODE_CULL_BOX;
    Draw([&] { xwDebugDrawObjectBounds(Object(), nullptr, 0x200); });
    EXPECT_EQ(Near(48, 16), kBoundsWhite) << "corner";
    EXPECT_EQ(Near(48, 28), kBoundsWhite) << "right edge";
    Draw([&] { xwDebugDrawObjectBounds(Object(), nullptr, 0x200 | 0x8000); });
    EXPECT_EQ(Near(48, 16), kBoundsNone) << "no corner on the sphere";
    EXPECT_EQ(Near(48, 24), kBoundsWhite);
}

TEST_F(DebugBoundsGlTest, SubMeshSpheresFollowTheirPaletteEntry) {
    if (!Ready()) return;
    XwSubMesh* sub = m_Arena.Reserve<XwSubMesh>(1);
    *sub = XwSubMesh{{0, 0, 0, 0.375f}, 0, 0, 0, 0, 0, 0};  // 12 pixels, node 0, palette entry 0
    XwMeshGroup* group = m_Arena.Reserve<XwMeshGroup>(1);
    *group = XwMeshGroup{0x101, 1, {}, 0, {}};
    group->m_SubMeshes = sub;
    Object()->m_MeshGroupCount = 1;
    Object()->m_MeshGroups = group;
    Draw([&] { xwDebugDrawObjectBounds(Object(), nullptr, 0x400); });
    EXPECT_EQ(Near(52, 24), kBoundsWhite);
    EXPECT_EQ(Near(46, 18), kBoundsNone) << "the node's own sphere (its rim passes here) is not drawn";
}

TEST(XwDebugBounds, ResultsMapToColourIndices) {
    const struct {
        uint32_t result;
        int32_t index;
    } cases[] = {{0, 0}, {1, 1}, {17, 2}, {2, 3},  {34, 3},   {32, 4},
                 {4, 5}, {8, 6}, {12, 6}, {16, 6}, {0x401, 6}};
    for (const auto& c : cases) EXPECT_EQ(xwDebugBoundsColourIndex(c.result), c.index) << c.result;
    const float* yellow = xwDebugBoundsColour(2);
    EXPECT_EQ(yellow[0], 1.0f);
    EXPECT_EQ(yellow[1], 1.0f);
    EXPECT_EQ(yellow[2], 0.0f);
    EXPECT_FLOAT_EQ(yellow[3], 0.3f);
    EXPECT_EQ(xwDebugBoundsColour(99), xwDebugBoundsColour(6));
    EXPECT_EQ(xwDebugSubMeshBoundsColour(-1)[0], 0.0f);
}

}  // namespace
