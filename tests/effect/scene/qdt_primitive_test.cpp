// The primitive node: sprites placed once from the runtime generator in each mode's own draw
// order, the scatter shapes, keep-aspect, the static layout and its UV and colour refresh, the
// camera offset, the draw-manager hand-over (immediate or queued), batching and the failures.
#include <cmath>
#include <vector>

#include "effect_node_fixture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/draw/qmx_vertex_format.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qdt_2d_particle.h"
#include "effect/scene/qdt_particle.h"
#include "effect/scene/qdt_primitive.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_performance_analyzer.h"
#include "effect/scene/qmx_qdt_dispatcher.h"

namespace {

using nodetest::RandomScript;

// Fields not set here stay zero, so keep-aspect and the camera offset are off unless a test turns
// them on. The minimums of width, height and angle are not negative, so each is drawn at random
// between its two ends, for example a width from 2 to 4.
_qdtPrimitiveInfo PrimitiveInfo(int32_t shape, int32_t count, bool manager) {
    _qdtPrimitiveInfo i{};
    i.scatterShape = shape;
    i.radius = 5.0f;
    i.radiusMin = 1.0f;
    i.spriteCount = count;
    i.width = 4.0f;
    i.widthMin = 2.0f;
    i.height = 3.0f;
    i.heightMin = 1.0f;
    i.angle = 1000;
    i.angleMin = 10;
    i.useDrawManager = manager ? 1 : 0;
    return i;
}

// A fixed unrotated sprite at the origin.
_qdtPrimitiveInfo FixedSprite(bool manager) {
    // Shape 99 matches none of the scatter shapes 0 to 4, which puts the sprite at the origin,
    // though its radius is still drawn. A negative minimum width or height means the size is fixed
    // at the maximum, here 4 x 3.
    _qdtPrimitiveInfo i = PrimitiveInfo(99, 1, manager);
    i.widthMin = -1.0f;
    i.heightMin = -1.0f;
    i.angle = 0;
    i.angleMin = 0;
    return i;
}

// Mirrors the XY ring scatter on the script side. The radius must be taken before the angle,
// because each call advances the script and swapping them would give a different point.
QmxVector RingPoint(RandomScript& r, float lo, float hi) {
    const float radius = r.Range(lo, hi);
    float s = 0.0f, c = 1.0f;
    QmxSinCosAngle(r.Int(0xFFFE), &s, &c);
    return {radius * c, radius * s, 0.0f, 0.0f};
}

class PrimitiveNodeTest : public nodetest::EffectNodeTest {
protected:
    QdtPrimitive* MakePrimitive(const _qdtPrimitiveInfo& info, const nodetest::NodeOptions& o = {}) {
        return Make<QdtPrimitive>(NodeRecord(QMX_NODE_TYPE_PRIMITIVE, info, o));
    }
    // Reaches the vertices of the node's static primitive, so it is called on nodes made with the
    // manager flag off; the draw-manager tests read GetSprites() instead.
    static QmxVertexAccessorPT* Accessor(QdtPrimitive* node) {
        return node->GetStaticPrimitive()->GetPrimitive()->GetAccessorPT();
    }
};

TEST_F(PrimitiveNodeTest, DrawManagerModeDrawsAngleWidthHeightThenScatterPerSprite) {
    QdtPrimitive* node = MakePrimitive(PrimitiveInfo(2, 3, true));
    ASSERT_FALSE(node->IsFailed());
    // The script restarts from the seed the node was built with and replays its draws. This holds
    // only while nothing takes a random number between seeding and the node's construction.
    RandomScript r(nodetest::kSeed);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QmxParticleQuad& q = node->GetSprites()[i];
        // The order of these checks is itself under test: each call on the script consumes what
        // the node consumed at that step. A sprite takes angle, width, height, radius and ring
        // angle, and a single missing or extra draw would shift the sprites after it.
        EXPECT_EQ(int32_t(q.angle), r.IntRange(10, 1000));
        EXPECT_FLOAT_EQ(q.width, r.Range(2.0f, 4.0f));
        EXPECT_FLOAT_EQ(q.height, r.Range(1.0f, 3.0f));
        const QmxVector c = RingPoint(r, 1.0f, 5.0f);
        EXPECT_FLOAT_EQ(q.x, c.x);
        EXPECT_FLOAT_EQ(q.y, c.y);
        EXPECT_FLOAT_EQ(q.z, 0.0f);
        EXPECT_EQ(q.colour, 0xFFFFFFFFu);
        EXPECT_EQ(q.uLeft + q.vTop, 0.0f);
        EXPECT_EQ(q.uRight + q.vBottom, 2.0f);
    }
}

TEST_F(PrimitiveNodeTest, StaticModeDrawsScatterWidthHeightThenAngleAndLaysFlatQuads) {
    QdtPrimitive* node = MakePrimitive(PrimitiveInfo(2, 2, false));
    ASSERT_FALSE(node->IsFailed());
    QmxVertexAccessorPT* a = Accessor(node);
    RandomScript r(nodetest::kSeed);
    for (uint32_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const QmxVector c = RingPoint(r, 1.0f, 5.0f);
        const float hw = r.Range(2.0f, 4.0f) * 0.5f;
        const float hh = r.Range(1.0f, 3.0f) * 0.5f;
        const int32_t angle = r.IntRange(10, 1000);
        float sine = 0.0f, cosine = 1.0f;
        QmxSinCosAngle(angle, &sine, &cosine);
        // These are two neighbouring corners of the rotated quad relative to its centre: (-hw, hh)
        // turns into (-x1, y1) and (hw, hh) into (x2, y2). The other two corners are their
        // negatives. At angle 0 both x values equal hw and both y values equal hh.
        const float x1 = cosine * hw + sine * hh, y1 = cosine * hh - sine * hw;
        const float x2 = cosine * hw - sine * hh, y2 = sine * hw + cosine * hh;
        // Vertex order is top left, bottom left, top right, then top right, bottom left, bottom
        // right, as seen before rotation. The two triangles share the diagonal, so its corners
        // appear twice.
        const float ex[6] = {c.x - x1, c.x - x2, c.x + x2, c.x + x2, c.x - x2, c.x + x1};
        const float ey[6] = {c.y + y1, c.y - y2, c.y + y2, c.y + y2, c.y - y2, c.y - y1};
        // Sprite s owns vertices 6s to 6s + 5, so the second sprite starts at vertex 6.
        for (uint32_t i = 0; i < 6; ++i) {
            EXPECT_NEAR(a->GetX(6 * s + i), ex[i], 1e-5) << i;
            EXPECT_NEAR(a->GetY(6 * s + i), ey[i], 1e-5) << i;
            EXPECT_FLOAT_EQ(a->GetZ(6 * s + i), c.z);
        }
    }
    // The same seed in the other mode gives another cloud: the draw order is part of the mode.
    QmxSetRandSeed(nodetest::kSeed);
    QdtPrimitive* other = MakePrimitive(PrimitiveInfo(2, 2, true));
    // Vertices 0 and 5 are opposite corners, so their mean cancels the rotated extents and leaves
    // the sprite's centre: (c.x - x1 + c.x + x1) / 2 = c.x.
    EXPECT_NE(other->GetSprites()[0].x, (a->GetX(0) + a->GetX(5)) * 0.5f);
}

TEST_F(PrimitiveNodeTest, ScatterShapes) {
    struct Case {
        const char* what;
        int32_t shape;
    };
    const Case cases[] = {{"sphere", 0}, {"upper hemisphere", 1}, {"ring XY", 2}, {"ring YZ", 3},
                          {"ring ZX", 4}, {"other: origin", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtPrimitiveInfo info = PrimitiveInfo(c.shape, 1, true);
        // Seeding again for each case lets the runtime generator and the script start level,
        // whatever the previous shape consumed.
        QmxSetRandSeed(99);
        const QmxVector p = QdtPrimitive::ScatterPoint(info);
        RandomScript r(99);
        // The radius is drawn for each shape, even for shape 7, which then ignores it and stays at
        // the origin.
        const float radius = r.Range(1.0f, 5.0f);
        QmxVector e{0, 0, 0, 0};
        if (c.shape <= 1) {
            // Braced initialisers are evaluated left to right, so x, y and z are drawn in that
            // order; function arguments would give no such guarantee. Each value is moved from
            // 0..2 to -1..1, and dividing by the length below makes the distance from the origin
            // exactly the radius.
            QmxVector d{r.Float(2.0f) - 1.0f, r.Float(2.0f) - 1.0f, r.Float(2.0f) - 1.0f, 0.0f};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            e = {d.x / length * radius, d.y / length * radius, d.z / length * radius, 0.0f};
            // The lower half is folded up by dropping the sign of y, which costs no extra draw: y
            // = -3 becomes 3 while x and z stay.
            if (c.shape == 1) e.y = std::fabs(e.y);
        } else if (c.shape <= 4) {
            float s = 0.0f, k = 1.0f;
            QmxSinCosAngle(r.Int(0xFFFE), &s, &k);
            // The cosine goes to the first axis in the plane's name and the sine to the second, so
            // ZX has the cosine on z and the sine on x.
            if (c.shape == 2) e = {radius * k, radius * s, 0, 0};
            if (c.shape == 3) e = {0, radius * k, radius * s, 0};
            if (c.shape == 4) e = {radius * s, 0, radius * k, 0};
        }
        EXPECT_NEAR(p.x, e.x, 1e-5);
        EXPECT_NEAR(p.y, e.y, 1e-5);
        EXPECT_NEAR(p.z, e.z, 1e-5);
        // The generator stands where the script does: no draw more, none less.
        EXPECT_EQ(QmxRandInt(0x7FFFFFFFu), int32_t(r.Word()));
    }
    // A zero radius range still draws the radius first.
    _qdtPrimitiveInfo ring = PrimitiveInfo(2, 1, true);
    ring.radius = ring.radiusMin = 2.0f;
    QmxSetRandSeed(5);
    // With both ends of the range at 2 the distance is 2 whatever angle comes out, so no script is
    // needed to predict it.
    const QmxVector p = QdtPrimitive::ScatterPoint(ring);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 2.0f, 1e-4);
}

TEST_F(PrimitiveNodeTest, KeepAspectTakesTheRecordRatioAndMinimumZeroIsRandom) {
    _qdtPrimitiveInfo info = PrimitiveInfo(99, 4, true);
    // Height follows width by the ratio of the record's maximums, 1 / 4, so a drawn width of 3
    // gives a height of 0.75. The height takes no random number of its own.
    info.keepAspect = 1;
    info.width = 4.0f;
    info.height = 1.0f;
    info.widthMin = 0.0f;  // not negative: random from 0
    info.heightMin = -1.0f;
    QdtPrimitive* node = MakePrimitive(info);
    ASSERT_FALSE(node->IsFailed());
    RandomScript r(nodetest::kSeed);
    for (int i = 0; i < 4; ++i) {
        const QmxParticleQuad& q = node->GetSprites()[i];
        // The angle here and the radius at the end of the loop are drawn and thrown away, to keep
        // the script in step with the node for the next sprite.
        r.IntRange(10, 1000);
        EXPECT_FLOAT_EQ(q.width, r.Range(0.0f, 4.0f));
        EXPECT_FLOAT_EQ(q.height, q.width * 0.25f);
        r.Range(1.0f, 5.0f);
    }
}

TEST_F(PrimitiveNodeTest, StaticLayoutAndUvRefreshOnTextureChange) {
    QdtPrimitive* node = MakePrimitive(FixedSprite(false));
    ASSERT_FALSE(node->IsFailed());
    QmxVertexAccessorPT* a = Accessor(node);
    // Half of the 4 x 3 size on each side of the origin, in the order top left, bottom left, top
    // right, top right, bottom left, bottom right.
    const float x[6] = {-2, -2, 2, 2, -2, 2};
    const float y[6] = {1.5f, -1.5f, 1.5f, 1.5f, -1.5f, -1.5f};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(a->GetX(i), x[i]) << i;
        EXPECT_FLOAT_EQ(a->GetY(i), y[i]) << i;
    }
    EXPECT_EQ(node->GetBatchVertexCount(), 6);

    auto* texture = static_cast<EscTexture*>(node->FindEssence(300, 0));
    ASSERT_NE(texture, nullptr);
    // The four values are the texture rectangle as left, top, right, bottom.
    texture->m_Values[0] = 0.25f, texture->m_Values[1] = 0.5f, texture->m_Values[2] = 0.75f,
    texture->m_Values[3] = 1.0f;
    // A zero offset moves nothing but sets the texture's changed mark, which the direct writes
    // above do not. Without the mark the static mode would have no reason to rewrite its UVs.
    texture->AddUvOffset(0.0f, 0.0f, -1);
    node->Update(nullptr);
    EXPECT_EQ(texture->IsChanged(), 0) << "the static mode clears the texture's mark";
    // The batch copy shows the refreshed UVs in vertex order.
    QmxDynamicPrimitive batch;
    ASSERT_EQ(batch.Begin(2, 6, 0, 0, 0, nullptr, 0), 1);
    node->AppendToBatch(&batch);
    ASSERT_EQ(batch.GetVertexCount(), 6u);
    // A batch vertex takes six four-byte slots, with x in slot 0, u in slot 4 and v in slot 5. The
    // u of vertex 2 is therefore at index 6 * 2 + 4 = 16.
    const float* v = reinterpret_cast<const float*>(batch.GetBatch().data);
    const float u[6] = {0.25f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f};
    const float w[6] = {0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[6 * i + 0], x[i]);
        EXPECT_FLOAT_EQ(v[6 * i + 4], u[i]) << i;
        EXPECT_FLOAT_EQ(v[6 * i + 5], w[i]) << i;
    }
}

TEST_F(PrimitiveNodeTest, MaterialColourReachesTheSpritesOnceChanged) {
    QdtPrimitive* node = MakePrimitive(FixedSprite(true), {0, 0xFF445566u});
    ASSERT_FALSE(node->IsFailed());
    auto* material = static_cast<EscMaterial*>(node->FindEssence(101, 0));
    node->Update(nullptr);
    EXPECT_EQ(node->GetSprites()[0].colour, 0xFF445566u);
    EXPECT_EQ(material->IsColorDirty(), 0);
    // The first update cleared the dirty mark, so this checks that a later colour change is picked
    // up again and not just the initial one.
    material->SetColor(0x80112233u);
    node->Update(nullptr);
    EXPECT_EQ(node->GetSprites()[0].colour, 0x80112233u);

    // Draw-manager mode copies the texture rectangle every frame and leaves the mark alone.
    auto* texture = static_cast<EscTexture*>(node->FindEssence(300, 0));
    texture->m_Values[2] = 0.5f;
    texture->AddUvOffset(0.0f, 0.0f, -1);
    node->Update(nullptr);
    EXPECT_FLOAT_EQ(node->GetSprites()[0].uRight, 0.5f);
    EXPECT_EQ(texture->IsChanged(), 1);
}

TEST_F(PrimitiveNodeTest, CameraOffsetIsAFixedDisplacementTowardsTheCamera) {
    _qdtPrimitiveInfo info = FixedSprite(true);
    info.cameraOffset = 2.0f;
    QdtPrimitive* node = MakePrimitive(info);
    ASSERT_NE(m_Env->GetCamera(), nullptr);
    // The camera is 50 away from the node at the origin, in direction (0, 0.6, 0.8). An offset of
    // 2 along it gives the expected translation (0, 1.2, 1.6).
    m_Env->GetCamera()->SetPosition(0.0f, 30.0f, 40.0f);
    // The second frame shows that the offset does not build up; if it were added to the previous
    // matrix, y would reach 2.4.
    for (int frame = 0; frame < 2; ++frame) {
        node->Update(nullptr);
        const QmxMatrix* w = node->GetWorldMatrix();
        EXPECT_NEAR(w->m[3][0], 0.0f, 1e-6);
        EXPECT_NEAR(w->m[3][1], 1.2f, 1e-6) << frame;
        EXPECT_NEAR(w->m[3][2], 1.6f, 1e-6) << frame;
        EXPECT_FLOAT_EQ(w->m[3][3], 1.0f);
    }
}

TEST_F(PrimitiveNodeTest, DrawsAtOnceOrQueuesByTheNodeDataFlag) {
    QdtPrimitive* now = MakePrimitive(FixedSprite(true));
    QdtPrimitive* later = MakePrimitive(FixedSprite(true), {QMX_NODE_FLAG_BATCH});
    now->Update(nullptr);
    later->Update(nullptr);
    now->Draw(nullptr, nullptr, 1);
    EXPECT_EQ(m_Draws.size(), 1u);
    // With the batch flag, Draw only queues the quad in the global manager, so the draw count
    // stays at 1 until the flush turns the queue into a second draw of six vertices.
    later->Draw(nullptr, nullptr, 1);
    EXPECT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(QmxGetQuimbelDrawManager()->GetQuadCount(), 1);
    QmxQuimbelDrawManager_FlushGlobal();
    ASSERT_EQ(m_Draws.size(), 2u);
    EXPECT_EQ(m_Draws[1].vertexCount, 6u);
    // Draw-manager mode never appends to a node batch.
    QmxDynamicPrimitive batch;
    ASSERT_EQ(batch.Begin(2, 6, 0, 0, 0, nullptr, 0), 1);
    now->AppendToBatch(&batch);
    EXPECT_EQ(batch.GetVertexCount(), 0u);
    // The node still reports itself batchable although AppendToBatch just added nothing, so this
    // answer does not promise vertices in a node batch.
    EXPECT_EQ(now->IsBatchable(), 1);
}

TEST_F(PrimitiveNodeTest, FlushReportsEachGroupToAnActiveAnalyzer) {
    QmxPerformanceAnalyzer analyzer;
    QmxSetPerformanceAnalyzer(&analyzer);
    QdtPrimitive* node = MakePrimitive(FixedSprite(true), {QMX_NODE_FLAG_BATCH});
    node->Draw(nullptr, nullptr, 1);
    QmxQuimbelDrawManager_FlushGlobal();
    EXPECT_EQ(analyzer.GetCount(), 0) << "an analyser that was never started measures nothing";
    // The analyser writes its records into this buffer, so it must stay alive and unresized until
    // Stop.
    std::vector<uint8_t> buffer(0x40000);
    analyzer.Start("perf", buffer.data(), uint32_t(buffer.size()));
    ASSERT_TRUE(analyzer.IsActive());
    node->Draw(nullptr, nullptr, 1);
    QmxQuimbelDrawManager_FlushGlobal();
    EXPECT_EQ(analyzer.GetCount(), 1);
    QmxPerfRecord record;
    // The first record sits at the start of the buffer. Copying it out avoids reading raw bytes
    // through a pointer of another type.
    std::memcpy(&record, buffer.data(), sizeof record);
    EXPECT_EQ(record.typeOrZero, int32_t(QMX_NODE_TYPE_PRIMITIVE));
    EXPECT_EQ(record.flag, 0);
    EXPECT_EQ(record.updateOrC, 0);
    analyzer.Stop();
    // The analyser is a local object, so the global pointer to it has to be cleared before it goes
    // out of scope, or a later flush would reach a dead object.
    QmxSetPerformanceAnalyzer(nullptr);
}

TEST_F(PrimitiveNodeTest, ConstructionFailures) {
    struct Case {
        const char* what;
        _qdtPrimitiveInfo info;
        nodetest::NodeOptions options;
        bool withRecord;
        bool withManager;
    };
    _qdtPrimitiveInfo negative = FixedSprite(true);
    negative.spriteCount = -3;
    _qdtPrimitiveInfo negativeStatic = FixedSprite(false);
    negativeStatic.spriteCount = -3;
    // A count of zero is listed as a failure for the static mode, while negative counts are tried
    // in both modes.
    _qdtPrimitiveInfo none = FixedSprite(false);
    none.spriteCount = 0;
    nodetest::NodeOptions noMaterial;
    noMaterial.withMaterial = false;
    const Case cases[] = {
        {"no material", FixedSprite(true), noMaterial, true, true},
        {"no node-type record", FixedSprite(true), {}, false, true},
        {"no draw manager", FixedSprite(true), {}, true, false},
        {"negative count, draw-manager mode", negative, {}, true, true},
        {"negative count, static mode", negativeStatic, {}, true, true},
        {"sprite count 0 in static mode", none, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QmxNodeRecord* record = NodeRecord(QMX_NODE_TYPE_PRIMITIVE, c.info, c.options);
        if (!c.withRecord) record->typeData.set(nullptr);
        // The manager has to be gone before the node is constructed, since this case expects the
        // failure to be found at construction.
        if (!c.withManager) QmxQuimbelDrawManager_DestroyGlobal();
        QdtPrimitive* node = Make<QdtPrimitive>(record);
        EXPECT_TRUE(node->IsFailed());
        // A failed node must still accept Update and Draw, and neither may produce a draw.
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        EXPECT_TRUE(m_Draws.empty());
        // The global manager is put back for the cases and tests that follow.
        if (!c.withManager) { ASSERT_TRUE(QmxQuimbelDrawManager_CreateGlobal(512)); }
    }
}

TEST_F(PrimitiveNodeTest, NodeTypeTableHoldsTheDrawableTypes) {
    // The dispatcher comes first because the registration and the lookups below work on it.
    ASSERT_NE(QmxQdtDispatcher_Create(), nullptr);
    EXPECT_EQ(QmxRegisterNodeTypes(), 1);
    struct Case {
        uint32_t type;
        const char* name;
    };
    for (const Case& c : {Case{100, "Primitive"}, Case{101, "Particle"}, Case{201, "2D Particle"}}) {
        SCOPED_TRACE(c.name);
        QmxQdtFactory factory = QmxQdtDispatcher_Lookup(c.type);
        ASSERT_NE(factory, nullptr);
        // The factory returns an object even without node data, and the failure shows only through
        // IsFailed(). A caller therefore has to check that as well as null, and delete the node
        // either way, as happens here.
        QmxQuimbel* node = factory(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetType(), c.type);
        EXPECT_STREQ(node->GetName(), c.name);
        EXPECT_TRUE(node->IsFailed()) << "no node data";
        delete node;
    }
    QmxQdtDispatcher_Destroy();
}

}  // namespace
