// The 2D particle emitter: pixel rectangles through its own screen-space batch, upright under a
// rotated parent, the random draw order, stop at reversal, the material colour, a texture that
// is not ready, depth as the sort distance, velocity-aligned angles, prewarm and the failures.
#include <cmath>
#include <vector>

#include "effect_node_fixture.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qdt_2d_particle.h"
#include "effect/scene/qdt_root.h"

namespace {

using drawtest::VerticesOf;
using nodetest::RandomScript;

// One fixed 20 x 10 particle per update at the node origin, depth 0.25, never dying.
_qdt2DParticleInfo Info2D() {
    // Tests start from this record and override what they need. The negative start values mean no
    // random range is drawn, so the rectangle test can expect exactly 20 by 10 pixels.
    _qdt2DParticleInfo i{};
    // Shape 99 is neither the ring (0) nor the rectangle (2) tested below, and it leaves the
    // particle at the origin.
    i.emissionShape = 99;
    // Eight leaves room for the longest run in these tests, seven updates at one particle per
    // update.
    i.maximumParticles = 8;
    i.interval = 0.0f;
    i.intervalStart = -1.0f;
    i.burstCount = 1;
    i.burstCountStart = -1;
    i.width = 20.0f;
    i.widthStart = -1.0f;
    i.height = 10.0f;
    i.heightStart = -1.0f;
    i.limitStart = -200000.0f;
    i.depth = 0.25f;
    return i;
}

class Particle2DTest : public nodetest::EffectNodeTest {
protected:
    // Without a parent the node goes through the fixture's Make. With one it is built directly on
    // m_Control, and this helper does not add it to m_Nodes; there, just the parent is held.
    Qdt2DParticle* Make2D(const _qdt2DParticleInfo& info, const nodetest::NodeOptions& o = {},
                          QmxQuimbel* parent = nullptr) {
        QmxNodeRecord* record = NodeRecord(QMX_NODE_TYPE_2D_PARTICLE, info, o);
        if (parent == nullptr) return Make<Qdt2DParticle>(record);
        return new Qdt2DParticle(parent, m_Control, record, nullptr);
    }
    // Writes the world matrix in place instead of deriving it from a record. Vectors are rows, so
    // the translation sits in row 3.
    QdtRoot* MakeParent(float x, float y, bool quarterTurn) {
        auto* root = new QdtRoot();
        m_Nodes.emplace_back(root);
        QmxMatrix* w = root->GetWorldMatrix();
        *w = nodetest::Identity();
        // A quarter turn: (1, 0) goes to (0, 1) and (0, 1) goes to (-1, 0). A rectangle that
        // followed it would come out 10 wide and 20 high.
        if (quarterTurn) w->m[0][0] = 0, w->m[0][1] = 1, w->m[1][0] = -1, w->m[1][1] = 0;
        w->m[3][0] = x;
        w->m[3][1] = y;
        return root;
    }
};

TEST_F(Particle2DTest, ScreenRectanglesWithPixelVerticesUprightUnderARotatedParent) {
    struct Case {
        const char* what;
        bool turned;
        int32_t mode;
        float cx, cy;  // rectangle centre on the screen
    };
    const Case cases[] = {
        {"plain parent", false, 0, 100.0f, 50.0f},
        {"rotated parent: upright at its translation", true, 1, 100.0f, 50.0f},
        {"mode 2: emitted through the matrix, drawn without translation", true, 2, 100.0f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The draw list is shared by the cases, and the count of one below must cover this case
        // alone.
        m_Draws.clear();
        _qdt2DParticleInfo info = Info2D();
        info.coordinateMode = c.mode;
        info.endMode = 1, info.endLimit = 1.0f;
        Qdt2DParticle* node = Make2D(info, {}, MakeParent(100.0f, 50.0f, c.turned));
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        ASSERT_EQ(m_Draws.size(), 1u);
        EXPECT_EQ(m_Draws[0].type, D3DPT_TRIANGLELIST);
        const auto v = VerticesOf(m_Draws[0]);
        ASSERT_EQ(v.size(), 6u);
        // Two triangles share the diagonal from bottom left to top right: top left, bottom left,
        // top right, then bottom left, bottom right, top right. v grows downwards with y.
        const float ex[6] = {-10, -10, 10, -10, 10, 10};
        const float ey[6] = {-5, 5, -5, 5, 5, -5};
        const float eu[6] = {0, 0, 1, 0, 1, 1};
        const float ev[6] = {0, 1, 0, 1, 1, 0};
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // The half pixel is the usual Direct3D 9 shift that lines texels up with pixel
            // centres. Vertex 0 of a rectangle centred at (100, 50) lands at (89.5, 44.5).
            EXPECT_NEAR(v[i].x, c.cx + ex[i] - 0.5f, 1e-4);
            EXPECT_NEAR(v[i].y, c.cy + ey[i] - 0.5f, 1e-4);
            EXPECT_FLOAT_EQ(v[i].u, eu[i]);
            EXPECT_FLOAT_EQ(v[i].v, ev[i]);
        }
    }
}

// A second generator with the same seed replays the draws in the expected order: width, height,
// limit, angle, spin, position, velocity, acceleration. Adding, dropping or swapping a draw in the
// emitter shifts the values after it, so the order is part of the behaviour.
TEST_F(Particle2DTest, ParticleDrawsItsRandomValuesInOrder) {
    struct Case {
        const char* what;
        int32_t shape;
        bool radial;
    };
    for (const Case& c : {Case{"ring", 0, false}, Case{"rectangle", 2, false}, Case{"ring, radial", 0, true}}) {
        SCOPED_TRACE(c.what);
        _qdt2DParticleInfo info = Info2D();
        info.emissionShape = c.shape;
        // For the ring these are the outer and inner radius, so the radius lies in 4 to 8. For the
        // rectangle they are the x and y arguments of the position draws.
        info.shape1 = 8.0f, info.shape2 = 4.0f;
        info.widthStart = 10.0f;
        info.heightStart = 5.0f;
        info.limitStart = 1.0f, info.limit = 9.0f;
        info.angleStart = 5, info.angleEnd = 50;
        info.spinStart = 1, info.spinEnd = 3;
        info.radialVelocity = c.radial ? 1 : 0;
        info.velocityStartX = 1.0f, info.velocityEndX = 2.0f;
        info.velocityStartY = -2.0f, info.velocityEndY = -1.0f;
        info.accelerationStartX = 0.0f, info.accelerationEndX = 0.5f;
        info.accelerationStartY = 0.0f, info.accelerationEndY = 0.25f;
        // Seeding comes before the node is built, so a draw made during construction would also
        // upset the comparison.
        QmxSetRandSeed(11);
        Qdt2DParticle* node = Make2D(info);
        node->Update(nullptr);
        const _qdt2DParticleItem* p = node->GetLiveHead();
        ASSERT_NE(p, nullptr);
        RandomScript r(11);
        EXPECT_FLOAT_EQ(p->width, r.Range(10, 20));
        EXPECT_FLOAT_EQ(p->height, r.Range(5, 10));
        EXPECT_FLOAT_EQ(p->limit, r.Range(1, 9));
        EXPECT_EQ(p->angle, r.IntRange(5, 50));
        EXPECT_EQ(p->spin, r.IntRange(1, 3));
        float x = 0, y = 0;
        if (c.shape == 0) {
            // The ring draws its radius first and its angle second; cosine gives x and sine gives
            // y.
            const float radius = r.Range(4, 8);
            float s = 0.0f, k = 1.0f;
            QmxSinCosAngle(r.Int(65534), &s, &k);
            x = radius * k, y = radius * s;
        } else {
            // The comma operator fixes the order, x before y. As two arguments of one call the
            // draws could happen in either order.
            x = r.Float(8), y = r.Float(4);
        }
        EXPECT_FLOAT_EQ(p->position.x, x);
        EXPECT_FLOAT_EQ(p->position.y, y);
        EXPECT_FLOAT_EQ(p->position.z, 0.25f);
        if (c.radial) {
            // The length includes the depth of 0.25 although the velocity's z stays 0, so the
            // speed in the plane is slightly below the drawn speed.
            const float l = std::sqrt(x * x + y * y + 0.25f * 0.25f);
            // Radial velocity takes one draw from the X range and none from the Y range, so the
            // accelerations come one draw earlier than in the other cases.
            const float speed = r.Range(1, 2);
            EXPECT_NEAR(p->velocity.x, x / l * speed, 1e-5);
            EXPECT_NEAR(p->velocity.y, y / l * speed, 1e-5);
        } else {
            EXPECT_FLOAT_EQ(p->velocity.x, r.Range(1, 2));
            EXPECT_FLOAT_EQ(p->velocity.y, r.Range(-2, -1));
        }
        EXPECT_EQ(p->velocity.z, 0.0f);
        EXPECT_FLOAT_EQ(p->acceleration.x, r.Range(0, 0.5f));
        EXPECT_FLOAT_EQ(p->acceleration.y, r.Range(0, 0.25f));
    }
}

// The speed of 3 loses 0.8 before each move: steps of 2.2, 1.4 and 0.6 reach -4.2. The next speed
// would be -0.2, a reversal, so the particle stops there. Negative y is up on the screen.
TEST_F(Particle2DTest, StopAtReversalHoldsTheHighestPoint) {
    _qdt2DParticleInfo info = Info2D();
    info.velocityStartY = info.velocityEndY = -3.0f;
    info.alongVelocity = 1;
    info.stopAtReversal = 1;
    // With alongVelocity set, the X value acts along the direction of motion, which is why it
    // slows a particle that moves in y.
    info.accelerationStartX = info.accelerationEndX = -0.8f;  // against the motion
    info.endMode = 1, info.endLimit = 1.0f;
    Qdt2DParticle* node = Make2D(info);
    const float heights[] = {0.0f, -2.2f, -3.6f, -4.2f, -4.2f, -4.2f, -4.2f};
    float ageAtStop = -1.0f;
    for (size_t f = 0; f < sizeof heights / sizeof heights[0]; ++f) {
        node->Update(nullptr);
        const _qdt2DParticleItem* p = node->GetLiveHead();
        EXPECT_NEAR(p->position.y, heights[f], 1e-5) << f;
        if (f == 4) {
            EXPECT_NE(p->flags & QMX_PARTICLE_STOPPED, 0u);
            EXPECT_FLOAT_EQ(p->age, 3.0f) << "the stopping step does not age the particle";
            ageAtStop = p->age;
        }
    }
    // The loop runs two more updates after the stop at index 4, so the age goes from 3 to 5.
    EXPECT_FLOAT_EQ(node->GetLiveHead()->age, ageAtStop + 2.0f) << "stopped particles age on";
}

TEST_F(Particle2DTest, MaterialColourMultipliesTheParticleColour) {
    struct Case {
        const char* what;
        uint32_t material;
        bool assist;
        uint32_t drawn;
    };
    // Channels multiply as fractions of 255. In the third case alpha is 128 * 128 / 255, about 64
    // or 0x40, while red stays 255 and the zero channels stay zero.
    const Case cases[] = {
        {"white keeps the particle colour", 0xFFFFFFFFu, true, 0x80FF0000u},
        {"alpha 128 halves white", 0x80FFFFFFu, false, 0x80FFFFFFu},
        {"alpha 128 on the assisted colour", 0x80FFFFFFu, true, 0x40FF0000u},
        {"each channel", 0xFF808080u, false, 0xFF808080u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nodetest::NodeOptions options;
        options.colour = c.material;
        options.withList = true;
        Qdt2DParticle* node = Make2D(Info2D(), options);
        if (c.assist) {
            ASSERT_NE(AttachAssist(node), nullptr);
        }
        node->Update(nullptr);
        EXPECT_EQ(node->GetQuads()[0].colour, c.drawn);
        // Width 10 instead of the record's 20 shows that the assist's values reached the quad, not
        // just its colour.
        if (c.assist) {
            EXPECT_FLOAT_EQ(node->GetQuads()[0].width, 10.0f);
            EXPECT_FLOAT_EQ(node->GetQuads()[0].uLeft, 0.5f);
        }
    }
}

// Readiness gates drawing, not simulation: both updates still emit. Once the flag is back, a draw
// without another update shows both particles, two times six vertices.
TEST_F(Particle2DTest, InvisibleButSimulatedWhileTheTextureIsNotReady) {
    Qdt2DParticle* node = Make2D(Info2D());
    auto* texture = static_cast<EscTexture*>(node->FindEssence(300, 0));
    ASSERT_NE(texture, nullptr);
    texture->ClearFlags(QMX_FLAG_READY);
    node->Update(nullptr);
    node->Update(nullptr);
    node->Draw(nullptr, nullptr, 1);
    EXPECT_TRUE(m_Draws.empty());
    EXPECT_EQ(node->GetLiveCount(), 2);
    texture->AddFlags(QMX_FLAG_READY);
    node->Draw(nullptr, nullptr, 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].vertexCount, 12u);
}

TEST_F(Particle2DTest, DepthIsTheSortDistanceAndTheQuadDepth) {
    Qdt2DParticle* node = Make2D(Info2D());
    // Despite the names the result is signed and not squared: it is the negated depth, available
    // before the first update and with a null camera.
    EXPECT_FLOAT_EQ(node->GetCameraDistanceSq(nullptr), -0.25f);
    EXPECT_FLOAT_EQ(node->GetCameraDepthSq(nullptr), -0.25f);
    node->Update(nullptr);
    EXPECT_FLOAT_EQ(node->GetQuads()[0].z, 0.25f);
    node->SetEmission(0);
    node->Update(nullptr);
    EXPECT_EQ(node->GetEmittedCount(), 1) << "the emission switch";
}

// The expected values put right at 16384, down at 32768 and left at 49152, so a full turn is 65536
// units and zero points up, turning clockwise on the screen.
TEST_F(Particle2DTest, VelocityAlignedAngle) {
    struct Case {
        float vx, vy;
        uint32_t angle;
    };
    for (const Case& c : {Case{1, 0, 16384}, Case{-1, 0, 49152}, Case{0, 1, 32768}}) {
        SCOPED_TRACE(c.vx * 10 + c.vy);
        _qdt2DParticleInfo info = Info2D();
        info.velocityAligned = 1;
        // The spin of 500 must have no effect, since the angle comes from the velocity; one step
        // of it would already exceed the tolerance of 2.
        info.spinStart = info.spinEnd = 500;
        info.velocityStartX = info.velocityEndX = c.vx;
        info.velocityStartY = info.velocityEndY = c.vy;
        Qdt2DParticle* node = Make2D(info);
        node->Update(nullptr);
        node->Update(nullptr);
        EXPECT_NEAR(double(node->GetQuads()[0].angle), double(c.angle), 2.0);
    }
}

TEST_F(Particle2DTest, PrewarmAndFailures) {
    _qdt2DParticleInfo warm = Info2D();
    warm.prewarmSteps = 3;
    Qdt2DParticle* node = Make2D(warm);
    // Prewarming happens during construction, before any Update. It simulates three steps but
    // writes no entries to the batch.
    EXPECT_EQ(node->GetLiveCount(), 3);
    EXPECT_EQ(node->GetEntriesWritten(), 0);

    struct Case {
        const char* what;
        int32_t maximum;
        bool material, texture;
    };
    // The last maximum, 2147483647, passes 32 bits with any quad of three bytes or more, so the
    // size has to be checked before it is used.
    const Case cases[] = {
        {"no material", 8, false, true},
        {"no texture", 8, true, false},
        {"negative maximum", -4, true, true},
        {"quad bytes past 32 bits", 0x7FFFFFFF, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdt2DParticleInfo info = Info2D();
        info.maximumParticles = c.maximum;
        nodetest::NodeOptions options;
        options.withMaterial = c.material;
        options.withTexture = c.texture;
        Qdt2DParticle* failed = Make2D(info, options);
        EXPECT_TRUE(failed->IsFailed());
        // Update and Draw must still be callable on a failed node and leave no particle and no
        // draw behind.
        failed->Update(nullptr);
        failed->Draw(nullptr, nullptr, 1);
        EXPECT_EQ(failed->GetLiveCount(), 0);
        EXPECT_TRUE(m_Draws.empty());
    }
}

}  // namespace
