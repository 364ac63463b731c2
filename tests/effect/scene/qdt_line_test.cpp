// The line node: emission timing, strand steps (history shift, velocity rate and clamp, life),
// emitter shapes and the draw order of their random values, coordinate modes, the colour curve
// and the strips it draws.
#include <cmath>
#include <vector>

#include "strand_fixture.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qdt_line.h"

namespace {

using strandtest::RandomScript;
using strandtest::Vec;

// Base record for the tests in this file, each changing just the fields it studies. Fields not set
// here stay zero through the value initialisation, so there is no acceleration, no velocity rate,
// origin (0, 0, 0) and coordinate mode 0. A strand made from it starts at the origin and moves one
// unit along +X per update.
_qdtLineInfo LineInfo() {
    _qdtLineInfo i{};
    i.points = 3;
    i.emitterShape = 2;  // a box of size 0: the origin, after three draws
    i.width = 2.0f;
    i.emissionTime = -1.0f;
    i.interval = 1.0f;
    i.strandsPerEmission = 1;
    i.life = 100.0f;
    // Equal minimum and maximum make the random range zero wide, so the velocity is exact. The
    // node still draws a random value for it, which matters wherever a test replays the sequence.
    i.velocityMin[0] = i.velocityMax[0] = 1.0f;
    return i;
}

// Flattens the keys into the word layout that follows the record: the bits of the duration as a
// float, then the packed colour. Two words per key is what MakeLine relies on when it divides by
// two.
std::vector<uint32_t> ColourKeys(const std::vector<std::pair<float, uint32_t>>& keys) {
    std::vector<uint32_t> words;
    for (const auto& k : keys) {
        words.push_back(strandtest::FloatBits(k.first));
        words.push_back(k.second);
    }
    return words;
}

// Counts by walking the linked list, so the result is independent of the node's own counter and
// the two can be checked against each other.
int StrandCount(const QdtLine* node) {
    int n = 0;
    for (const _qdtLineItem* s = node->GetStrands(); s != nullptr; s = s->next) ++n;
    return n;
}

class LineNodeTest : public strandtest::StrandNodeTest {
protected:
    // The record is taken by value because the key count is filled in here from the word list; a
    // value set by the caller is overwritten. With no keys the count is 0, and without a parent
    // argument the node is made under a null parent.
    QdtLine* MakeLine(_qdtLineInfo info, const std::vector<uint32_t>& keys = {}, uint32_t material = 0xFFFFFFFFu,
                      QmxQuimbel* parent = nullptr) {
        info.colorKeyCount = uint32_t(keys.size() / 2);
        return MakeUnder<QdtLine>(parent, BoundRecord(QMX_NODE_TYPE_LINE, info, keys, material));
    }
};

// Checks when strands are emitted. LineInfo gives them a life of 100, so none dies in these few
// updates and the live count equals the number emitted so far.
TEST_F(LineNodeTest, EmissionTimeIntervalAndTheFirstUpdate) {
    struct Case {
        const char* what;
        float emissionTime, interval;
        std::vector<int> strandsAfterFrame;  // strands alive after updates 1, 2, ...
    };
    // With interval 2 the strands come in updates 1, 3 and 5. With emission time 2.5 and interval
    // 1 the elapsed time is 1, 2 and 3 in the first three updates, and 3 is past 2.5, so the count
    // stays at 2. Of the negative times tested, -1 is the endless one, while -2 emits nothing.
    const Case cases[] = {
        {"-1 emits for ever, first update at once", -1.0f, 2.0f, {1, 1, 2, 2, 3, 3}},
        {"another negative time never emits", -2.0f, 1.0f, {0, 0, 0}},
        {"interval 0 emits every frame", -1.0f, 0.0f, {1, 2, 3, 4}},
        {"stops once the elapsed time passes the emission time", 2.5f, 1.0f, {1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtLineInfo info = LineInfo();
        info.emissionTime = c.emissionTime;
        info.interval = c.interval;
        QdtLine* node = MakeLine(info);
        ASSERT_FALSE(node->IsFailed());
        EXPECT_EQ(node->GetTag(), VoMakeTag("MPBE"));
        for (size_t f = 0; f < c.strandsAfterFrame.size(); ++f) {
            node->Update(nullptr);
            EXPECT_EQ(StrandCount(node), c.strandsAfterFrame[f]) << "frame " << f + 1;
            EXPECT_EQ(node->GetLiveCount(), c.strandsAfterFrame[f]);
        }
    }
}

// Compares the node with a small model of the motion kept in this test. The model records each
// head position, and the strand's history must be the newest of them, latest first.
TEST_F(LineNodeTest, HeadMotionWithVelocityRateScaleClampAndHistoryShift) {
    struct Case {
        const char* what;
        float rate;
        int32_t clamp;
    };
    // With rate -0.5 the scale over ages 1 to 5 is 0.5, 0, -0.5, -1 and -1.5. Clamped, x goes to
    // 0.5 and stays there; unclamped, it runs 0.5, 0.5, 0, -1, -2.5.
    const Case cases[] = {
        {"no rate", 0.0f, 0},
        {"clamped negative rate stops the velocity", -0.5f, 1},
        {"unclamped negative rate reverses it", -0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtLineInfo info = LineInfo();
        info.points = 4;
        info.emissionTime = 1.0f;  // one strand
        info.velocityRate = c.rate;
        info.scaleClamp = c.clamp;
        info.accelerationMin[1] = info.accelerationMax[1] = 0.25f;
        QdtLine* node = MakeLine(info);
        // The list begins with the start point, because the strand is emitted and moved within the
        // same update: after the first one the head is already one step away and the start is in
        // entry 1.
        std::vector<Vec> heads{{0, 0, 0}};
        float age = 0.0f;
        for (int f = 0; f < 5; ++f) {
            node->Update(nullptr);
            // The age grows before the scale is worked out, so the first step already uses age 1.
            // Computing the scale first would give a full step of 1 instead of 0.5 for rate -0.5.
            age += 1.0f;
            float scale = c.rate * age + 1.0f;
            if (c.clamp == 1 && scale <= 0.0f) scale = 0.0f;
            Vec h = heads.back();
            // The scale applies to the original velocity of 1 in each step and is not accumulated
            // from step to step.
            h.x += 1.0f * scale;
            // Acceleration contributes its value times the age and is not touched by the scale.
            // Over five updates y becomes 0.25, 0.75, 1.5, 2.5 and 3.75.
            h.y += 0.25f * age;
            heads.push_back(h);
            const _qdtLineItem* s = node->GetStrands();
            ASSERT_NE(s, nullptr);
            for (int j = 0; j < 4; ++j) {
                // Entries the strand has not reached yet repeat the start point, hence the index
                // held at 0. After the first update the model has two positions, so entry 0 is
                // position 1 and entries 1 to 3 are position 0.
                const Vec e = heads[size_t(std::max(0, int(heads.size()) - 1 - j))];
                EXPECT_NEAR(s->history[j].x, e.x, 1e-5) << "frame " << f << " entry " << j;
                EXPECT_NEAR(s->history[j].y, e.y, 1e-5) << "frame " << f << " entry " << j;
            }
        }
    }
}

// A strand whose life has run out is marked dead but kept in the list until the next update, so
// its last state can still be drawn. Freeing it in the update that ends its life would make a
// strand of life 0 invisible.
TEST_F(LineNodeTest, StrandOfLifeZeroIsDrawnOnceThenFreed) {
    _qdtLineInfo info = LineInfo();
    info.emissionTime = 1.0f;
    info.life = 0.0f;
    QdtLine* node = MakeLine(info);
    node->Update(nullptr);
    ASSERT_NE(node->GetStrands(), nullptr);
    EXPECT_EQ(node->GetStrands()->dead, 1);
    // Three history entries give two vertices each, and two repeated vertices join the strand to
    // its neighbours: (3 + 1) * 1 * 2 = 8. The same number must reach the draw call below.
    EXPECT_EQ(node->GetBatchVertexCount(), (3 + 1) * 1 * 2);
    node->Draw(nullptr, nullptr, 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].vertexCount, 8u);
    node->Update(nullptr);
    EXPECT_EQ(node->GetStrands(), nullptr);
    EXPECT_EQ(node->GetBatchVertexCount(), 0);
    node->Draw(nullptr, nullptr, 1);
    // The count is still 1 from the earlier draw, so drawing a node with no strands issued
    // nothing.
    EXPECT_EQ(m_Draws.size(), 1u);
}

// Replays the emitter's random values with a RandomScript started from the same seed. The expected
// start point comes out right just when the node draws the same number of values, with the same
// limits and in the same order, so a change of order in the node shows up here as a wrong
// position.
TEST_F(LineNodeTest, EmitterShapesDrawTheirValuesInOrder) {
    struct Case {
        const char* what;
        int32_t shape;
    };
    const Case cases[] = {{"sphere surface", 1}, {"box volume", 2}, {"box surface", 3}, {"upper hemisphere", 4},
                          {"ring XY", 5},        {"ring YZ", 6},    {"ring ZX", 7},     {"ball", 0},
                          {"other: ball", 12}};
    for (const Case& c : cases) {
        // Several seeds give the box surface the chance to land on different faces and the other
        // shapes on different directions.
        for (uint32_t seed : {7u, 8u, 9u, 10u, 11u, 12u}) {
            SCOPED_TRACE(testing::Message() << c.what << " seed " << seed);
            _qdtLineInfo info = LineInfo();
            info.emitterShape = c.shape;
            info.emissionTime = 1.0f;
            info.velocityMin[0] = info.velocityMax[0] = 0.0f;
            info.origin[0] = 10.0f, info.origin[1] = 20.0f, info.origin[2] = 30.0f;
            info.radius = 4.0f, info.radiusMin = 2.0f, info.radiusMax = 3.0f;
            info.box[0] = 2.0f, info.box[1] = 4.0f, info.box[2] = 6.0f;
            QdtLine* node = MakeLine(info);
            // The seed is set after construction and directly before the update, so the first
            // value the update draws lines up with the first value of the script.
            QmxSetRandSeed(seed);
            node->Update(nullptr);
            RandomScript r(seed);
            const Vec o{10.0f, 20.0f, 30.0f};
            Vec e = o;
            if (c.shape == 1) {
                const Vec d = strandtest::Direction(r);
                e = {o.x + d.x * 4.0f, o.y + d.y * 4.0f, o.z + d.z * 4.0f};
            } else if (c.shape == 2 || c.shape == 3) {
                // The surface draws its face before any coordinate, while the volume draws no face
                // at all. Face 3, for example, has 3 / 2 = 1 and an odd number, so y is fixed at
                // 20 - 4 / 2 = 18.
                const int face = c.shape == 3 ? r.Int(5) : -1;
                float* axis[3] = {&e.x, &e.y, &e.z};
                const float box[3] = {2.0f, 4.0f, 6.0f};
                // Axes go in the order X, Y, Z. The axis fixed by the face takes no random value,
                // so a surface point uses one face and two coordinates, whereas a volume point
                // uses three coordinates. A free X coordinate starts from 10 - 1 = 9 and spans the
                // box width of 2.
                for (int a = 0; a < 3; ++a) {
                    // Face 0 is +X, 1 is -X, then Y and Z.
                    if (face >= 0 && face / 2 == a) *axis[a] += (face % 2 == 0 ? 1.0f : -1.0f) * box[a] / 2.0f;
                    else *axis[a] = *axis[a] - box[a] / 2.0f + r.Float(box[a]);
                }
            } else if (c.shape == 4) {
                // Here the direction is drawn before the radius; the ball in the last branch does
                // it the other way round.
                const Vec d = strandtest::Direction(r);
                const float radius = r.Range(2.0f, 3.0f);
                // The absolute value folds the lower half upward, so y never falls below the
                // origin's 20.
                e = {o.x + radius * d.x, o.y + std::fabs(radius * d.y), o.z + radius * d.z};
            } else if (c.shape >= 5 && c.shape <= 7) {
                // The rings draw the radius first and then one integer angle, from which both sine
                // and cosine are taken.
                const float radius = r.Range(2.0f, 3.0f);
                float s = 0.0f, k = 1.0f;
                QmxSinCosAngle(r.Int(0xFFFE), &s, &k);
                if (c.shape == 5) e = {o.x + radius * k, o.y + radius * s, o.z};
                if (c.shape == 6) e = {o.x, o.y + radius * k, o.z + radius * s};
                // The ZX ring subtracts the sine on Z, unlike the other two rings, which add it;
                // this fixes which way the angle runs.
                if (c.shape == 7) e = {o.x + radius * k, o.y, o.z - radius * s};
            } else {
                // The ball scales a direction by a radius between 0 and 4, and ignores radiusMin
                // and radiusMax. An unknown shape number, such as 12, takes this branch too.
                const float radius = r.Float(4.0f);
                const Vec d = strandtest::Direction(r);
                e = {o.x + d.x * radius, o.y + d.y * radius, o.z + d.z * radius};
            }
            const _qdtLineItem* s = node->GetStrands();
            ASSERT_NE(s, nullptr);
            // Entry 1 still holds the start point after the first step.
            EXPECT_NEAR(s->history[1].x, e.x, 1e-4);
            EXPECT_NEAR(s->history[1].y, e.y, 1e-4);
            EXPECT_NEAR(s->history[1].z, e.z, 1e-4);
        }
    }
}

// Gives the components different ranges so that a draw in the wrong order lands in the wrong
// component, then checks how the velocity mode chooses the velocity.
TEST_F(LineNodeTest, VelocityAndAccelerationDrawZYXAndRadialMode) {
    _qdtLineInfo info = LineInfo();
    info.emissionTime = 1.0f;
    info.velocityMin[0] = 1, info.velocityMin[1] = 2, info.velocityMin[2] = 3;
    info.velocityMax[0] = 2, info.velocityMax[1] = 4, info.velocityMax[2] = 6;
    info.accelerationMin[0] = -1, info.accelerationMax[0] = 1;
    info.accelerationMin[2] = 5, info.accelerationMax[2] = 6;
    QdtLine* node = MakeLine(info);
    QmxSetRandSeed(31);
    node->Update(nullptr);
    RandomScript r(31);
    // Skips the three values the box emitter draws for the start point. They are drawn even though
    // the box has size 0, and without this the velocity values would be read three places early.
    for (int i = 0; i < 3; ++i) r.Float(0.0f);
    // Each component is a draw over max - min, shifted by min: Z covers 3 to 6, Y 2 to 4 and X 1
    // to 2. The initialisers run from left to right, which gives the order Z, Y, X.
    const float vz = r.Float(3.0f) + 3.0f, vy = r.Float(2.0f) + 2.0f, vx = r.Float(1.0f) + 1.0f;
    // The Y acceleration has an empty range but still uses up a draw; leaving it out would shift
    // the X value.
    const float az = r.Float(1.0f) + 5.0f, ay = r.Float(0.0f), ax = r.Float(2.0f) - 1.0f;
    const _qdtLineItem* s = node->GetStrands();
    // The stored velocity is still the drawn one after a step with acceleration, because the step
    // adds the acceleration to the position and leaves this field alone.
    EXPECT_FLOAT_EQ(s->velocity.x, vx);
    EXPECT_FLOAT_EQ(s->velocity.y, vy);
    EXPECT_FLOAT_EQ(s->velocity.z, vz);
    EXPECT_FLOAT_EQ(s->acceleration.x, ax);
    EXPECT_FLOAT_EQ(s->acceleration.y, ay);
    EXPECT_FLOAT_EQ(s->acceleration.z, az);

    struct Case {
        const char* what;
        int32_t mode;
        int32_t shape;
        bool zero;
    };
    // Shape 5 with both radii 2 puts the start point on a ring around the origin, so the radial
    // direction is defined. The unknown mode gives zero velocity even though LineInfo sets an X
    // velocity of 1.
    const Case modes[] = {{"radial from the origin", 1, 5, false}, {"unknown mode: at rest", 7, 5, true}};
    for (const Case& c : modes) {
        SCOPED_TRACE(c.what);
        _qdtLineInfo radial = LineInfo();
        radial.emissionTime = 1.0f;
        radial.emitterShape = c.shape;
        radial.radiusMin = radial.radiusMax = 2.0f;
        radial.velocityMode = c.mode;
        radial.speedMin = radial.speedMax = 3.0f;
        QdtLine* n = MakeLine(radial);
        n->Update(nullptr);
        const _qdtLineItem* strand = n->GetStrands();
        const float speed = std::sqrt(qmx::LengthSq(strand->velocity));
        EXPECT_NEAR(speed, c.zero ? 0.0f : 3.0f, 1e-5);
        // The Z part of the cross product is zero when velocity and start point are parallel,
        // whatever their lengths.
        if (!c.zero) {
            // Along the start point's direction from the origin.
            EXPECT_NEAR(strand->velocity.x * strand->history[1].y - strand->velocity.y * strand->history[1].x, 0.0f,
                        1e-4);
        }
    }
}

// Covers the two ways a start point can be placed: relative to the camera, and through the
// parent's matrix according to the coordinate mode.
TEST_F(LineNodeTest, CameraRelativeOriginAndCoordinateModes) {
    Camera({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
    _qdtLineInfo info = LineInfo();
    info.emissionTime = 1.0f;
    info.cameraRelative = 1;
    info.origin[0] = 2.0f, info.origin[1] = 3.0f, info.origin[2] = 4.0f;
    info.velocityMin[0] = info.velocityMax[0] = 0.0f;
    QdtLine* node = MakeLine(info);
    node->Update(nullptr);
    // view (0, 0, 1), right (-1, 0, 0): o = camera + right * 2 + (0, 3, 0) - view * 4.
    EXPECT_NEAR(node->GetStrands()->history[1].x, -2.0f, 1e-5);
    EXPECT_NEAR(node->GetStrands()->history[1].y, 3.0f, 1e-5);
    EXPECT_NEAR(node->GetStrands()->history[1].z, -14.0f, 1e-5);

    // A parent turned a quarter about Z and moved by (100, 0, 0).
    QmxMatrix turn = nodetest::Identity();
    // Positions are row vectors here, so row 0 is where the X axis goes: +X turns into +Y. The
    // start (5, 0, 0) becomes (0, 5, 0), and row 3 then moves it to (100, 5, 0).
    turn.m[0][0] = 0, turn.m[0][1] = 1, turn.m[1][0] = -1, turn.m[1][1] = 0;
    turn.m[3][0] = 100.0f;
    struct Case {
        int32_t mode;
        Vec start, velocity;
    };
    // Mode 0 transforms neither value, mode 1 the velocity, mode 2 the start point, and mode 3
    // both. The velocity is turned but not moved: it becomes (0, 1, 0), without the 100 of the
    // translation.
    const Case cases[] = {{0, {5, 0, 0}, {1, 0, 0}},
                          {1, {5, 0, 0}, {0, 1, 0}},
                          {2, {100, 5, 0}, {1, 0, 0}},
                          {3, {100, 5, 0}, {0, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Drops the draws of the previous case so that the count of one below belongs to this
        // node.
        m_Draws.clear();
        _qdtLineInfo m = LineInfo();
        m.emissionTime = 1.0f;
        m.coordinateMode = c.mode;
        m.origin[0] = 5.0f;
        QdtLine* n = MakeLine(m, {}, 0xFFFFFFFFu, Parent(turn));
        n->Update(nullptr);
        const _qdtLineItem* s = n->GetStrands();
        EXPECT_NEAR(s->history[1].x, c.start.x, 1e-4);
        EXPECT_NEAR(s->history[1].y, c.start.y, 1e-4);
        EXPECT_NEAR(s->velocity.x, c.velocity.x, 1e-5);
        EXPECT_NEAR(s->velocity.y, c.velocity.y, 1e-5);
        n->Draw(nullptr, nullptr, 1);
        ASSERT_EQ(m_Draws.size(), 1u);
        // The vertices sit where the strand is, in the strand's own space.
        const auto v = LastStrip();
        ASSERT_EQ(v.size(), 8u);
        // Vertices 0 and 2 are the two sides of the first history entry, so their midpoint is the
        // entry itself.
        EXPECT_NEAR((v[0].x + v[2].x) / 2.0f, s->history[0].x, 1e-3);
        // World-space strands (modes 2 and 3) are drawn without the node's matrix.
        EXPECT_EQ(m_Qmx->GetWorldMatrix()->_41, c.mode >= 2 ? 0.0f : 100.0f);
    }
}

// Checks the colour lookup by time. A key's duration is the time taken to blend into it from the
// key before, which is why the first duration has no blend of its own.
TEST_F(LineNodeTest, ColourCurveBlendsLoopsAndTakesTheMaterial) {
    // Durations: the first only adds to the length (2 + 4 + 4 = 10).
    const auto keys = ColourKeys({{2.0f, 0xFF000000u}, {4.0f, 0xFF0000FFu}, {4.0f, 0x80FF00FFu}});
    struct Case {
        const char* what;
        int32_t loop;
        float t;
        uint32_t colour;
    };
    // Channels are blended separately and cut down to whole numbers. At time 6, halfway from key 1
    // to key 2, alpha is 255 - 63.5 = 191.5, giving 0xBF, and red is 127.5, giving 0x7F. Looped,
    // time 12 becomes 12 - 10 = 2 and time 26 becomes 26 - 20 = 6.
    const Case cases[] = {
        {"start", 0, 0.0f, 0xFF000000u},
        {"half into key 1", 0, 2.0f, 0xFF00007Fu},
        {"key 1", 0, 4.0f, 0xFF0000FFu},
        {"half into key 2", 0, 6.0f, 0xBF7F00FFu},
        {"past the end holds the last key", 0, 25.0f, 0x80FF00FFu},
        {"looped by the whole length, first key included", 1, 12.0f, 0xFF00007Fu},
        {"looped twice", 1, 26.0f, 0xBF7F00FFu},
    };
    QdtLine* node = MakeLine(LineInfo(), keys);
    ASSERT_FALSE(node->IsFailed());
    EXPECT_FLOAT_EQ(node->GetCurveLength(), 10.0f);
    QdtLine* looped = nullptr;
    {
        _qdtLineInfo info = LineInfo();
        info.colorLoop = 1;
        looped = MakeLine(info, keys);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ((c.loop != 0 ? looped : node)->EvalColor(c.t), c.colour);
    }
    // A looping curve of no length does not wrap (and does not hang).
    _qdtLineInfo still = LineInfo();
    still.colorLoop = 1;
    QdtLine* flat = MakeLine(still, ColourKeys({{0.0f, 0xFF112233u}, {0.0f, 0xFF445566u}}));
    // With both durations 0, time 5 is past the end and the last key holds.
    EXPECT_EQ(flat->EvalColor(5.0f), 0xFF445566u);
    QdtLine* one = MakeLine(LineInfo(), ColourKeys({{3.0f, 0x11223344u}}));
    // A single key has nothing to blend from, so its colour holds even at time 1, before its
    // duration of 3 is over.
    EXPECT_EQ(one->EvalColor(1.0f), 0x11223344u);
    // Without keys the curve counts as white, leaving just the white material.
    EXPECT_EQ(MakeLine(LineInfo())->EvalColor(1.0f), 0xFFFFFFFFu);
    // The material multiplies each channel.
    QdtLine* tinted = MakeLine(LineInfo(), ColourKeys({{1.0f, 0xFFFFFFFFu}}), 0x80FF0000u);
    // White times the material gives the material back exactly, including its alpha of 0x80.
    EXPECT_EQ(tinted->EvalColor(0.0f), 0x80FF0000u);
}

// Checks the vertex layout of two strands sent as one strip, with the repeated vertices that
// separate them.
TEST_F(LineNodeTest, RibbonStripsJoinStrandsAndFaceTheCamera) {
    Camera({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
    _qdtLineInfo info = LineInfo();
    info.points = 3;
    info.emissionTime = 2.0f;
    info.interval = 0.0f;  // two strands
    QdtLine* node = MakeLine(info, ColourKeys({{1.0f, 0xFF336699u}}));
    node->Update(nullptr);
    node->Update(nullptr);
    ASSERT_EQ(node->GetLiveCount(), 2);
    EXPECT_EQ(node->GetBatchVertexCount(), (3 + 1) * 2 * 2);
    node->Draw(nullptr, nullptr, 1);
    const auto v = LastStrip();
    ASSERT_EQ(v.size(), 16u);
    for (int strand = 0; strand < 2; ++strand) {
        SCOPED_TRACE(strand);
        const auto* s = node->GetStrands();
        if (strand == 1) s = s->next;
        // Each strand takes (3 + 1) * 2 = 8 vertices, in list order. The repeated first and last
        // vertices make triangles without area, so nothing is drawn between the strands.
        const size_t b = size_t(strand) * 8;
        // A, A again, B per first entry; A, B per entry; the last B again.
        EXPECT_EQ(v[b].x, v[b + 1].x);
        EXPECT_EQ(v[b].y, v[b + 1].y);
        EXPECT_EQ(v[b + 6].x, v[b + 7].x);
        // The layout is A A B, A B, A B B. The v coordinate is entry / (points - 1), that is 0,
        // 0.5 and 1, and u is 0 on side A and 1 on side B; a repeated vertex copies both.
        const float expectedV[8] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};
        const float expectedU[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
        for (size_t k = 0; k < 8; ++k) {
            EXPECT_FLOAT_EQ(v[b + k].v, expectedV[k]) << k;
            EXPECT_FLOAT_EQ(v[b + k].u, expectedU[k]) << k;
            EXPECT_EQ(v[b + k].colour, 0xFF336699u);
        }
        // The strand runs along X toward a camera on -Z: the side is along Y, half the width.
        EXPECT_NEAR(v[b].x, s->history[0].x, 1e-4);
        // The width is measured at the head. The strand emitted in the second update has moved
        // once, so its two older entries still coincide at the start point.
        EXPECT_NEAR(std::fabs(v[b].y - v[b + 2].y), 2.0f, 1e-4);
    }
}

// A ribbon needs at least two points to have a segment, and a material to be drawn with. A refused
// node must still accept Update and Draw, staying without strands and drawing nothing.
TEST_F(LineNodeTest, RecordsWithoutARibbonAreRefused) {
    for (int32_t points : {1, 0, -3}) {
        _qdtLineInfo info = LineInfo();
        info.points = points;
        QdtLine* node = MakeLine(info);
        EXPECT_TRUE(node->IsFailed()) << points;
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        EXPECT_EQ(node->GetStrands(), nullptr);
    }
    nodetest::NodeOptions noMaterial;
    noMaterial.withMaterial = false;
    _qdtLineInfo info = LineInfo();
    EXPECT_TRUE(MakeUnder<QdtLine>(nullptr, BoundRecord(QMX_NODE_TYPE_LINE, info, {}, 0xFFFFFFFFu, noMaterial))
                    ->IsFailed());
    // Checked once at the end, since the draw list gathers the calls of all the nodes above.
    EXPECT_TRUE(m_Draws.empty());
}

}  // namespace
