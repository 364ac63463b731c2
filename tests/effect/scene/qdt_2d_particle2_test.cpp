// The keyed 2D particle emitter: whole sizes, companions fixed per pool entry (drawn z, y, x at
// construction), coordinate modes of emission and drawing, rectangles placed exactly under an
// identity view, the shapes of the screen plane and the failures.
#include <cmath>
#include <vector>

#include "keyed_emitter_fixture.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"

namespace {

using drawtest::VerticesOf;
using keyedtest::Keyed2DInfo;
using keyedtest::KeyLists;

// Fixture for the tests below, which build emitters from a Keyed2DInfo record, step them with
// Update and read either their state or the captured draws. With the view fixed at identity,
// expected vertices are plain world coordinates less half a pixel.
class Particle2DKeyedTest : public keyedtest::KeyedEmitterTest {
protected:
    void SetUp() override {
        KeyedEmitterTest::SetUp();
        *g_QmxEnv->GetViewMatrix() = nodetest::Identity();
    }
};

// Follows one particle from its quad record to the drawn vertices. The parent at (100, 50)
// supplies the centre, so a 20 by 10 quad must start at (89.5, 44.5) and have its opposite corner
// at (109.5, 54.5).
TEST_F(Particle2DKeyedTest, WholeSizesDrawTheRectangleExactly) {
    _qdt2DParticle2Info info = Keyed2DInfo();
    info.endMode = 1, info.endLimit = 1.0f;
    QdtRoot* parent = MakeParent(100.0f, 50.0f);
    Qdt2DParticle2* node = Make2D(info, {}, {}, nullptr, parent);
    node->Update(nullptr);
    ASSERT_EQ(node->GetEntriesWritten(), 1);
    EXPECT_FLOAT_EQ(node->GetQuads()[0].width, 20.0f);
    EXPECT_FLOAT_EQ(node->GetQuads()[0].height, 10.0f);
    // Despite its name, halfWidth holds the full 20 here, the same value as the quad's width; code
    // that reads it as a half would draw at double size.
    EXPECT_FLOAT_EQ(node->GetLiveHead()->halfWidth, 20.0f) << "the 2D particle keeps whole sizes";
    node->Draw(nullptr, nullptr, 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    const auto v = VerticesOf(m_Draws[0]);
    // One quad is two triangles without shared vertices, hence six. The asserts on the counts come
    // first because the loop below indexes v without a check.
    ASSERT_EQ(v.size(), 6u);
    // Angle 0 under an identity view: from (X - w/2, Y - h/2) to (X + w/2, Y + h/2), pixel centred.
    const float ex[6] = {-10, -10, 10, -10, 10, 10};
    const float ey[6] = {-5, 5, -5, 5, 5, -5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(v[i].x, 100.0f + ex[i] - 0.5f, 1e-4) << i;
        EXPECT_NEAR(v[i].y, 50.0f + ey[i] - 0.5f, 1e-4) << i;
    }
}

// The parent's translation shows which transforms were applied. Applied once, at emission or at
// drawing, it gives centre (100, 50); mode 3 applies it at both, so the offset doubles to (200,
// 100).
TEST_F(Particle2DKeyedTest, CoordinateModesOfEmissionAndDrawing) {
    struct Case {
        const char* what;
        int32_t mode;
        int32_t shape;
        float cx, cy;
    };
    const Case cases[] = {
        {"mode 0: emitted locally, drawn through world x view", 0, 2, 100.0f, 50.0f},
        {"mode 2: emitted through the world, drawn through the view alone", 2, 2, 100.0f, 50.0f},
        {"mode 3: emitted through the world and still drawn through world x view", 3, 2, 200.0f, 100.0f},
        {"shape 6: along the path, drawn through the view alone", 0, 6, 100.0f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Draws accumulate in the fixture across cases, so without this the second case would fail
        // the check for a single draw.
        m_Draws.clear();
        _qdt2DParticle2Info info = Keyed2DInfo();
        info.coordinateMode = c.mode;
        info.emissionShape = c.shape;
        info.endMode = 1, info.endLimit = 1.0f;
        Qdt2DParticle2* node = Make2D(info, {}, {}, nullptr, MakeParent(100.0f, 50.0f));
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        ASSERT_EQ(m_Draws.size(), 1u);
        const auto v = VerticesOf(m_Draws[0]);
        ASSERT_EQ(v.size(), 6u);
        // Vertices 0 and 4 are opposite corners of the quad, so their mean is its centre whatever
        // its size. The half pixel shifts both corners alike and so stays in the mean: mode 3
        // expects x 199.5.
        EXPECT_NEAR((v[0].x + v[4].x) / 2.0f, c.cx - 0.5f, 1e-3);
        EXPECT_NEAR((v[0].y + v[4].y) / 2.0f, c.cy - 0.5f, 1e-3);
    }
}

TEST_F(Particle2DKeyedTest, CompanionsAreFixedPerPoolEntry) {
    _qdt2DParticle2Info info = Keyed2DInfo();
    info.maximumParticles = 2;
    info.companionCount = 2;
    info.companionStartX = -5.0f, info.companionOffsetEnd.x = 5.0f;
    info.companionStartY = -3.0f, info.companionOffsetEnd.y = 3.0f;
    info.companionStartZ = 0.0f, info.companionOffsetEnd.z = 100.0f;
    info.deathLimit = 2.0f;
    // Runtime generator: the construction's first draws are the companions, z, y, x each.
    QmxSetRandSeed(nodetest::kSeed);
    Qdt2DParticle2* node = Make2D(info);
    // Seeding again with the same value replays the sequence the constructor consumed: 2 entries x
    // 2 companions x 3 axes, 12 draws. A random draw added in construction ahead of the companions
    // would shift every expected value.
    QmxSetRandSeed(nodetest::kSeed);
    for (int e = 0; e < 2; ++e) {
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(e * 10 + k);
            // Each draw has its own statement because C++ doesn't fix the order in which the
            // arguments of one call are evaluated, and here the order decides which axis gets
            // which number.
            const float z = QmxRandFloatRange(0.0f, 100.0f);
            const float y = QmxRandFloatRange(-3.0f, 3.0f);
            const float x = QmxRandFloatRange(-5.0f, 5.0f);
            const QmxVector& o = keyedtest::KeyedEmitterTest::PoolOf(node)[e].companions[k];
            EXPECT_FLOAT_EQ(o.x, x);
            EXPECT_FLOAT_EQ(o.y, y);
            EXPECT_FLOAT_EQ(o.z, z);
        }
    }
    // Every life of an entry draws its companions at the same offsets; z stays the particle's.
    std::vector<float> firstLife;
    for (int f = 0; f < 12; ++f) {
        node->Update(nullptr);
        const QmxParticleQuad* q = node->GetQuads();
        // At least three quads are needed: the particle's own at index 0, then its two companions.
        // Below, quad 1 is compared with the first companion offset of the live head.
        ASSERT_GE(node->GetEntriesWritten(), 3);
        const _qdtParticle2Item* head = node->GetLiveHead();
        const QmxVector& o = head->companions[0];
        EXPECT_FLOAT_EQ(q[1].x - q[0].x, o.x);
        EXPECT_FLOAT_EQ(q[1].y - q[0].y, o.y);
        // The companion's z offset was drawn from 0 to 100, yet both quads must share one depth,
        // so only x and y of the offset reach the quad.
        EXPECT_FLOAT_EQ(q[1].z, q[0].z);
    }

    // Seeded: two nodes with the same seed base have the same companions.
    info.randomMode = 1;
    const QmxMakeParams params{-1, 0.0f, -1.0f, 1, 4, 0, 0, 0};
    Qdt2DParticle2* a = Make2D(info, {}, {}, &params);
    Qdt2DParticle2* b = Make2D(info, {}, {}, &params);
    for (int e = 0; e < 2; ++e) {
        for (int k = 0; k < 2; ++k) {
            // The 4 is the seed base passed in params. For entry 0, f is 6, so companion 0 reads
            // table indices 7, 6 and 5 for z, y and x. Since only f + k matters, companion 1 of
            // entry 0 and companion 0 of entry 1 get equal offsets.
            const int32_t f = 4 + 2 + e;
            const QmxVector& o = PoolOf(a)[e].companions[k];
            EXPECT_FLOAT_EQ(o.z, QmxTableRandRange(f + k + 1, 0.0f, 100.0f));
            EXPECT_FLOAT_EQ(o.y, QmxTableRandRange(f + k, -3.0f, 3.0f));
            EXPECT_FLOAT_EQ(o.x, QmxTableRandRange(f + k - 1, -5.0f, 5.0f));
            EXPECT_FLOAT_EQ(PoolOf(b)[e].companions[k].x, o.x);
        }
    }
}

TEST_F(Particle2DKeyedTest, ScreenShapesAndChannelsStayInThePlane) {
    struct Case {
        const char* what;
        int32_t shape;
        float s1, s2;
        float maxRadius;  // of the start offset in x, y
    };
    // For the rectangle, shape1 and shape2 are full sides: 40 by 20 gives half extents 20 and 10,
    // and a corner about 22.36 from the centre. For the ring they are the outer and inner radius,
    // so offsets lie between 10 and 15.
    const Case cases[] = {
        {"rectangle", 2, 40.0f, 20.0f, std::sqrt(20.0f * 20.0f + 10.0f * 10.0f)},
        {"ring", 3, 15.0f, 10.0f, 15.0f},
        {"unnamed shape: origin", 0, 15.0f, 10.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdt2DParticle2Info info = Keyed2DInfo();
        info.emissionShape = c.shape;
        info.shape1 = c.s1, info.shape2 = c.s2;
        info.burstCount = 6;
        KeyLists l;
        // The channel has a z part of 3 on purpose: if it were applied, position.z would move away
        // from -1 and the check at the end of the loop would fail.
        l.channels = {keyedtest::Channel(0, keyedtest::Vec(1, 2, 3))};
        Qdt2DParticle2* node = Make2D(info, l);
        node->Update(nullptr);
        node->Update(nullptr);
        for (const _qdtParticle2Item* p : Live(node)) {
            const float r = std::sqrt(p->startOffset.x * p->startOffset.x + p->startOffset.y * p->startOffset.y);
            EXPECT_LE(r, c.maxRadius + 1e-3f);
            if (c.shape == 3) {
                EXPECT_GE(r, 10.0f - 1e-3f);
            }
            EXPECT_FLOAT_EQ(p->startOffset.z, -1.0f);
            EXPECT_FLOAT_EQ(p->position.z, -1.0f) << "channels move x and y only";
        }
    }
}

TEST_F(Particle2DKeyedTest, VelocityAlignedAngleFollowsTheMotion) {
    _qdt2DParticle2Info info = Keyed2DInfo();
    info.velocityAligned = 1;
    // Equal ends leave a random range no spread, so the spin is a known 1000. Were it applied, the
    // angle would differ after the two further updates below.
    info.spinStart = info.spinEnd = 1000;
    info.endMode = 1, info.endLimit = 1.0f;
    KeyLists l;
    // The motion is along +y only, so the direction stays constant and the angle taken at emission
    // must still hold later.
    l.channels = {keyedtest::Channel(0, keyedtest::Vec(0, 3, 0))};
    Qdt2DParticle2* node = Make2D(info, l);
    node->Update(nullptr);
    const int32_t atEmission = node->GetLiveHead()->angle;
    node->Update(nullptr);
    node->Update(nullptr);
    EXPECT_EQ(node->GetLiveHead()->angle, atEmission) << "spin is not applied";
    EXPECT_EQ(atEmission, QmxAcosAngle(1.0f) + 32768) << "straight down the screen";
}

// A refused emitter is still returned as an object with its failed flag set, so callers may go on
// calling Update and Draw; both must return without drawing.
TEST_F(Particle2DKeyedTest, FailedEmittersDoNothing) {
    nodetest::NodeOptions noTexture;
    noTexture.withTexture = false;
    _qdt2DParticle2Info info = Keyed2DInfo();
    for (const auto& o : {noTexture}) {
        Qdt2DParticle2* node = Make2D(info, {}, o);
        EXPECT_TRUE(node->IsFailed());
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        EXPECT_TRUE(m_Draws.empty());
    }
    // This node gets the default options, texture included, so the negative pool size alone must
    // cause the failure.
    info.maximumParticles = -1;
    EXPECT_TRUE(Make2D(info)->IsFailed());
}

}  // namespace
