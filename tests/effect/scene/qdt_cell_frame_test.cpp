// The cell frame node: cell placement through parents, inactive subtrees, depth-first matrix
// indices, coordinate systems, element colours, z, flips and textures, crop animations and their
// states, hit testing with the pointer, part world matrices, and damaged cell data.
#include <cmath>
#include <cstring>
#include <vector>

#include "cell_frame_fixture.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_qdt_layout.h"
#include "effect/scene/qdt_root.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/window_metrics.h"

namespace {

using namespace celltest;

class CellFrameTest : public nodetest::EffectNodeTest {
protected:
    // Frames read the cell data inside their scenes, so they are destroyed first, and both go
    // before the base fixture is taken down.
    void TearDown() override {
        m_Frames.clear();
        m_FrameScenes.clear();
        EffectNodeTest::TearDown();
    }
    // Builds a scene from d and a frame on its node 0. The fixture owns the frame when parent is
    // null; a frame made with a parent must be deleted by the test, while its scene stays until
    // TearDown in either case.
    QdtCellFrame* MakeFrame(const FrameData& d, QmxQuimbel* parent = nullptr) {
        auto scene = std::make_unique<testsupport::EssenceScene>(FrameNode(d), [&d](ChunkBody& b) { FrameBlocks(b, d); });
        EXPECT_FALSE(scene->Control()->IsFailed());
        auto* frame = new QdtCellFrame(parent, scene->Control(), scene->Control()->GetNode(0), nullptr);
        // A failed frame may lack the essences that are touched here. It is still returned, so
        // that tests can check the failure.
        if (!frame->IsFailed()) {
            TextureOf(frame)->AddFlags(QMX_FLAG_READY);
            static_cast<EscMaterial*>(frame->FindEssence(EscMaterial::kTypeId, 0))->SetColor(0xFF808080u);
        }
        // CellAt and the lookups by block name read this scene, so they refer to the latest frame
        // made, not to earlier ones.
        m_Last = scene.get();
        m_FrameScenes.push_back(std::move(scene));
        if (parent == nullptr) m_Frames.emplace_back(frame);
        return frame;
    }
    static EscTexture* TextureOf(QmxQuimbel* n) { return static_cast<EscTexture*>(n->FindEssence(QMX_ESSENCE_TEXTURE, 0)); }
    const _qdtCellRecord* CellAt(int n) const { return m_Last->At<_qdtCellRecord>("cell" + std::to_string(n)); }
    // Collects the vertices of a single Draw in drawing order. A quad gives four, so the size
    // divided by four is the number of elements drawn.
    std::vector<drawtest::CapturedVertex> Drawn(QdtCellFrame* f) {
        m_Draws.clear();
        f->Draw(nullptr, nullptr, 0);
        std::vector<drawtest::CapturedVertex> all;
        for (const auto& d : m_Draws)
            for (const auto& v : drawtest::VerticesOf(d)) all.push_back(v);
        return all;
    }
    // One cell that uses unit 0 of the flat list, with e as its single element. The default z of
    // -2 lies beyond the cap at -1 and is therefore drawn unchanged.
    static FrameData OneQuad(const ElementDef& e, float cellZ = -2.0f) {
        FrameData d;
        CellDef c;
        c.z = cellZ;
        d.cells = {c};
        d.flat = {{e}};
        return d;
    }
    // Declared before m_Frames: members are destroyed in reverse order, so the frames would go
    // before their scenes even without TearDown.
    std::vector<std::unique_ptr<testsupport::EssenceScene>> m_FrameScenes;
    std::vector<std::unique_ptr<QmxQuimbel>> m_Frames;
    testsupport::EssenceScene* m_Last = nullptr;
};

TEST_F(CellFrameTest, CellsArePlacedThroughScaleRotationTranslationAndTheirParents) {
    FrameData d;
    CellDef parent;
    // The rotation is above one turn on purpose and has to act like 90 degrees. The scale of 2 is
    // inherited by the child, as its m[0][1] of 2 shows.
    parent.x = 100, parent.y = 50, parent.z = 7, parent.rotation = 450.0f, parent.scaleX = parent.scaleY = 2.0f;
    CellDef child;
    child.x = 10;
    parent.children = {child};
    d.cells = {parent};
    QdtCellFrame* f = MakeFrame(d);
    ASSERT_FALSE(f->IsFailed());
    QmxMatrix unplaced = nodetest::Identity();
    EXPECT_EQ(f->GetPartWorldMatrix(&unplaced, nullptr, 0), 0) << "not before the first placement";
    QmxMatrix world = nodetest::Identity();
    // The child ends at x 100 + 5 and y 50 + 20. Its z is the parent cell's 7; if the node's 30
    // were kept, it would be 37.
    world.m[3][0] = 5.0f, world.m[3][2] = 30.0f;
    f->SetWorldMatrix(&world);
    f->FreezeMatrix();
    f->Update(nullptr);
    EXPECT_EQ(f->GetPlacement(), 1);
    // 450 degrees is a quarter turn: (10, 0) x 2 turns to (0, 20); the node's z is dropped.
    const QmxMatrix* c = f->GetCellWorld(1);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->m[3][0], 105.0f, 1e-3f);
    EXPECT_NEAR(c->m[3][1], 70.0f, 1e-3f);
    EXPECT_NEAR(c->m[3][2], 7.0f, 1e-3f);
    EXPECT_NEAR(c->m[0][1], 2.0f, 1e-3f) << "x turns to y";
    // Part world matrices: pre-multiplied into dst, or src applied before the cell's.
    QmxMatrix dst = nodetest::Identity();
    // dst starts as the identity, so the result is the child's own world matrix.
    ASSERT_EQ(f->GetPartWorldMatrix(&dst, nullptr, 1), 1);
    EXPECT_NEAR(dst.m[3][1], 70.0f, 1e-3f);
    QmxMatrix src = nodetest::Identity();
    src.m[3][0] = 1.0f;
    // The source point (1, 0) is doubled and turned to (0, 2) and then moved by the parent cell's
    // y of 50, giving 52. In the opposite order the 1 would simply be added to x.
    ASSERT_EQ(f->GetPartWorldMatrix(&dst, &src, 0), 1);
    EXPECT_NEAR(dst.m[3][1], 50.0f + 2.0f, 1e-3f) << "(1, 0) turned and doubled";
    // The frame has two cells, so index 2 is one past the end and is refused with 0.
    EXPECT_EQ(f->GetPartWorldMatrix(&dst, nullptr, 2), 0);
    EXPECT_EQ(f->GetPartCount(), 2);
}

TEST_F(CellFrameTest, MatrixIndicesAreDepthFirstAndInactiveCellsHideTheirSubtree) {
    FrameData d;
    CellDef a, b, c, hidden, under;
    // Kind 15 makes the cell inactive. It still takes a matrix index, and so does its child, so
    // the numbering does not depend on which cells are shown.
    hidden.kind = 15;
    under.x = 5;
    hidden.children = {under};
    a.children = {b, c};
    d.cells = {a, hidden};
    // The cells share this unit through their default index 0, so the three visible ones draw 3 *
    // 4 = 12 vertices. The hidden child would add four more.
    d.flat = {{ElementDef{}}};
    QdtCellFrame* f = MakeFrame(d);
    ASSERT_FALSE(f->IsFailed());
    // Written order is a, b, c, hidden, under.
    for (int n = 0; n < 5; ++n) EXPECT_EQ(f->MatrixIndexOf(CellAt(n)), n);
    f->Update(nullptr);
    // Cells a, b, c draw their unit 0; the one under the inactive cell does not.
    EXPECT_EQ(Drawn(f).size(), 12u);
    // The hidden subtree keeps its unplaced matrix.
    EXPECT_FLOAT_EQ(f->GetCellWorld(4)->m[3][0], 0.0f);
}

TEST_F(CellFrameTest, CoordinateSystemsAnchorCellsToTheCameraOrANode) {
    QmxCameraRecord* camera = g_QmxEnv->GetCamera();
    // Position and target differ in each component, so the expected values tell which of the two a
    // cell was anchored to.
    camera->SetPosition(1.0f, 2.0f, 3.0f);
    camera->SetTarget(4.0f, 5.0f, 6.0f);
    QdtRoot top;
    // A node with data id 42 whose world matrix is turned and moved.
    QmxNodeRecord* marker = NodeRecord(QMX_NODE_TYPE_ROOT, int32_t{0});
    marker->dataId = 42;
    auto* anchor = new QdtRoot(&top, m_Control, marker, nullptr);
    QmxMatrix turned = nodetest::Identity();
    // A quarter turn: the cell's offset (10, 0) becomes (0, 10) and lands at (30, 50). With
    // translation only it stays (10, 0) and lands at (40, 40).
    turned.m[0][0] = 0, turned.m[0][1] = 1, turned.m[1][0] = -1, turned.m[1][1] = 0;
    turned.m[3][0] = 30, turned.m[3][1] = 40;
    anchor->SetWorldMatrix(&turned);
    struct Case {
        _qdtCellCoordinates cs;
        float x, y, z;
        float xx;  // m[0][0] of the cell's world
    };
    // In the records the first value is the type: -1 the node, -2 the camera's target, -3 its
    // position, -4 another node. For -4 the third value is the data id, the fourth keeps the
    // translation only, the fifth and sixth choose a part, and the last selects a screen
    // conversion.
    const Case cases[] = {
        {{-1, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 1},
        {{-3, 0, 0, 0, 0, 0, 0}, 11, 2, 3, 1},
        {{-2, 0, 0, 0, 0, 0, 0}, 14, 5, 6, 1},
        {{-4, 0, 42, 0, -1, 0, 0}, 30, 50, 0, 0},
        {{-4, 0, 42, 1, -1, 0, 0}, 40, 40, 0, 1},
        // No node of that id: the parent's (the node's) matrix.
        {{-4, 0, 77, 0, -1, 0, 0}, 10, 0, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.cs.type << " only " << k.cs.translationOnly);
        FrameData d;
        CellDef c;
        // Kind 16 takes its parent matrix from a coordinate system, here entry 0 of d.coordinates,
        // and then applies the cell's own x of 10.
        c.kind = 16;
        c.x = 10;
        d.cells = {c};
        d.coordinates = {k.cs};
        // The frame hangs under the same root as the anchor, which lets it find the node with data
        // id 42.
        QdtCellFrame* f = MakeFrame(d, &top);
        f->Update(nullptr);
        const QmxMatrix* w = f->GetCellWorld(0);
        EXPECT_NEAR(w->m[3][0], k.x, 1e-4f);
        EXPECT_NEAR(w->m[3][1], k.y, 1e-4f);
        EXPECT_NEAR(w->m[3][2], k.z, 1e-4f);
        EXPECT_NEAR(w->m[0][0], k.xx, 1e-4f);
        // MakeFrame keeps no hold on a frame that has a parent, so it is deleted here, before the
        // next case and before top goes out of scope.
        delete f;
    }
    delete anchor;
}

TEST_F(CellFrameTest, ANodeAnchorCanBeProjectedToTheScreen) {
    // The camera at z = 100 looking down -z: a point right of and above the centre shows right of
    // and above the screen centre.
    g_QmxEnv->SetScreenSize(640, 480);
    // 16384 of the 65536 units in a turn, a field of view of 90 degrees.
    g_QmxEnv->GetCamera()->m_FieldOfView = 16384;
    QmxMatrix* view = g_QmxEnv->GetViewMatrix();
    *view = nodetest::Identity();
    view->m[3][2] = -100.0f;
    QdtRoot top;
    QmxNodeRecord* marker = NodeRecord(QMX_NODE_TYPE_ROOT, int32_t{0});
    marker->dataId = 42;
    auto* anchor = new QdtRoot(&top, m_Control, marker, nullptr);
    QmxMatrix moved = nodetest::Identity();
    moved.m[3][0] = 50, moved.m[3][1] = 25;
    anchor->SetWorldMatrix(&moved);
    FrameData d;
    CellDef c;
    c.kind = 16;
    c.x = 10;
    d.cells = {c};
    // The last value, 1, asks for the anchor's position to be projected to screen coordinates.
    d.coordinates = {{-4, 0, 42, 0, -1, 0, 1}};
    QdtCellFrame* f = MakeFrame(d, &top);
    f->Update(nullptr);
    const QmxMatrix* w = f->GetCellWorld(0);
    const QmxVector at{50, 25, 0, 1};
    float sx = 0, sy = 0;
    g_QmxEnv->WorldToScreen(&at, 0.0f, &sx, &sy);
    // The expected position comes from WorldToScreen itself, so these two checks pin down the
    // direction independently. Screen y grows downwards, so a point above the centre has y below
    // 240.
    ASSERT_GT(sx, 320.0f);
    ASSERT_LT(sy, 240.0f);
    // The cell's offset is added after the projection, as 10 screen units. Added before it, the 10
    // would be scaled by the perspective.
    EXPECT_NEAR(w->m[3][0], sx + 10.0f, 1e-2f);
    EXPECT_NEAR(w->m[3][1], sy, 1e-2f);
    EXPECT_NEAR(w->m[3][2], -1.0f, 1e-4f);
    delete f;
    delete anchor;
}

// An anchor node with parts: part k's own matrix moves to (1000 + k, 0, 0), its world matrix to
// (2000 + k, 7, 0).
class PartedAnchor : public QdtRoot {
public:
    using QdtRoot::QdtRoot;
    // The thousands in x show which of the two methods was asked and the units show the part
    // number. The source matrix is ignored.
    int32_t GetPartMatrix(QmxMatrix* out, const QmxMatrix*, int32_t part) override {
        *out = nodetest::Identity();
        out->m[3][0] = 1000.0f + float(part);
        return 1;
    }
    int32_t GetPartWorldMatrix(QmxMatrix* out, const QmxMatrix*, int32_t part) override {
        *out = nodetest::Identity();
        out->m[3][0] = 2000.0f + float(part), out->m[3][1] = 7.0f;
        return 1;
    }
};

TEST_F(CellFrameTest, NodeAnchorsTakeAPartMatrixOrAPartWorldMatrix) {
    QdtRoot top;
    QmxNodeRecord* marker = NodeRecord(QMX_NODE_TYPE_ROOT, int32_t{0});
    marker->dataId = 42;
    auto* anchor = new PartedAnchor(&top, m_Control, marker, nullptr);
    QmxMatrix moved = nodetest::Identity();
    moved.m[3][0] = 30, moved.m[3][1] = 40;
    anchor->SetWorldMatrix(&moved);
    struct Case {
        const char* what;
        int32_t selector, partIndex;
        float x, y;
    };
    // The cell's x of 10 is added in each case: 1003 + 10 for the part matrix, 30 + 10 for the
    // node, and 2001 + 10 for part 1. The last two cases leave the part index of 3 unused.
    const Case cases[] = {
        {"-2: the part matrix of the part index", -2, 3, 1013, 0},
        {"-1: the node's world matrix", -1, 3, 40, 40},
        {"0 and up: that part's world matrix", 1, 3, 2011, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FrameData d;
        CellDef c;
        c.kind = 16;
        c.x = 10;
        d.cells = {c};
        d.coordinates = {{-4, 0, 42, 0, k.selector, k.partIndex, 0}};
        QdtCellFrame* f = MakeFrame(d, &top);
        f->Update(nullptr);
        const QmxMatrix* w = f->GetCellWorld(0);
        EXPECT_NEAR(w->m[3][0], k.x, 1e-4f);
        EXPECT_NEAR(w->m[3][1], k.y, 1e-4f);
        delete f;
    }
    delete anchor;
}

TEST_F(CellFrameTest, ANodeAnchorCanBeTakenFromTheScreenIntoTheWorld) {
    // The anchor's translation read as a screen point: the screen centre lies on the camera's
    // axis, a point right of it lands on the camera's right.
    g_QmxEnv->SetScreenSize(640, 480);
    QmxCameraRecord* camera = g_QmxEnv->GetCamera();
    camera->m_FieldOfView = 16384;
    camera->SetPosition(0.0f, 0.0f, 100.0f);
    camera->SetTarget(0.0f, 0.0f, 0.0f);
    QdtRoot top;
    QmxNodeRecord* marker = NodeRecord(QMX_NODE_TYPE_ROOT, int32_t{0});
    marker->dataId = 42;
    auto* anchor = new QdtRoot(&top, m_Control, marker, nullptr);
    std::vector<float> xs;
    // 320 is the middle of the 640 wide screen and must give world x 0; 480 lies halfway to the
    // right edge.
    for (float screenX : {320.0f, 480.0f}) {
        SCOPED_TRACE(screenX);
        QmxMatrix moved = nodetest::Identity();
        moved.m[3][0] = screenX, moved.m[3][1] = 240.0f;
        anchor->SetWorldMatrix(&moved);
        FrameData d;
        CellDef c;
        c.kind = 16;
        c.x = 10;
        d.cells = {c};
        // The last value, 2, is the opposite conversion to 1: the anchor's translation is taken as
        // a screen point and turned into a world position.
        d.coordinates = {{-4, 0, 42, 0, -1, 0, 2}};
        QdtCellFrame* f = MakeFrame(d, &top);
        f->Update(nullptr);
        const QmxMatrix* w = f->GetCellWorld(0);
        const QmxVector screen{screenX, 240.0f, 0.0f, 1.0f};
        QmxVector world{};
        g_QmxEnv->ScreenToWorld(&world, &screen);
        // The offset of 10 is added after the conversion and is therefore in world units.
        EXPECT_NEAR(w->m[3][0], world.x + 10.0f, 1e-3f);
        EXPECT_NEAR(w->m[3][1], world.y, 1e-3f);
        EXPECT_NEAR(w->m[3][2], world.z, 1e-3f);
        EXPECT_LT(w->m[3][2], 100.0f) << "in front of the camera";
        xs.push_back(world.x);
        delete f;
    }
    EXPECT_NEAR(xs[0], 0.0f, 1e-3f) << "the screen centre is on the camera's axis";
    EXPECT_GT(std::fabs(xs[1]), 1.0f);
    delete anchor;
}

TEST_F(CellFrameTest, ElementColoursZFlipsAndTextures) {
    // Colour modes over element 0xFF445566-ish colours and the material 0xFF808080.
    struct ColourCase {
        int32_t mode;
        uint32_t expected;
    };
    // The element is white and the material 0xFF808080. Mode 2 matches element minus material in
    // each channel, 0xFF - 0x80 = 0x7F, with alpha 0xFF - 0xFF = 0. Mode 3 matches their average,
    // (0xFF + 0x80) / 2 = 0xBF. Mode 9 gives the element's colour.
    const ColourCase colours[] = {
        {0, 0xFF808080u}, {1, 0xFFFFFFFFu}, {2, 0x007F7F7Fu}, {3, 0xFFBFBFBFu}, {4, 0xFF808080u},
        {5, 0xFFFFFFFFu}, {6, 0xFFFFFFFFu}, {7, 0xFF808080u}, {9, 0xFFFFFFFFu},
    };
    for (const ColourCase& k : colours) {
        SCOPED_TRACE(k.mode);
        ElementDef e;
        e.colourMode = k.mode;
        e.colours[0] = 0xFFFFFFFFu;
        QdtCellFrame* f = MakeFrame(OneQuad(e));
        f->Update(nullptr);
        const auto v = Drawn(f);
        ASSERT_EQ(v.size(), 4u);
        for (const auto& x : v) EXPECT_EQ(x.colour, k.expected);
    }
    // Gouraud corners in the order top-left, bottom-left, top-right, bottom-right; z capped at -1.
    struct ZCase {
        float cellZ, drawnZ;
    };
    // The drawn z is the smaller of the cell's z and -1: -0.5 and 3 both become -1, while -3
    // stays.
    for (const ZCase& z : {ZCase{-0.5f, -1.0f}, ZCase{3.0f, -1.0f}, ZCase{-3.0f, -3.0f}}) {
        SCOPED_TRACE(z.cellZ);
        ElementDef e;
        e.kind = 5;
        // The corners follow as left 2, top 4, right 2 + 6 = 8 and bottom 4 + 8 = 12.
        e.x = 2, e.y = 4, e.width = 6, e.height = 8;
        FrameData d = OneQuad(e, z.cellZ);
        // OneQuad fills the flat list, so its unit is moved to the gouraud list, and the cell's
        // kind is changed to match further down.
        d.gouraud = d.flat;
        d.flat.clear();
        d.cells[0].kind = 5;
        QdtCellFrame* f = MakeFrame(d);
        const auto v = Drawn(f);
        ASSERT_EQ(v.size(), 4u);
        const float xs[4] = {2, 2, 8, 8}, ys[4] = {4, 12, 4, 12};
        for (int n = 0; n < 4; ++n) {
            // Vertices lie half a unit up and left of the element's rectangle, the usual Direct3D
            // 9 shift that lines texels up with pixels.
            EXPECT_FLOAT_EQ(v[n].x, xs[n] - 0.5f);
            EXPECT_FLOAT_EQ(v[n].y, ys[n] - 0.5f);
            EXPECT_FLOAT_EQ(v[n].z, z.drawnZ);
            EXPECT_EQ(v[n].colour, e.colours[n]);
            // Plain: the whole texture.
            EXPECT_FLOAT_EQ(v[n].u, n < 2 ? 0.0f : 1.0f);
            EXPECT_FLOAT_EQ(v[n].v, n % 2 == 0 ? 0.0f : 1.0f);
        }
    }
    // Textured with a crop, flipped.
    struct FlipCase {
        int32_t flip;
        float u0, v0;
    };
    for (const FlipCase& k : {FlipCase{0, 0.1f, 0.2f}, FlipCase{1, 0.3f, 0.2f}, FlipCase{2, 0.1f, 0.4f},
                              FlipCase{3, 0.3f, 0.4f}}) {
        SCOPED_TRACE(k.flip);
        ElementDef e;
        // Code(1) refers to the crop table. The frame data already holds a crop at index 0, so the
        // one pushed below is index 1.
        e.textureRef = Code(1);
        e.textureIndex = 1;
        e.flip = k.flip;
        FrameData d = OneQuad(e);
        d.crops.push_back({0, 0.1f, 0.2f, 0.3f, 0.4f});
        QdtCellFrame* f = MakeFrame(d);
        const auto v = Drawn(f);
        ASSERT_EQ(v.size(), 4u);
        // Vertex 0 is the top-left corner. Flip 1 exchanges the crop's left and right, flip 2 its
        // top and bottom, and flip 3 does both, so u starts at 0.3 instead of 0.1 for flips 1 and
        // 3.
        EXPECT_FLOAT_EQ(v[0].u, k.u0);
        EXPECT_FLOAT_EQ(v[0].v, k.v0);
        EXPECT_FLOAT_EQ(v[3].u, k.flip == 1 || k.flip == 3 ? 0.1f : 0.3f);
    }
    // Each element's render-state value becomes the blend mode when the node's blend mode is 0.
    for (int32_t nodeBlend : {0, 3}) {
        SCOPED_TRACE(nodeBlend);
        ElementDef e;
        // With the node's blend mode at 0 this 7 reaches the primitive; a node blend mode of 3
        // takes precedence over it.
        e.renderState = 7;
        FrameData d = OneQuad(e);
        d.blendMode = nodeBlend;
        QdtCellFrame* f = MakeFrame(d);
        ASSERT_EQ(Drawn(f).size(), 4u);
        EXPECT_EQ(f->GetPrimitive()->GetPrimitive()->GetRenderState().blendMode, nodeBlend == 0 ? 7u : 3u);
    }
    // A crop index outside the table, or an unknown reference kind: not drawn.
    for (uint32_t ref : {Code(1), Code(4)}) {
        ElementDef e;
        e.textureRef = ref;
        e.textureIndex = 9;
        EXPECT_TRUE(Drawn(MakeFrame(OneQuad(e))).empty());
    }
}

TEST_F(CellFrameTest, CropAnimationsHoldOrLoopAndStatesAreLimitedByTheCapacity) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        ElementDef e;
        // Code(2) refers to an animation rather than a crop, so the texture area depends on a
        // state that the frame keeps for this element.
        e.textureRef = Code(2);
        e.flags = 1;
        FrameData d = OneQuad(e);
        d.crops = {CropDef{0, 0, 0, 0.1f, 0.1f}, CropDef{0, 0.1f, 0, 0.2f, 0.1f}, CropDef{0, 0.2f, 0, 0.3f, 0.1f}};
        // Three frames show crops 0, 1 and 2 for two updates each. The first update shows frame 0
        // and does not advance, so the seventh is the first to loop back or hold.
        d.anims = {{{{0, 2}, {1, 2}, {2, 2}}, loop}};
        QdtCellFrame* f = MakeFrame(d);
        ASSERT_EQ(f->GetAnimationStateCount(), 1);
        // Animation states are looked up by the address of the element in the effect data.
        const void* element = m_Last->At<void>("flat0");
        std::vector<int32_t> frames;
        for (int i = 0; i < 8; ++i) {
            f->Update(nullptr);
            frames.push_back(f->AnimationFrameOf(element));
        }
        const std::vector<int32_t> expected =
            loop ? std::vector<int32_t>{0, 0, 1, 1, 2, 2, 0, 0} : std::vector<int32_t>{0, 0, 1, 1, 2, 2, 2, 2};
        EXPECT_EQ(frames, expected);
        // The drawn crop follows the frame.
        EXPECT_FLOAT_EQ(Drawn(f)[0].u, loop ? 0.0f : 0.2f);
    }
    // Two animated elements and room for one: the second keeps frame 0.
    ElementDef e;
    e.textureRef = Code(2);
    e.flags = 1;
    FrameData d = OneQuad(e);
    d.flat = {{e, e}};
    // Caps the states at one. The first element in order gets it, and the second is drawn without
    // advancing.
    d.info.animationStates = 1;
    d.anims = {{{{0, 1}, {0, 1}}, true}};
    QdtCellFrame* f = MakeFrame(d);
    EXPECT_EQ(f->GetAnimationStateCount(), 1);
    // With two frames of one update each the sequence is 0, 1, 0, so three updates end on frame 0
    // and the fourth gives 1.
    for (int i = 0; i < 3; ++i) f->Update(nullptr);
    const auto* first = m_Last->At<uint8_t>("flat0");
    EXPECT_EQ(f->AnimationFrameOf(first), 0) << "looped back";
    f->Update(nullptr);
    EXPECT_EQ(f->AnimationFrameOf(first), 1);
    // The second element follows the first directly, one flat record further on.
    EXPECT_EQ(f->AnimationFrameOf(first + QDT_CELL_FLAT_SIZE), 0);
}

TEST_F(CellFrameTest, TheEffectDataIsNeverWritten) {
    ElementDef e;
    e.textureRef = Code(2);
    e.flags = 1;
    FrameData d = OneQuad(e);
    d.anims = {{{{0, 1}, {0, 1}}, true}};
    MakeFrame(d);
    // A second frame over the same data: both keep their own states.
    QdtCellFrame* a = static_cast<QdtCellFrame*>(m_Frames.back().get());
    // Constructed directly because MakeFrame would build another scene, and the point is two
    // frames on the same data.
    auto* b = new QdtCellFrame(nullptr, m_Last->Control(), m_Last->Control()->GetNode(0), nullptr);
    m_Frames.emplace_back(b);
    TextureOf(b)->AddFlags(QMX_FLAG_READY);
    // Both frames exist by now, so the comparison at the end covers what the updates do.
    const std::vector<uint8_t> before = m_Last->Image()->bytes();
    // Three updates bring a to frame 0 again and one leaves b there. The next update of a moves it
    // to 1 while b stays, which a state stored in the shared data would not allow.
    for (int i = 0; i < 3; ++i) a->Update(nullptr);
    b->Update(nullptr);
    const void* element = m_Last->At<void>("flat0");
    EXPECT_EQ(a->AnimationFrameOf(element), 0);
    EXPECT_EQ(b->AnimationFrameOf(element), 0);
    a->Update(nullptr);
    EXPECT_EQ(a->AnimationFrameOf(element), 1);
    EXPECT_EQ(b->AnimationFrameOf(element), 0);
    EXPECT_EQ(m_Last->Image()->bytes(), before);
}

class CellHitTest : public CellFrameTest {
protected:
    // The order matters: the mouse is added and the window noted as foreground before the input
    // devices are initialised for that same window.
    void SetUp() override {
        CellFrameTest::SetUp();
        dinput::UseScriptedInput(true);
        dinput::Hub().Reset();
        dinput::Hub().AddDevice(dinput::DeviceKind::Mouse, "mouse");
        win32::NoteForegroundWindow(kWindow);
        ASSERT_EQ(QmxInputDevicesInit(kWindow), 1);
    }
    // Takes the steps back in reverse, devices before the hub, so that no later test sees this
    // mouse or window.
    void TearDown() override {
        QmxInputDevicesTerm();
        dinput::Hub().Reset();
        win32::NoteForegroundWindow(nullptr);
        CellFrameTest::TearDown();
    }
    // Writes the state straight into mouse 0. The buttons value is a set of bits, and a press is
    // noticed by an Update that follows one without that bit.
    static void Pointer(float x, float y, int32_t buttons) {
        QmxMouseState state{};
        state.x = x, state.y = y;
        state.buttons = buttons;
        QmxGetMouse(0)->SetState(&state);
    }
    // Two overlapping hit cells; the later one has a child hit cell, and a hidden one on top.
    FrameData Targets() {
        FrameData d;
        d.shootable = true;
        // The last four values are left, top, right and bottom. The point (65, 65) lies in all
        // three rectangles, (80, 80) in the first two and (20, 20) in the first alone.
        d.rects = {{0, 0, 0, 0, 100, 100}, {0, 0, 50, 50, 150, 150}, {0, 0, 60, 60, 70, 70}};
        CellDef back, front, inner, hidden, hiddenChild;
        back.kind = front.kind = inner.kind = hiddenChild.kind = 12;
        back.index = 0, front.index = 1, inner.index = 2, hiddenChild.index = 0;
        front.children = {inner};
        // The hidden child covers the same area as back and comes last, so it would win at (20,
        // 20) if inactive subtrees were tested.
        hidden.kind = 15;
        hidden.children = {hiddenChild};
        d.cells = {back, front, hidden};
        return d;
    }
    static inline HWND const kWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5208));
};

TEST_F(CellHitTest, TheTopmostCellUnderTheRepeatingButtonIsHit) {
    QdtCellFrame* f = MakeFrame(Targets());
    ASSERT_TRUE(f->TestsHits());
    // Hits are reported as offsets of cell records. They are read now because CellAt follows the
    // latest scene, and a second frame is made further down.
    const uint32_t back = arena::OffsetOf(CellAt(0)), front = arena::OffsetOf(CellAt(1)),
                   inner = arena::OffsetOf(CellAt(2));
    // Not before the first placement.
    Pointer(20, 20, 1);
    // The button is already down, but the cells have no matrices to test against until this update
    // has placed them, so the result stays 0.
    f->Update(nullptr);
    EXPECT_EQ(f->GetCellData(22), 0);
    struct Case {
        float x, y;
        int32_t buttons;
        uint32_t hit;
    };
    const Case cases[] = {
        {20, 20, 0, 0},        // no button
        {20, 20, 1, back},     // pressed: repeats (on the diagonal between the rectangle's triangles)
        {20, 20, 1, back},     // held: no repeat, the hit stays
        {65, 65, 4, inner},    // another button pressed: the child of the later cell first
        {80, 80, 0, inner},
        {80, 80, 2, front},    // the later sibling is on top
        {0, 0, 0, front},
        {0, 0, 1, 0},          // on a corner, edges do not hit: cleared
        {100, 20, 0, 0},
        {100, 20, 1, 0},       // on the right edge of back
        {30, 10, 0, 0},
        {30, 10, 1, back},
    };
    // The cases form one sequence: the hit of one stays for the next until a new press replaces or
    // clears it, so they cannot be reordered.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(i);
        Pointer(k.x, k.y, k.buttons);
        f->Update(nullptr);
        EXPECT_EQ(uint32_t(f->GetCellData(22)), k.hit);
    }
    // Without the shot-frame essences nothing is tested.
    FrameData plain = Targets();
    plain.shootable = false;
    QdtCellFrame* g = MakeFrame(plain);
    EXPECT_FALSE(g->TestsHits());
    // Places the cells before the button goes down, so that the 0 at the end is not just the
    // result of a first update.
    g->Update(nullptr);
    Pointer(20, 20, 1);
    g->Update(nullptr);
    EXPECT_EQ(g->GetCellData(22), 0);
}

TEST_F(CellFrameTest, RequiredDataAndDamagedTreesAreRefusedOrBounded) {
    FrameData none;
    EXPECT_TRUE(MakeFrame(none)->IsFailed()) << "no cell";
    FrameData noCrop;
    noCrop.cells = {CellDef{}};
    noCrop.crops.clear();
    EXPECT_TRUE(MakeFrame(noCrop)->IsFailed());
    // A sibling link back to the first cell: the walk ends at the cycle.
    FrameData d;
    d.cells = {CellDef{}, CellDef{}};
    d.flat = {{ElementDef{}}};
    // This frame serves to build the scene. The tree is damaged afterwards and a new frame is
    // constructed over it, because the cells are walked during construction.
    MakeFrame(d);
    auto* second = m_Last->At<_qdtCellRecord>("cell1");
    second->nextSibling.offset = arena::OffsetOf(m_Last->At<void>("cell0"));
    m_Last->At<uint32_t>("arr")[2] = 10;  // a count that would let the cycle run on
    auto* f = new QdtCellFrame(nullptr, m_Last->Control(), m_Last->Control()->GetNode(0), nullptr);
    m_Frames.emplace_back(f);
    ASSERT_FALSE(f->IsFailed());
    // The walk stops when it meets the first cell again, although the count allows ten. The two
    // cells then draw 2 * 4 = 8 vertices.
    EXPECT_EQ(f->GetPartCount(), 2);
    TextureOf(f)->AddFlags(QMX_FLAG_READY);
    f->Update(nullptr);
    EXPECT_EQ(Drawn(f).size(), 8u);
}

TEST_F(CellFrameTest, DamagedCellDataIsRefusedOrDrawnWithoutReadingPastIt) {
    ElementDef e;
    e.textureRef = Code(2);
    e.flags = 1;
    // The tree mixes kinds so that damage can strike different paths: a flat cell with an animated
    // element, and two children of kind 5 using the gouraud unit.
    FrameData d = OneQuad(e);
    CellDef child;
    child.kind = 5;
    d.cells[0].children = {child, child};
    d.gouraud = {{ElementDef{5}}};
    d.anims = {{{{0, 1}, {0, 2}}, true}};
    const std::vector<uint8_t> bytes = testsupport::NodeSceneBytes(FrameNode(d), [&d](ChunkBody& b) { FrameBlocks(b, d); });
    const int accepted = testsupport::PlayDamagedWords(
        bytes, 0x208u, 120,
        [](testsupport::EssenceScene& s) {
            // The words from the crop block on: crops, arrangement, cells, units, elements,
            // animations and frames.
            std::vector<uint32_t*> words;
            const QmxQdtEssenceRecord* crop = s.Record(2);
            // Damage can reach the record table too; without a crop record there is nothing to
            // pick from.
            if (crop == nullptr) return words;
            auto* w = reinterpret_cast<uint32_t*>(crop->parameters.get());
            const uint8_t* end = s.Image()->data() + s.Image()->size();
            // Stops after 160 words or at the end of the image, whichever comes first, so that w
            // never reaches outside the buffer.
            for (int i = 0; i < 160 && reinterpret_cast<uint8_t*>(w + i + 1) <= end; ++i) words.push_back(w + i);
            return words;
        },
        [](testsupport::EssenceScene& s) {
            QdtCellFrame f(nullptr, s.Control(), s.Control()->GetNode(0), nullptr);
            // A refusal counts as a valid outcome, and the essences must not be touched after it.
            if (f.IsFailed()) return false;
            TextureOf(&f)->AddFlags(QMX_FLAG_READY);
            // Three updates cover the whole animation, whose frames last one and two updates.
            for (int i = 0; i < 3; ++i) f.Update(nullptr);
            f.Draw(nullptr, nullptr, 0);
            QmxMatrix m = nodetest::Identity();
            // The result is ignored on purpose: damage may have removed part 1, and then the call
            // has to refuse the index.
            f.GetPartWorldMatrix(&m, nullptr, 1);
            return true;
        });
    // If damage led to refusal every time, updating and drawing would not have been exercised at
    // all.
    EXPECT_GT(accepted, 0);
}

}  // namespace
