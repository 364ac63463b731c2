// The 2D primitive node: corners per shape mode, pivots, rotation about the pivot, the
// texture-coordinate modes, the unmoved quad that writes nothing, screen area, culling and the
// sort distance.
#include <cmath>

#include "effect_node_fixture.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/qmx_env.h"
#include "effect/scene/qdt_2d_primitive.h"

namespace {

// In modes 0 and 2, w and h are a size. In the free modes 1 and 3 the same two fields are the
// coordinates of point 1. Fields not set here stay zero, including the pivot bits, rotation and
// texture mode.
_qdt2DPrimitiveInfo QuadInfo(int32_t mode, int32_t x, int32_t y, int32_t w, int32_t h) {
    _qdt2DPrimitiveInfo i{};
    i.shapeMode = mode;
    i.x = x, i.y = y, i.width = w, i.height = h;
    i.z = 0.25f;
    i.ul = 0.0f, i.vt = 0.0f, i.ur = 1.0f, i.vb = 1.0f;
    return i;
}

class TwoDPrimitiveTest : public nodetest::EffectNodeTest {
protected:
    void SetUp() override {
        // The base set-up runs first because it provides the environment used next. The fixed 640
        // x 480 size is what the screen-mapped coordinates and the culling limits below are worked
        // out from.
        EffectNodeTest::SetUp();
        g_QmxEnv->SetScreenSize(640, 480);
    }
    Qdt2DPrimitive* MakeQuad(const _qdt2DPrimitiveInfo& info, const nodetest::NodeOptions& o = {}) {
        return Make<Qdt2DPrimitive>(NodeRecord(QMX_NODE_TYPE_2D_PRIMITIVE, info, o));
    }
    // Holds the node's world matrix at m through the next updates.
    static void Place(Qdt2DPrimitive* node, const QmxMatrix& m) {
        node->SetWorldMatrix(&m);
        node->FreezeMatrix();
    }
    static QmxMatrix Moved(float tx, float ty, float tz = 0.0f) {
        QmxMatrix m = nodetest::Identity();
        m.m[3][0] = tx, m.m[3][1] = ty, m.m[3][2] = tz;
        return m;
    }
    // Points into the node's live batch, so tests can also write through it to detect a rewrite.
    // Words 0 to 2 are the position, 3 the packed colour, 4 and 5 the texture coordinates.
    static float* Vertex(Qdt2DPrimitive* node, uint32_t i) {
        const QmxVertexBatch& b = node->GetQuad()->GetPrimitive()->GetBatch();
        return static_cast<float*>(b.data) + size_t(i) * b.wordsPerVertex;
    }
    static EscTexture* Texture(Qdt2DPrimitive* node) {
        return static_cast<EscTexture*>(node->FindEssence(QMX_ESSENCE_TEXTURE, 0));
    }
};

TEST_F(TwoDPrimitiveTest, CornersFollowTheShapeModeWithIntegerHalving) {
    struct Case {
        const char* what;
        _qdt2DPrimitiveInfo info;
        float corners[4][2];
    };
    _qdt2DPrimitiveInfo free = QuadInfo(1, 1, 2, 3, 4);
    free.point2x = 5, free.point2y = 6, free.point3x = 7, free.point3y = 8;
    _qdt2DPrimitiveInfo centredFree = free;
    centredFree.shapeMode = 3;
    centredFree.width = -5;  // point 1 x: -5 / 2 truncates to -2
    // The centred rectangle takes (x + width) / 2 off x, in integers: for x = 3, width = 4 that is
    // 7 / 2 = 3, giving 0 and 4. For -3 and -4 it is -3, giving 0 and -4. The centred free quad
    // takes off half of point 1, here -2 and 2, from all four points.
    const Case cases[] = {
        {"rectangle", QuadInfo(0, 10, 20, 30, 40), {{10, 20}, {10, 60}, {40, 20}, {40, 60}}},
        {"free quad", free, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
        {"centred rectangle", QuadInfo(2, 3, 5, 4, 2), {{0, 2}, {0, 4}, {4, 2}, {4, 4}}},
        {"centred rectangle, negative sum", QuadInfo(2, -3, 0, -4, 0), {{0, 0}, {0, 0}, {-4, 0}, {-4, 0}}},
        {"centred free quad", centredFree, {{3, 0}, {-3, 2}, {7, 4}, {9, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qdt2DPrimitive* node = MakeQuad(c.info);
        ASSERT_FALSE(node->IsFailed());
        for (int n = 0; n < 4; ++n) {
            // The corners are read without an Update, so construction alone must have set them.
            EXPECT_EQ(node->GetRawCornerX(n), c.corners[n][0]) << n;
            EXPECT_EQ(node->GetRawCornerY(n), c.corners[n][1]) << n;
            EXPECT_EQ(node->GetPlacedCorner(n).z, 0.25f);
        }
    }
}

// In mode 0 the pivot is stored and the corners stay put. In mode 2 it is subtracted from the
// corners and then reported as zero, so the quad is already laid out around it.
TEST_F(TwoDPrimitiveTest, PivotBitsWithTheLaterTestWinningAndSubtractedInCentredModes) {
    struct Case {
        int32_t mode;
        uint32_t bits;
        float pivot[2];
        float corner0x, corner2x;
    };
    // No bits means the point (0, 0), not a corner of the quad. 0x001 is the top left, 0x010 the
    // centre and 0x100 the bottom right; with all three set the bottom right wins. 0x024 ends at
    // the middle of the right edge and 0x0C0 at the middle of the bottom edge.
    const Case cases[] = {
        {0, 0x000, {0, 0}, 10, 40},   {0, 0x001, {10, 20}, 10, 40}, {0, 0x010, {25, 40}, 10, 40},
        {0, 0x111, {40, 60}, 10, 40}, {0, 0x100, {40, 60}, 10, 40}, {0, 0x024, {40, 40}, 10, 40},
        {0, 0x0C0, {25, 60}, 10, 40},
        // x = 3, w = 4: corners at 0 and 4; the centre pivot (2) is then taken off.
        {2, 0x010, {0, 0}, -2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " bits " << c.bits);
        _qdt2DPrimitiveInfo info = c.mode == 2 ? QuadInfo(2, 3, 0, 4, 0) : QuadInfo(0, 10, 20, 30, 40);
        info.pivotBits = c.bits;
        Qdt2DPrimitive* node = MakeQuad(info);
        EXPECT_EQ(node->GetPivotX(), c.pivot[0]);
        EXPECT_EQ(node->GetPivotY(), c.pivot[1]);
        EXPECT_EQ(node->GetRawCornerX(0), c.corner0x);
        EXPECT_EQ(node->GetRawCornerX(2), c.corner2x);
    }
}

TEST_F(TwoDPrimitiveTest, RotationTurnsTheCornersAboutThePivotByTheWorldTwoByTwo) {
    _qdt2DPrimitiveInfo info = QuadInfo(0, 10, 20, 30, 40);
    info.pivotBits = 0x010;  // centre (25, 40)
    QmxMatrix turn = Moved(100.0f, 50.0f);
    // As a row-vector matrix this sends (x, y) to (-y, x).
    turn.m[0][0] = 0.0f, turn.m[0][1] = 1.0f, turn.m[1][0] = -1.0f, turn.m[1][1] = 0.0f;
    // Without the rotate flag the turn in the matrix is ignored and just its translation counts:
    // vertex 0 is at (110, 70). With the flag it is at (145, 75).
    for (int32_t rotate : {0, 1}) {
        SCOPED_TRACE(rotate);
        info.rotate = rotate;
        Qdt2DPrimitive* node = MakeQuad(info);
        Place(node, turn);
        node->Update(nullptr);
        // Corner 0 (10, 20) about (25, 40): (-15, -20) turns to (20, -15).
        const float x0 = rotate != 0 ? 45.0f : 10.0f, y0 = rotate != 0 ? 25.0f : 20.0f;
        EXPECT_FLOAT_EQ(node->GetPlacedCorner(0).x, x0);
        EXPECT_FLOAT_EQ(node->GetPlacedCorner(0).y, y0);
        // Vertex 0 is corner 0 moved by the world translation; vertex 5 is corner 3.
        EXPECT_FLOAT_EQ(Vertex(node, 0)[0], x0 + 100.0f);
        EXPECT_FLOAT_EQ(Vertex(node, 0)[1], y0 + 50.0f);
        EXPECT_FLOAT_EQ(Vertex(node, 0)[2], 0.25f);
        EXPECT_FLOAT_EQ(Vertex(node, 5)[0], node->GetPlacedCorner(3).x + 100.0f);
    }
}

TEST_F(TwoDPrimitiveTest, TextureCoordinateModes) {
    // Mode 0: the record's rectangle reaches the essence and the vertices, flag cleared.
    _qdt2DPrimitiveInfo info = QuadInfo(0, 64, 48, 64, 48);
    info.ul = 0.1f, info.vt = 0.2f, info.ur = 0.3f, info.vb = 0.4f;
    Qdt2DPrimitive* rect = MakeQuad(info);
    EXPECT_FLOAT_EQ(Texture(rect)->m_Values[2], 0.3f);
    // Building the node marks the texture changed; the first Update copies the rectangle to the
    // vertices and takes the mark away.
    EXPECT_NE(Texture(rect)->IsChanged(), 0);
    rect->Update(nullptr);
    EXPECT_EQ(Texture(rect)->IsChanged(), 0);
    // The vertices use corners 0, 1, 2, then 2, 1, 3, an order that differs from the particle
    // quads.
    const float corners[6][2] = {{0.1f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.2f}, {0.3f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.4f}};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(Vertex(rect, i)[4], corners[i][0]) << i;
        EXPECT_FLOAT_EQ(Vertex(rect, i)[5], corners[i][1]) << i;
    }
    // Screen-mapped modes: (64, 48) on 640 x 480 is (0.1, 0.1); mode 1 flips v. Moved by
    // (64, 48), modes 1 and 2 follow while mode 3 keeps its first coordinates.
    struct Case {
        int32_t mode;
        float v0, vMoved;
        float u0Moved;
    };
    // After the move the corner is at (128, 96), which maps to (0.2, 0.2); mode 1 turns v into 1 -
    // 0.2 = 0.8.
    const Case cases[] = {{1, 0.9f, 0.8f, 0.2f}, {2, 0.1f, 0.2f, 0.2f}, {3, 0.1f, 0.1f, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        info.uvMode = c.mode;
        Qdt2DPrimitive* node = MakeQuad(info);
        // This update must come before the move, because it gives mode 3 the first coordinates it
        // then keeps.
        node->Update(nullptr);
        EXPECT_FLOAT_EQ(Vertex(node, 0)[4], 0.1f);
        EXPECT_FLOAT_EQ(Vertex(node, 0)[5], c.v0);
        Place(node, Moved(64.0f, 48.0f));
        node->Update(nullptr);
        EXPECT_FLOAT_EQ(Vertex(node, 0)[0], 128.0f);
        EXPECT_FLOAT_EQ(Vertex(node, 0)[4], c.u0Moved);
        EXPECT_FLOAT_EQ(Vertex(node, 0)[5], c.vMoved);
    }
}

TEST_F(TwoDPrimitiveTest, AnUnmovedQuadWritesNoVertices) {
    Qdt2DPrimitive* node = MakeQuad(QuadInfo(0, 10, 20, 30, 40));
    node->Update(nullptr);
    // A value no update would produce: if it survives the next Update, the vertices were not
    // written.
    Vertex(node, 0)[0] = -999.0f;
    node->Update(nullptr);
    EXPECT_EQ(Vertex(node, 0)[0], -999.0f);
    // A texture change rewrites them, and so does a move.
    Texture(node)->MarkChanged();
    node->Update(nullptr);
    EXPECT_EQ(Vertex(node, 0)[0], 10.0f);
    Vertex(node, 0)[0] = -999.0f;
    Place(node, Moved(1.0f, 0.0f));
    node->Update(nullptr);
    EXPECT_EQ(Vertex(node, 0)[0], 11.0f);
}

TEST_F(TwoDPrimitiveTest, MaterialColourReachesAllSixVertices) {
    Qdt2DPrimitive* node = MakeQuad(QuadInfo(0, 10, 20, 30, 40));
    auto* material = static_cast<EscMaterial*>(node->FindEssence(EscMaterial::kTypeId, 0));
    material->SetColor(0x8011AA33u);
    node->Update(nullptr);
    for (uint32_t i = 0; i < 6; ++i) {
        uint32_t colour;
        // The colour is stored as raw bits in a float slot, so the bytes are copied; a numeric
        // conversion would change them.
        std::memcpy(&colour, &Vertex(node, i)[3], 4);
        EXPECT_EQ(colour, 0x8011AA33u);
    }
    EXPECT_EQ(material->IsColorDirty(), 0);
}

TEST_F(TwoDPrimitiveTest, ScreenAreaCullingAndSortDistance) {
    Qdt2DPrimitive* node = MakeQuad(QuadInfo(0, 10, 20, 30, 40));
    node->Update(nullptr);
    // |corner 0 - corner 3| = 50, |corner 0 - corner 1| = 40.
    EXPECT_EQ(node->GetScreenArea(), 2000);
    struct Case {
        float tx, ty;
        int32_t culled;
    };
    // The quad spans x 10 to 40 and y 20 to 60. Touching an edge still counts as visible: moved by
    // -40 its right side is at 0 and it is kept, by -41 it is at -1 and culled. Downwards, 460
    // puts the top at 480 and is kept, 461 is not.
    const Case cases[] = {
        {0, 0, 0},       {620, 0, 0},     {631, 0, 1},  {-40, 0, 0}, {-41, 0, 1},
        {0, -60, 0},     {0, -61, 1},     {0, 460, 0},  {0, 461, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tx << "," << c.ty);
        Place(node, Moved(c.tx, c.ty, 0.0f));
        node->Update(nullptr);
        EXPECT_EQ(node->IsCulled(0.0f), c.culled);
    }
    // The record's depth of 0.25 plus 1.75 is 2, and its square is 4.
    Place(node, Moved(0.0f, 0.0f, 1.75f));
    node->Update(nullptr);
    EXPECT_FLOAT_EQ(node->GetCameraDistanceSq(nullptr), 4.0f);
    EXPECT_FLOAT_EQ(node->GetCameraDepthSq(nullptr), 4.0f);
    nodetest::NodeOptions noMaterial;
    noMaterial.withMaterial = false;
    Qdt2DPrimitive* failed = MakeQuad(QuadInfo(0, 10, 20, 30, 40), noMaterial);
    EXPECT_TRUE(failed->IsFailed());
    EXPECT_EQ(failed->GetCameraDistanceSq(nullptr), 0.0f);
    // A failed node reports distance 0 and must accept both calls without effect.
    failed->Update(nullptr);
    failed->Draw(nullptr, nullptr, 1);
}

}  // namespace
