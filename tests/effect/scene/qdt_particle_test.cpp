// The 3D particle emitter: pool and companions, lifetimes by death mode, bursts at the interval
// with the sub-frame accumulator, the tiny-data switch, end modes, the random draw order of a
// particle, emission shapes, radial velocity and drag, coordinate modes, velocity-aligned angles,
// scale by node, quads and points, prewarm, the assist hook and the failures.
#include <cmath>
#include <vector>

#include "effect_node_fixture.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qdt_particle.h"
#include "effect/scene/qdt_root.h"

namespace {

using drawtest::VerticesOf;
using nodetest::RandomScript;

// The fourth member is set to 0; the tests here use just the three coordinates.
QmxInfoVector V(float x, float y, float z) {
    return QmxInfoVector{x, y, z, 0};
}

// One fixed particle per update at the origin, living 30 frames, drawn as a 2 x 2 quad.
_qdtParticleInfo ParticleInfo() {
    // Value-initialisation zeroes the fields not set below, so velocity, acceleration, spin,
    // companions and drag start at zero and end mode 0 lets emission run on. A test changes just
    // the fields it is about.
    _qdtParticleInfo i{};
    i.drawMode = 0;
    // A number that none of the shape tests below use: the particle gets no offset and no random
    // value is spent on a position.
    i.emissionShape = 99;
    i.maximumParticles = 10;
    i.initialEmission = 1;
    i.interval = 0.0f;
    // A start of -1 turns the random range off: the fixed value is taken and nothing is drawn from
    // the generator. The replay tests count on this, since their scripts begin directly with the
    // emission shape.
    i.intervalStart = -1.0f;
    i.burstCount = 1;
    i.burstCountStart = -1;
    i.width = 2.0f;
    i.widthStart = -1.0f;
    i.height = -1.0f;
    i.heightStart = -1.0f;
    i.deathMode = 1;
    i.limit = 30.0f;
    // The off value for the limit's range lies far below -1, and the death mode test uses a limit
    // of -2. With it, the limit is the fixed 30.
    i.limitStart = -200000.0f;
    return i;
}

// Builds emitters from a record and steps them by hand with Update. Expected random values come
// from a RandomScript that starts at the same seed as the global generator, so the tests check
// both the values and the number and order of draws.
class ParticleNodeTest : public nodetest::EffectNodeTest {
protected:
    QdtParticle* MakeParticle(const _qdtParticleInfo& info, const nodetest::NodeOptions& o = {},
                              QmxQuimbel* parent = nullptr) {
        // The record has to be made before the node: making it also sets m_Control, which the
        // constructor below takes.
        QmxNodeRecord* record = NodeRecord(QMX_NODE_TYPE_PARTICLE, info, o);
        if (parent == nullptr) return Make<QdtParticle>(record);
        return new QdtParticle(parent, m_Control, record, nullptr);  // the parent deletes it
    }
    // A parent whose world matrix the test sets; the emitter follows it.
    QdtRoot* MakeParent() {
        auto* root = new QdtRoot();
        // The root is kept in m_Nodes, while an emitter made under it is not: its parent deletes
        // it, so adding it here as well would give it two owners.
        m_Nodes.emplace_back(root);
        return root;
    }
    // Counts by walking the list, as a check on the counter that the node keeps itself.
    static int32_t LiveCount(const QdtParticle* node) {
        int32_t n = 0;
        for (const _qdtParticleItem* p = node->GetLiveHead(); p != nullptr; p = p->next) ++n;
        return n;
    }
};

// A particle takes one entry for itself and one for each companion. The pool is the maximum
// divided by that number, rounded up, and the capacity is the pool times that number: 10 with 2
// companions gives 10 / 3, so 4 particles and 12 entries; 1 with 4 companions gives 1 particle and
// 5 entries.
TEST_F(ParticleNodeTest, CapacityRoundsUpToWholeParticlesWithTheirCompanions) {
    struct Case {
        int32_t maximum, companions, capacity, pool;
    };
    for (const Case& c : {Case{10, 2, 12, 4}, Case{10, 0, 10, 10}, Case{9, 2, 9, 3}, Case{1, 4, 5, 1}}) {
        SCOPED_TRACE(c.maximum * 100 + c.companions);
        _qdtParticleInfo info = ParticleInfo();
        info.maximumParticles = c.maximum;
        info.companionCount = c.companions;
        // More than the largest pool here (10), so the pool and not the burst sets how many
        // particles are emitted.
        info.burstCount = 50;
        // Equal ends make the offset exactly (1, 2, 3), whatever the random draw gives.
        info.companionOffsetStart = info.companionOffsetEnd = V(1, 2, 3);
        QdtParticle* node = MakeParticle(info);
        ASSERT_FALSE(node->IsFailed());
        EXPECT_EQ(node->GetCapacity(), c.capacity);
        EXPECT_EQ(node->GetPoolSize(), c.pool);
        node->Update(nullptr);
        EXPECT_EQ(node->GetLiveCount(), c.pool) << "the burst ends when the pool is empty";
        EXPECT_EQ(node->GetEntriesWritten(), c.pool * (c.companions + 1));
        if (c.companions > 0) {
            // Entries are written particle first, then its companions, so entry 1 is the first
            // companion of the first particle. That particle sits at the origin, so the
            // companion's position equals its offset.
            const QmxParticleQuad& companion = node->GetQuads()[1];
            EXPECT_FLOAT_EQ(companion.x, 1.0f);
            EXPECT_FLOAT_EQ(companion.z, 3.0f);
            EXPECT_EQ(companion.width, node->GetQuads()[0].width);
        }
    }
}

// The frame in which the death condition first holds is still drawn, and the particle is gone in
// the next one. With velocity 1 and limit 3, x is 0, 1, 2, 3 in frames 0 to 3, so frame 3 is the
// last. A condition that holds from birth still leaves frame 0. The alpha cases rest on the
// default white colour, whose alpha is 255.
TEST_F(ParticleNodeTest, LifetimeByDeathMode) {
    struct Case {
        const char* what;
        int32_t mode;
        float limit;
        float vx;
        int lastFrameDrawn;  // -1: still drawn at the end
    };
    const Case cases[] = {
        {"age >= limit: drawn in frames 0 to 30", 1, 30.0f, 0.0f, 30},
        {"x >= limit", 4, 3.0f, 1.0f, 3},
        {"x <= limit", 5, -2.0f, -1.0f, 2},
        {"y >= limit never reached", 6, 3.0f, 1.0f, -1},
        {"speed > limit", 10, 0.5f, 1.0f, 0},
        {"speed < limit", 11, 0.5f, 0.0f, 0},
        {"alpha <= limit", 3, 255.0f, 0.0f, 0},
        {"alpha >= limit never", 2, 256.0f, 0.0f, -1},
        {"unknown mode never", 12, 0.0f, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtParticleInfo info = ParticleInfo();
        info.deathMode = c.mode;
        info.limit = c.limit;
        // Ends emission after one particle; otherwise a new one in the next update would hide the
        // death of the first.
        info.endMode = 1;
        info.endLimit = 1.0f;
        info.velocityStart = info.velocityEnd = V(c.vx, 0, 0);
        QdtParticle* node = MakeParticle(info);
        int last = -1;
        // Forty frames go past the longest finite life, 31 frames, so a particle that should die
        // has time to do so.
        for (int frame = 0; frame < 40; ++frame) {
            node->Update(nullptr);
            if (node->GetEntriesWritten() == 1) last = frame;
        }
        // A particle that outlives the loop was last drawn in frame 39, which is what -1 stands
        // for in the table.
        EXPECT_EQ(last, c.lastFrameDrawn == -1 ? 39 : c.lastFrameDrawn);
        EXPECT_EQ(node->GetEmittedCount(), 1);
        EXPECT_EQ(node->GetLiveCount(), LiveCount(node));
    }
}

// The lists hold the running total after each update. With dt 1 and interval 2, two updates pass
// without emission before each burst, so the third and sixth emit. With dt 2 and interval 0 an
// update emits 2 x 2 = 4 particles.
TEST_F(ParticleNodeTest, BurstsAtTheIntervalWithTheSubFrameAccumulator) {
    struct Case {
        const char* what;
        float dt, interval;
        int32_t burst;
        std::vector<int32_t> emitted;  // after each update
    };
    const Case cases[] = {
        {"dt 0.5, interval 0: every third update", 0.5f, 0.0f, 3, {0, 0, 3, 3, 3, 6, 6}},
        {"dt 1, interval 2", 1.0f, 2.0f, 2, {0, 0, 2, 2, 2, 4}},
        {"dt 2 scales the burst", 2.0f, 0.0f, 2, {4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtParticleInfo info = ParticleInfo();
        // Well above the largest total in the table, 6 or 8, so a full pool cannot cut a burst
        // short.
        info.maximumParticles = 100;
        info.interval = c.interval;
        info.burstCount = c.burst;
        QdtParticle* node = MakeParticle(info);
        // Set before the first update so that the accumulator sees the same dt from the start.
        node->SetTimeScale(c.dt);
        std::vector<int32_t> emitted;
        for (size_t i = 0; i < c.emitted.size(); ++i) {
            node->Update(nullptr);
            emitted.push_back(node->GetEmittedCount());
        }
        EXPECT_EQ(emitted, c.emitted);
    }
    // A random first interval from its start, drawn at construction.
    _qdtParticleInfo info = ParticleInfo();
    info.intervalStart = 1.0f;
    info.interval = 5.0f;
    // The nodes above share the global generator, so it is seeded again right before the
    // constructor, whose first draw is the interval.
    QmxSetRandSeed(nodetest::kSeed);
    QdtParticle* node = MakeParticle(info);
    RandomScript r(nodetest::kSeed);
    // intervalStart is the lower end and interval the upper one, so the first wait lies between 1
    // and 5.
    EXPECT_FLOAT_EQ(node->GetCurrentInterval(), r.Range(1.0f, 5.0f));
}

// Slot 0 is the emission switch: 0 is off, 1 emits the record's burst, 2 emits the burst in slot
// 1. The total goes 0, then 2, then 2 + 5 = 7, stays at 7 while off, and ends at 7 + 2 = 9 because
// switch 1 goes back to the record's burst of 2.
TEST_F(ParticleNodeTest, TinyDataSlotsSwitchEmissionAndOverrideTheBurst) {
    _qdtParticleInfo info = ParticleInfo();
    info.initialEmission = 0;
    info.burstCount = 2;
    info.maximumParticles = 100;
    QdtParticle* node = MakeParticle(info);
    ASSERT_EQ(node->GetTinyCount(), 2);
    node->Update(nullptr);
    EXPECT_EQ(node->GetEmittedCount(), 0) << "slot 0 starts as the record's switch";
    // Writing an existing slot returns 0; the last line of the test gets 2 for an index past the
    // end.
    EXPECT_EQ(node->SetTinyDataS32(0, 1), 0);
    node->Update(nullptr);
    EXPECT_EQ(node->GetEmittedCount(), 2);
    node->SetTinyDataS32(0, 2);
    node->SetTinyDataS32(1, 5);
    node->Update(nullptr);
    EXPECT_EQ(node->GetEmittedCount(), 7) << "switch 2 takes the burst from slot 1";
    node->SetEmission(0, -1);
    node->Update(nullptr);
    EXPECT_EQ(node->GetEmittedCount(), 7);
    node->SetEmission(1, -1);
    node->Update(nullptr);
    EXPECT_EQ(node->GetEmittedCount(), 9);
    EXPECT_EQ(node->SetTinyDataS32(2, 1), 2) << "no third slot";
}

// The end is tested before a burst starts. In the count case 4 is below 5.9, so another burst of 2
// begins and the total reaches 6; after that nothing starts. In the time case three updates of dt
// 1 emit and the fourth finds the time used up. Mode 0 ignores its limit of 1.
TEST_F(ParticleNodeTest, EndModesByCountAndTime) {
    struct Case {
        const char* what;
        int32_t mode;
        float limit;
        int32_t burst;
        std::vector<int32_t> emitted;
    };
    const Case cases[] = {
        {"count 5.9: a started burst is emitted whole", 1, 5.9f, 2, {2, 4, 6, 6, 6}},
        {"time 3", 2, 3.0f, 1, {1, 2, 3, 3, 3}},
        {"no end", 0, 1.0f, 1, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtParticleInfo info = ParticleInfo();
        info.maximumParticles = 100;
        info.endMode = c.mode;
        info.endLimit = c.limit;
        info.burstCount = c.burst;
        QdtParticle* node = MakeParticle(info);
        std::vector<int32_t> emitted;
        for (size_t i = 0; i < c.emitted.size(); ++i) {
            node->Update(nullptr);
            emitted.push_back(node->GetEmittedCount());
        }
        EXPECT_EQ(emitted, c.emitted);
    }
}

// Fixes the order in which a new particle uses the generator: width, height, limit, angle, spin,
// position, velocity, acceleration, companion offsets. Moving, adding or dropping one draw shifts
// the values that come after it, so the expectations below must stay in this order.
TEST_F(ParticleNodeTest, ParticleDrawsItsRandomValuesInOrder) {
    _qdtParticleInfo info = ParticleInfo();
    info.widthStart = 1.0f, info.width = 3.0f;
    info.heightStart = 2.0f, info.height = 4.0f;
    info.limitStart = 10.0f, info.limit = 20.0f;
    info.angleStart = 0, info.angleEnd = 100;
    info.spinStart = -5, info.spinEnd = 5;
    info.emissionShape = 2;
    // shape1 is the outer radius and shape2 the inner one, so the script draws the radius from 1
    // to 2.
    info.shape1 = 2.0f, info.shape2 = 1.0f;
    info.velocityStart = V(-1, -2, -3), info.velocityEnd = V(1, 2, 3);
    info.accelerationStart = V(0, 0, 0), info.accelerationEnd = V(0.5f, 0.25f, 0.125f);
    info.companionCount = 1;
    info.companionOffsetStart = V(-1, -1, -1), info.companionOffsetEnd = V(1, 1, 1);
    info.deathMode = 0;
    QdtParticle* node = MakeParticle(info);
    // The first update emits the particle but does not move it yet, so its position is still the
    // plain emission offset and its velocity holds no acceleration.
    node->Update(nullptr);
    const _qdtParticleItem* p = node->GetLiveHead();
    ASSERT_NE(p, nullptr);
    // Starts from kSeed without seeding again, so the generator must still stand at that seed when
    // the node is made. A draw added before MakeParticle would break the comparison.
    RandomScript r(nodetest::kSeed);
    EXPECT_FLOAT_EQ(p->width, r.Range(1, 3));
    EXPECT_FLOAT_EQ(p->height, r.Range(2, 4));
    EXPECT_FLOAT_EQ(p->limit, r.Range(10, 20));
    EXPECT_EQ(p->angle, r.IntRange(0, 100));
    EXPECT_EQ(p->spin, r.IntRange(-5, 5));
    // The radius is drawn before the angle. Shape 2 is a ring in the xy plane, with the cosine on
    // x and the sine on y.
    const float radius = r.Range(1, 2);
    float s = 0.0f, c = 1.0f;
    QmxSinCosAngle(r.Int(65534), &s, &c);
    EXPECT_FLOAT_EQ(p->position.x, radius * c);
    EXPECT_FLOAT_EQ(p->position.y, radius * s);
    EXPECT_FLOAT_EQ(p->velocity.x, r.Range(-1, 1));
    EXPECT_FLOAT_EQ(p->velocity.y, r.Range(-2, 2));
    EXPECT_FLOAT_EQ(p->velocity.z, r.Range(-3, 3));
    EXPECT_FLOAT_EQ(p->acceleration.x, r.Range(0, 0.5f));
    EXPECT_FLOAT_EQ(p->acceleration.y, r.Range(0, 0.25f));
    EXPECT_FLOAT_EQ(p->acceleration.z, r.Range(0, 0.125f));
    EXPECT_FLOAT_EQ(p->companions[0].x, r.Range(-1, 1));
    EXPECT_FLOAT_EQ(p->companions[0].y, r.Range(-1, 1));
    EXPECT_FLOAT_EQ(p->companions[0].z, r.Range(-1, 1));
    EXPECT_EQ(p->colour, 0xFFFFFFFFu);
    EXPECT_EQ(p->cell, -1);
    // Height -1 takes the width drawn for the particle.
    info.height = -1.0f;
    QmxSetRandSeed(nodetest::kSeed);
    QdtParticle* square = MakeParticle(info);
    square->Update(nullptr);
    // heightStart is still 2 here, so the -1 in height overrides the random range too.
    EXPECT_EQ(square->GetLiveHead()->height, square->GetLiveHead()->width);
}

// Each case emits two particles and rebuilds their offsets from a script with the same seed. Shape
// 11 is just a label in the table for shape 10 without a vertex list; that case expects the origin
// and no draws for the position.
TEST_F(ParticleNodeTest, EmissionShapes) {
    struct Case {
        const char* what;
        int32_t shape;
    };
    const float k = 1.0f;
    for (const Case& c : {Case{"sphere", 0}, Case{"hemisphere", 1}, Case{"ring about x", 3},
                          Case{"ring about y", 4}, Case{"box", 6}, Case{"vertex list", 10},
                          Case{"vertex list unset", 11}}) {
        SCOPED_TRACE(c.what);
        _qdtParticleInfo info = ParticleInfo();
        info.emissionShape = c.shape == 11 ? 10 : c.shape;
        // The round shapes read shape1 and shape2 as outer and inner radius, 4 and 2. The box
        // reads the three values as full side lengths, centred on the node, so x lies between -2
        // and 2, y between -1 and 1 and z between -3 and 3.
        info.shape1 = 4.0f, info.shape2 = 2.0f, info.shape3 = 6.0f;
        info.deathMode = 0;
        QmxSetRandSeed(77);
        QdtParticle* node = MakeParticle(info);
        const QmxVector list[2] = {{10, 0, 0, 0}, {0, 20, 0, 0}};
        if (c.shape == 10) node->SetEmitterVertices(list, 2);
        // One particle per update. Velocity is zero, so the first has not moved when the second
        // appears.
        node->Update(nullptr);
        node->Update(nullptr);
        RandomScript r(77);
        std::vector<QmxVector> expected;
        for (int n = 0; n < 2; ++n) {
            QmxVector o{0, 0, 0, 0};
            // Three draws in x, y, z order, scaled to length 1. The braces matter: a braced list
            // is evaluated from left to right, while the order of function arguments is not fixed.
            auto direction = [&r] {
                QmxVector d{r.Range(-1, 1), r.Range(-1, 1), r.Range(-1, 1), 0};
                const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                return QmxVector{d.x / l, d.y / l, d.z / l, 0};
            };
            if (c.shape <= 1 || c.shape == 10) {
                const QmxVector d = direction();
                const float radius = r.Range(2, 4);
                o = {d.x * radius, d.y * radius, d.z * radius, 0};
                // The hemisphere uses the sphere's draws and mirrors a negative y upwards, so it
                // takes no further random values.
                if (c.shape == 1) o.y = std::fabs(o.y);
                // Successive particles take successive vertices: the first is spread around (10,
                // 0, 0), the second around (0, 20, 0).
                if (c.shape == 10) o.x += list[n].x, o.y += list[n].y;
            } else if (c.shape <= 4) {
                const float radius = r.Range(2, 4);
                float s = 0.0f, cs = 1.0f;
                QmxSinCosAngle(r.Int(65534), &s, &cs);
                // The two rings differ in axis and direction: about x the offset is (0, cos, sin),
                // about y it is (cos, 0, -sin), times the radius.
                o = c.shape == 3 ? QmxVector{0, radius * cs, radius * s, 0} : QmxVector{radius * cs, 0, -radius * s, 0};
            } else if (c.shape == 6) {
                o.x = r.Float(4) - 2.0f;
                o.y = r.Float(2) - 1.0f;
                o.z = r.Float(6) - 3.0f;
            }
            expected.insert(expected.begin(), o);  // newest first
            // These six values are drawn even though both ends of the ranges are zero. Without
            // skipping them, the script for the second particle would start six draws too early.
            for (int i = 0; i < 6; ++i) r.Word();  // velocity and acceleration
        }
        int i = 0;
        for (const _qdtParticleItem* p = node->GetLiveHead(); p != nullptr; p = p->next, ++i) {
            EXPECT_NEAR(p->position.x, expected[size_t(i)].x * k, 1e-5) << i;
            EXPECT_NEAR(p->position.y, expected[size_t(i)].y, 1e-5) << i;
            EXPECT_NEAR(p->position.z, expected[size_t(i)].z, 1e-5) << i;
        }
        // The loop above checks just the particles it finds, so an empty or short list has to be
        // caught here.
        EXPECT_EQ(i, 2);
    }
}

// The script repeats the emitter's choice for each of ten particles and follows its number of
// draws, without rebuilding the turned positions. What is checked instead is that both generators
// end at the same place and that the radius is kept.
TEST_F(ParticleNodeTest, OffsetsAlongTheCameraAxisAreTurnedAway) {
    ASSERT_NE(m_Env->GetCamera(), nullptr);
    _qdtParticleInfo info = ParticleInfo();
    info.emissionShape = 5;
    info.shape1 = 1.0f, info.shape2 = 1.0f;
    info.deathMode = 0;
    info.burstCount = 10;
    QmxSetRandSeed(3);
    // The camera on the x axis: offsets mostly along x are turned by three more draws.
    m_Env->GetCamera()->SetPosition(100.0f, 0.0f, 0.0f);
    QdtParticle* node = MakeParticle(info);
    node->Update(nullptr);
    RandomScript r(3);
    int turned = 0;
    for (int n = 0; n < 10; ++n) {
        QmxVector d{r.Range(-1, 1), r.Range(-1, 1), r.Range(-1, 1), 0};
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The radius is drawn although both ends are 1; the value is dropped, but its place in the
        // sequence counts.
        r.Range(1, 1);
        // The test is on the unit direction: with an x share above 0.8 in either sign the offset
        // counts as lying along the camera axis.
        if (std::fabs(d.x / l) > 0.8f) {
            r.Word(), r.Word(), r.Word();
            ++turned;
        }
        for (int i = 0; i < 6; ++i) r.Word();
    }
    // Makes sure that the seed reaches the turning branch at least once; otherwise the checks
    // below would pass without testing it.
    EXPECT_GT(turned, 0);
    EXPECT_EQ(QmxRandInt(0x7FFFFFFFu), int32_t(r.Word())) << "one turn draw per axis, only when near the axis";
    for (const _qdtParticleItem* p = node->GetLiveHead(); p != nullptr; p = p->next)
        EXPECT_NEAR(std::sqrt(qmx::LengthSq(p->position)), 1.0f, 1e-4) << "turns keep the radius";
}

// For the radial part the offset has length 2 and the speed is 3, so velocity is the position
// times 3 / 2 = 1.5.
TEST_F(ParticleNodeTest, RadialVelocityAndDrag) {
    _qdtParticleInfo info = ParticleInfo();
    info.emissionShape = 2;
    info.shape1 = info.shape2 = 2.0f;
    info.radialVelocity = 1;
    info.velocityStart = V(3, 0, 0), info.velocityEnd = V(3, 0, 0);
    info.deathMode = 0;
    QdtParticle* node = MakeParticle(info);
    node->Update(nullptr);
    const _qdtParticleItem* p = node->GetLiveHead();
    EXPECT_NEAR(p->velocity.x, p->position.x * 1.5f, 1e-4) << "along the offset, speed 3";
    EXPECT_NEAR(p->velocity.y, p->position.y * 1.5f, 1e-4);

    _qdtParticleInfo drag = ParticleInfo();
    drag.velocityStart = drag.velocityEnd = V(1, 0, 0);
    drag.drag = 0.5f;
    // With a single particle, the head of the live list is the same one in the three updates
    // below.
    drag.endMode = 1, drag.endLimit = 1.0f;
    drag.deathMode = 0;
    QdtParticle* damped = MakeParticle(drag);
    // The velocity is halved before each move: the first update leaves the particle at 0, the
    // second moves it by 0.5 and the third by 0.25, to 0.75.
    const float positions[3] = {0.0f, 0.5f, 0.75f};
    for (float expected : positions) {
        damped->Update(nullptr);
        EXPECT_FLOAT_EQ(damped->GetLiveHead()->position.x, expected);
    }
}

TEST_F(ParticleNodeTest, CoordinateModes) {
    struct Case {
        const char* what;
        int32_t mode;
        float drawnX;  // view-space centre after the parent moved from 5 to 9
        float vy;      // velocity y after the parent's quarter turn applied
    };
    const Case cases[] = {
        {"local particles follow the node", 0, 9.0f, 0.0f},
        {"velocity turned by the node", 1, 9.0f, 1.0f},
        {"world-space particles stay put", 2, 5.0f, 0.0f},
        {"above 3 acts as 0", 5, 9.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorded draws are shared by the cases, so they are cleared for the size check below
        // to count this case alone.
        m_Draws.clear();
        QdtRoot* parent = MakeParent();
        QmxMatrix* world = parent->GetWorldMatrix();
        // A quarter turn about z (x -> y) at (5, 0, 0).
        *world = nodetest::Identity();
        // Rows hold the images of the axes, so (1, 0, 0) becomes (0, 1, 0). This is why a velocity
        // along x shows up as y = 1 in mode 1.
        world->m[0][0] = 0, world->m[0][1] = 1, world->m[1][0] = -1, world->m[1][1] = 0;
        world->m[3][0] = 5.0f;
        _qdtParticleInfo info = ParticleInfo();
        info.coordinateMode = c.mode;
        info.velocityStart = info.velocityEnd = V(1, 0, 0);
        info.endMode = 1, info.endLimit = 1.0f;
        QdtParticle* node = MakeParticle(info, {}, parent);
        node->Update(nullptr);
        // Has to be read before the velocity is cleared below.
        EXPECT_NEAR(node->GetLiveHead()->velocity.y, c.vy, 1e-6);
        node->GetLiveHead();
        world->m[3][0] = 9.0f;
        _qdtParticleItem* p = const_cast<_qdtParticleItem*>(node->GetLiveHead());
        // Stops the particle, so that a change in its drawn centre can come just from the parent's
        // move from 5 to 9.
        p->velocity = QmxVector{0, 0, 0, 0};
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        ASSERT_EQ(m_Draws.size(), 1u);
        const auto v = VerticesOf(m_Draws[0]);
        // Vertices 0 and 5 of the two triangles are opposite corners of the quad, so their mean is
        // its centre.
        EXPECT_NEAR((v[0].x + v[5].x) * 0.5f, c.drawnX, 1e-4);
    }
}

// Recomputes the angle independently: the particle and the point one velocity behind it are
// projected to the screen, and the direction between them gives the angle. The two signs of vx
// cover both branches of the formula.
TEST_F(ParticleNodeTest, VelocityAlignedAngleFollowsTheScreenDirection) {
    QmxCameraRecord* camera = m_Env->GetCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetPosition(0.0f, 0.0f, -10.0f);
    camera->SetTarget(0.0f, 0.0f, 0.0f);
    m_Env->SetScreenSize(640, 480);
    _qdtParticleInfo info = ParticleInfo();
    info.velocityAligned = 1;
    // A spin large enough to show in the angle if it were added.
    info.spinStart = info.spinEnd = 1000;
    info.deathMode = 0;
    info.endMode = 1, info.endLimit = 1.0f;
    for (float vx : {1.0f, -1.0f}) {
        SCOPED_TRACE(vx);
        info.velocityStart = info.velocityEnd = V(vx, 0.5f, 0);
        QdtParticle* node = MakeParticle(info);
        node->Update(nullptr);
        node->Update(nullptr);
        const _qdtParticleItem* p = node->GetLiveHead();
        float ax, ay, bx, by;
        QmxVector behind = qmx::Sub(p->position, p->velocity);
        ASSERT_NE(m_Env->WorldToScreen(&p->position, 0.0f, &ax, &ay), 0);
        ASSERT_NE(m_Env->WorldToScreen(&behind, 0.0f, &bx, &by), 0);
        const float l = std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
        const float dx = (ax - bx) / l, dy = (ay - by) / l;
        // The arc cosine covers half a turn, so the sign of dx chooses the half: a positive dx
        // adds 32768, the other case uses the negated dy.
        const int32_t expected = dx > 0.0f ? QmxAcosAngle(dy) + 32768 : QmxAcosAngle(-dy);
        EXPECT_EQ(int32_t(node->GetQuads()[0].angle), expected) << "spin is not applied";
    }
}

TEST_F(ParticleNodeTest, ScaleByNodeAndTheAssistHook) {
    QdtRoot* parent = MakeParent();
    QmxMatrix* world = parent->GetWorldMatrix();
    world->m[0][0] = 2.0f;
    world->m[1][1] = 3.0f;
    _qdtParticleInfo info = ParticleInfo();
    info.scaleByNode = 1;
    info.height = 1.0f;
    info.burstCount = 2;
    nodetest::NodeOptions options;
    options.withList = true;
    options.colour = 0xFF00FF00u;
    QdtParticle* node = MakeParticle(info, options, parent);
    node->Update(nullptr);
    // The record's 2 x 1 is multiplied by the scale on the diagonal of the parent's matrix: 2 x 2
    // = 4 wide and 1 x 3 = 3 high.
    EXPECT_FLOAT_EQ(node->GetQuads()[0].width, 4.0f);
    EXPECT_FLOAT_EQ(node->GetQuads()[0].height, 3.0f);
    EXPECT_EQ(node->GetQuads()[0].colour, 0xFF00FF00u) << "the material colour is the base colour";
    ASSERT_NE(AttachAssist(node), nullptr);
    // The hook is attached after the first update, so this one covers the two particles already
    // alive and the two it emits, which makes four calls.
    node->Update(nullptr);
    EXPECT_EQ(nodetest::FakeAssist::calls, 4) << "once per live particle";
    const QmxParticleQuad& q = node->GetQuads()[0];
    // Without the hook this quad would be 4 x 3 in the material colour; the size, colour and
    // texture coordinates here show that the hook's changes reach the written entry.
    EXPECT_FLOAT_EQ(q.width, 2.0f);
    EXPECT_FLOAT_EQ(q.height, 0.75f);
    EXPECT_EQ(q.colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(q.uLeft, 0.5f);
    EXPECT_FLOAT_EQ(q.vBottom, 1.0f);
}

// One particle with one companion gives two entries: 2 x 6 = 12 vertices as triangles, or 2 as
// points. The batch flag delays the draw until the flush but leaves the counts the same.
TEST_F(ParticleNodeTest, QuadsShadedQuadsAndPointsWithCompanions) {
    struct Case {
        const char* what;
        int32_t drawMode;
        uint32_t flags;
        D3DPRIMITIVETYPE type;
        size_t vertices;
    };
    const Case cases[] = {
        {"quads", 0, 0, D3DPT_TRIANGLELIST, 12},
        {"shaded quads", 1, 0, D3DPT_TRIANGLELIST, 12},
        {"points", 2, 0, D3DPT_POINTLIST, 2},
        {"points, queued", 3, QMX_NODE_FLAG_BATCH, D3DPT_POINTLIST, 2},
        {"nothing for other modes", 4, 0, D3DPT_POINTLIST, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Draws.clear();
        _qdtParticleInfo info = ParticleInfo();
        info.drawMode = c.drawMode;
        info.companionCount = 1;
        info.companionOffsetStart = info.companionOffsetEnd = V(0, 7, 0);
        info.endMode = 1, info.endLimit = 1.0f;
        // The braces fill the first member of NodeOptions, which has to be the flags for the
        // queued case to work.
        QdtParticle* node = MakeParticle(info, {c.flags});
        ASSERT_FALSE(node->IsFailed());
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        if (c.flags != 0) {
            EXPECT_TRUE(m_Draws.empty());
            QmxQuimbelDrawManager_FlushGlobal();
        }
        if (c.vertices == 0) {
            EXPECT_TRUE(m_Draws.empty());
            continue;
        }
        ASSERT_EQ(m_Draws.size(), 1u);
        EXPECT_EQ(m_Draws[0].type, c.type);
        EXPECT_EQ(m_Draws[0].vertexCount, c.vertices);
        if (c.type == D3DPT_POINTLIST) {
            EXPECT_FLOAT_EQ(node->GetPoints()[1].y, 7.0f) << "the companion at its offset";
            // A point's size is the particle's width of 2.
            EXPECT_FLOAT_EQ(node->GetPoints()[0].size, 2.0f);
        }
    }
}

// The five steps run while the node is constructed, before a call to Update. Each emits one
// particle, and a particle does not age or move in the step that emits it, so the oldest has age 4
// and x = 4.
TEST_F(ParticleNodeTest, PrewarmRunsTheSimulationWithoutDrawData) {
    _qdtParticleInfo info = ParticleInfo();
    info.prewarmSteps = 5;
    info.velocityStart = info.velocityEnd = V(1, 0, 0);
    QdtParticle* node = MakeParticle(info);
    EXPECT_EQ(node->GetLiveCount(), 5);
    EXPECT_EQ(node->GetEntriesWritten(), 0);
    // New particles go to the head of the list, so the oldest is found at its tail.
    const _qdtParticleItem* oldest = node->GetLiveHead();
    while (oldest->next != nullptr) oldest = oldest->next;
    EXPECT_FLOAT_EQ(oldest->age, 4.0f);
    EXPECT_FLOAT_EQ(oldest->position.x, 4.0f);
    EXPECT_FLOAT_EQ(node->GetLiveHead()->age, 0.0f);
}

// An emitter that fails in its constructor can still be updated and drawn without effect. In the
// capacity case two entries per particle round 0x7FFFFFFF up to 0x80000000, one past the signed
// 32-bit range. In the byte cases the counts still fit, but not once multiplied by the element
// size.
TEST_F(ParticleNodeTest, FailedEmittersDoNothing) {
    struct Case {
        const char* what;
        int32_t maximum, companions;
        bool material, manager;
    };
    const Case cases[] = {
        {"no material", 10, 0, false, true},
        {"no draw manager", 10, 0, true, false},
        {"negative maximum", -1, 0, true, true},
        {"negative companions", 10, -2, true, true},
        {"capacity past 32 bits", 0x7FFFFFFF, 1, true, true},
        {"pool bytes past 32 bits", 0x7FFFFFF0, 0, true, true},
        {"companion bytes past 32 bits", 4, 0x10000000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtParticleInfo info = ParticleInfo();
        info.maximumParticles = c.maximum;
        info.companionCount = c.companions;
        nodetest::NodeOptions options;
        options.withMaterial = c.material;
        // The manager has to be gone before the node is made, because the failure is decided in
        // the constructor.
        if (!c.manager) QmxQuimbelDrawManager_DestroyGlobal();
        QdtParticle* node = MakeParticle(info, options);
        EXPECT_TRUE(node->IsFailed());
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        EXPECT_EQ(node->GetLiveCount(), 0);
        EXPECT_TRUE(m_Draws.empty());
        // The manager is global, so it is put back for the cases that follow.
        if (!c.manager) { ASSERT_TRUE(QmxQuimbelDrawManager_CreateGlobal(512)); }
    }
}

}  // namespace
