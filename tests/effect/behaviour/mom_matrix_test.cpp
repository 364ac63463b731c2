// MomMatrix, MomTurnCamera and MomMatrixErase on a real node: waveforms, channel timing, random
// sources, translate modes, rotation and scale rules, camera-facing steps and target rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effect/behaviour/mom_matrix.h"
#include "effect/behaviour/mom_matrix_math.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "mom_blocks.h"
#include "support/effect/random_script.h"

namespace {

using momtest::Channel;
using testsupport::BehaviourTest;
using testsupport::MomApplied;
using testsupport::MomBlock;
using testsupport::MomIdentity;
using testsupport::MomPtr;
using testsupport::MomRef;
using testsupport::MomSetDesc;

// The anchor goes to MakeAlone and is added to the expected seeds. With sibling number 0, seed A
// is 7, so component k of a draw reads noise entry 7 + k.
constexpr int32_t kAnchor = 7;

// Rebuilds the behaviour's table draw for the expected values. The mask keeps an index past 255
// inside the table, and 0.003921569 is about 1/255, so entry 0 gives lo and entry 255 gives hi.
// With lo 10 and hi 20, an entry of 51 gives 12.
float MomNoise(int32_t index, float lo, float hi) {
    return lo + (hi - lo) * (static_cast<float>(qmx::NoiseTable()[index & 255]) * 0.003921569f);
}

using momtest::Vec;

// Compares x, y and z only; w is left out, so a vector read from a matrix row and one built by Vec
// can be compared whatever their w holds.
void ExpectMomVec(const QmxVector& v, const QmxVector& e, float tolerance, const std::string& what) {
    EXPECT_NEAR(v.x, e.x, tolerance) << what;
    EXPECT_NEAR(v.y, e.y, tolerance) << what;
    EXPECT_NEAR(v.z, e.z, tolerance) << what;
}

// Matrices here are row based: rows 0 to 2 are the X, Y and Z axes and row 3 is the translation.
QmxVector MomRow(const QmxMatrix& m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f};
}

// Shared helpers for the matrix tests. MakeMatrix builds a behaviour from channel descriptions,
// Step or Steps runs it, and the tests then read the returned world and output matrices, or the
// raw channel value through ValueOf when the channel applies nothing.
class MomMatrixTest : public BehaviourTest {
protected:
    // Plays a set whose node carries one MomMatrix of the channels (and two matrix essences)
    // and returns a fresh instance of it.
    MomPtr MakeMatrix(const std::vector<Channel>& channels, int32_t target = 0, int32_t hint = -1) {
        // The two EscMatrix essences are there so that the target and hint tests have parts 0 and
        // 1 to move; the other tests leave target and hint at their defaults and act on the world
        // matrix.
        return MakeAlone(MomMatrix::kTypeId, "m", momtest::MatrixBlocks("m", channels, target),
                         {{EscMatrix::kTypeId, {}}, {EscMatrix::kTypeId, {}}}, hint, kAnchor);
    }
    // Hands the same world to every step, so the result shows what the last frame did and not a
    // sum over all frames. A count of 0 returns a zeroed MomApplied.
    MomApplied Steps(QmxMomentum* b, int count, const QmxMatrix& world = MomIdentity()) {
        MomApplied last{};
        for (int i = 0; i < count; ++i) last = Step(b, world);
        return last;
    }
    // The static_cast checks nothing, so b must be a MomMatrix, and i must name one of its
    // channels because the returned pointer is dereferenced at once.
    const QmxVector& ValueOf(QmxMomentum* b, int32_t i = 0) {
        return *static_cast<MomMatrix*>(b)->GetChannelValue(i);
    }
};

// One turn is 65536 units. 10 degrees is 1820.4 and truncates to 1820; 361 is first reduced to 1
// degree, giving 182. Exactly 360 is not reduced and stays 65536, and negative angles are not
// reduced either: -400 gives -72817.8, which truncates toward zero to -72817.
TEST(MomAngles, DegreesReduceAboveOneTurnAndTruncate) {
    const struct {
        float degrees;
        int32_t units;
    } cases[] = {{90, 16384}, {10, 1820}, {0.5f, 91}, {45.5f, 8283}, {360, 65536}, {361, 182}, {720.5f, 91},
                 {-400, -72817}};
    for (const auto& c : cases) EXPECT_EQ(qmx::mom::DegreesToAngle(c.degrees), c.units) << c.degrees;
}

TEST_F(MomMatrixTest, WaveformValues) {
    // Kind 50 computes a value and applies nothing; the value is read after `steps` frames
    // (computed at clock steps - 1).
    struct Case {
        const char* name;
        Channel channel;
        int steps;
        QmxVector expected;
    };
    Channel constant;
    constant.kind = 50, constant.a = Vec(2, 3, 4);
    Channel linear;
    // Linear counts time from its start. After 16 frames the clock was 15, so 5 x (1, 0, -2) gives
    // (5, 0, -10); at or before clock 10 the value is zero.
    linear.kind = 50, linear.waveform = 1, linear.start = 10, linear.a = Vec(1, 0, -2);
    Channel accelerated;
    // This waveform counts the frames played, one more than the clock that linear uses. After 5
    // frames t is 5, so x is 1 x 5 + 2 x 25 / 2 = 30 and z is 25 / 2 = 12.5.
    accelerated.kind = 50, accelerated.waveform = 2, accelerated.a = Vec(1, 0, 0), accelerated.b = Vec(2, 0, 1);
    Channel sine;
    // The sine swings between A and B around their midpoint. With period 4, clock 1 is the crest
    // and gives A, (2, 0, 0); clock 2 is the zero crossing and gives the midpoint, (1, 2, 0).
    sine.kind = 50, sine.waveform = 3, sine.a = Vec(2, 0, 0), sine.b = Vec(0, 4, 0), sine.period = 4;
    Channel randomA;
    randomA.kind = 50, randomA.waveform = 4, randomA.a = Vec(0, 10, 20), randomA.aMax = Vec(10, 20, 40);
    Channel oneDraw = randomA;
    // With one draw, y and z copy the x result, range included: all three come from noise entry 0
    // within 0 to 10, and the ranges given for y and z play no part.
    oneDraw.oneDraw = 1;
    Channel drift;
    drift.kind = 50, drift.waveform = 5, drift.randomSource = 1, drift.a = Vec(1, 1, 1), drift.aMax = Vec(3, 5, 7);
    Channel randomAccel;
    // A takes noise entries 0 to 2 after the seed and B entries 3 to 5. Two frames give t = 2, so
    // A is doubled and B x t x t / 2 is also twice B.
    randomAccel.kind = 50, randomAccel.waveform = 6, randomAccel.a = Vec(0, 0, 0), randomAccel.aMax = Vec(1, 2, 3);
    randomAccel.b = Vec(1, 1, 1), randomAccel.bMax = Vec(2, 2, 2);
    Channel randomSine;
    randomSine.kind = 50, randomSine.waveform = 7, randomSine.a = Vec(2, 2, 2), randomSine.aMax = Vec(4, 4, 4);
    randomSine.period = 4, randomSine.periodMax = 8, randomSine.phase = 0, randomSine.phaseMax = 90;
    Channel screen;
    // The period pair serves as fractions of the screen here: 640 x 0.5 = 320 and 480 x 0.25 =
    // 120, which is why the screen size is fixed before the loop.
    screen.kind = 50, screen.waveform = 100, screen.period = 0.5f, screen.periodMax = 0.25f;

    const int32_t seedA = kAnchor;  // sibling number 0 plus the anchor argument
    auto a = [&](int32_t k, float lo, float hi) { return MomNoise(seedA + k, lo, hi); };
    // The phase draw uses entry 7 after the seed. At clock 0 the period has no influence, so the
    // phase alone sets the sine, and B being zero leaves A / 2 + A / 2 x sine.
    const float sineAngle = a(7, 0, 90);
    const float sineFactor = QmxSinAngle(qmx::mom::DegreesToAngle(sineAngle));
    const QmxVector sineA = Vec(a(0, 2, 4), a(1, 2, 4), a(2, 2, 4));
    const Case cases[] = {
        {"constant", constant, 3, Vec(2, 3, 4)},
        {"linear before its start", linear, 10, Vec(0, 0, 0)},
        {"linear at 10", linear, 11, Vec(0, 0, 0)},
        {"linear at 15", linear, 16, Vec(5, 0, -10)},
        {"accelerated", accelerated, 5, Vec(5 + 25, 0, 12.5f)},
        {"sine at a quarter period", sine, 2, Vec(2, 0, 0)},
        {"sine at half a period", sine, 3, Vec(1, 2, 0)},
        {"random A", randomA, 1, Vec(a(0, 0, 10), a(1, 10, 20), a(2, 20, 40))},
        {"one draw", oneDraw, 1, Vec(a(0, 0, 10), a(0, 0, 10), a(0, 0, 10))},
        {"random velocity", randomAccel, 2,
         Vec(2 * a(0, 0, 1) + 2 * a(3, 1, 2), 2 * a(1, 0, 2) + 2 * a(4, 1, 2), 2 * a(2, 0, 3) + 2 * a(5, 1, 2))},
        {"random sine at clock 0", randomSine, 1,
         Vec(sineA.x / 2 + sineA.x / 2 * sineFactor, sineA.y / 2 + sineA.y / 2 * sineFactor,
             sineA.z / 2 + sineA.z / 2 * sineFactor)},
        {"screen", screen, 1, Vec(320, 120, 0)},
    };
    g_QmxEnv->SetScreenSize(640, 480);
    for (const Case& c : cases) {
        MomPtr b = MakeMatrix({c.channel});
        ASSERT_NE(b, nullptr) << c.name;
        Steps(b.get(), c.steps);
        ExpectMomVec(ValueOf(b.get()), c.expected, 1e-3f, c.name);
    }

    // Seed source B: the birth time truncated plus the anchor argument; 3 frames of drift.
    MomPtr b = MakeMatrix({drift});
    // The birth time belongs to the node of the set just played, so it has to be read after
    // MakeMatrix.
    const int32_t seedB = static_cast<int32_t>(Node()->GetBirthTime()) + kAnchor;
    Steps(b.get(), 3);
    ExpectMomVec(ValueOf(b.get()),
              Vec(3 * MomNoise(seedB, 1, 3), 3 * MomNoise(seedB + 1, 1, 5), 3 * MomNoise(seedB + 2, 1, 7)), 1e-4f, "seed B");

    // Time source 1: the core's total time instead of the behaviour clock.
    Channel coreTimed = linear;
    // The copied start of 10 is cleared so that no time is subtracted. A.x is 1, so the value's x
    // equals the time source itself.
    coreTimed.start = 0, coreTimed.timeSource = 1;
    b = MakeMatrix({coreTimed});
    Step(b.get());
    EXPECT_FLOAT_EQ(ValueOf(b.get()).x, QmxMomGetCoreTime(Node()));
}

// Random source 2 draws its vector at construction and keeps it, while source 3 draws a new one
// every frame. The script replays the generator from the same seed, so it must be consumed in the
// order the behaviour draws: x, y, z.
TEST_F(MomMatrixTest, GlobalSourcesDrawOnceOrEveryFrame) {
    Channel once;
    once.kind = 50, once.waveform = 4, once.randomSource = 2, once.a = Vec(0, 100, 200), once.aMax = Vec(1000, 300, 900);
    Channel everyFrame = once;
    everyFrame.randomSource = 3;
    for (const Channel& c : {once, everyFrame}) {
        MomPtr b = MakeMatrix({c});
        // Playing the set draws too; the fresh instance's draws follow a reseed.
        QmxSetRandSeed(99);
        testsupport::RandomScript script(99);
        // Only this instance's draws may follow the reseed, so it is made from record 0 of the set
        // already playing instead of calling MakeMatrix again.
        b = Make(0);
        // One draw after the other (argument evaluation order is unspecified).
        auto draw = [&script]() {
            QmxVector v{};
            v.x = script.Range(0, 1000);
            v.y = script.Range(100, 300);
            v.z = script.Range(200, 900);
            return v;
        };
        // This draw is consumed for both sources, since source 3 also draws once at construction.
        // Over three frames source 2 therefore uses one vector and source 3 uses four, the first
        // of which never shows.
        const QmxVector drawn = draw();
        for (int frame = 0; frame < 3; ++frame) {
            Step(b.get());
            if (c.randomSource == 2) {
                ExpectMomVec(ValueOf(b.get()), drawn, 1e-3f, "drawn at construction");
            } else {
                ExpectMomVec(ValueOf(b.get()), draw(), 1e-3f, "drawn again");
            }
        }
    }
}

// With start 2 and end 4, clocks 3 and 4 give 1 and 2, so the end is inclusive. From clock 5 on
// the value drops to 0 without hold and stays at 2 with it. The flag is 1 even on frames that move
// nothing.
TEST_F(MomMatrixTest, StartEndAndHold) {
    Channel c;
    c.waveform = 1, c.start = 2, c.end = 4, c.a = Vec(1, 0, 0);
    const float withoutHold[] = {0, 0, 0, 1, 2, 0, 0};
    const float withHold[] = {0, 0, 0, 1, 2, 2, 2};
    for (int hold = 0; hold < 2; ++hold) {
        c.hold = hold;
        MomPtr b = MakeMatrix({c});
        const float* expected = hold != 0 ? withHold : withoutHold;
        for (int clock = 0; clock < 7; ++clock) {
            const MomApplied r = Step(b.get());
            EXPECT_FLOAT_EQ(r.world.m[3][0], expected[clock]) << "hold " << hold << " clock " << clock;
            EXPECT_FLOAT_EQ(r.output.m[3][0], expected[clock]);
            EXPECT_EQ(r.flag, 1);
        }
    }
}

// The first channel puts the target at (5, 0, 0), so that modes depending on the current position
// differ from those that do not. The second channel then applies v in each mode, and mode 9 stands
// for an unknown one.
TEST_F(MomMatrixTest, TranslateModes) {
    PlaceCamera(Vec(10, 0, 0), Vec(0, 0, 0));
    const QmxMatrix view = *g_QmxEnv->GetViewMatrix();
    Channel first;
    first.a = Vec(5, 0, 0);
    const QmxVector v = Vec(1, 2, 3);
    for (int32_t mode : {0, 1, 2, 3, 4, 9}) {
        Channel second;
        second.translateMode = mode;
        second.a = v;
        MomPtr b = MakeMatrix({first, second});
        const MomApplied r = Step(b.get());
        const QmxVector t = Vec(r.world.m[3][0], r.world.m[3][1], r.world.m[3][2]);
        // The second step's translation (the first's axes are the identity).
        const QmxVector s = qmx::Sub(t, Vec(5, 0, 0));
        const std::string what = "mode " + std::to_string(mode);
        switch (mode) {
            case 0:
            case 1: ExpectMomVec(s, v, 1e-5f, what); break;
            // Mode 2 adds the target's current position once more on top of v: 5 + 1 = 6 in x, for
            // a total of 11.
            case 2: ExpectMomVec(s, Vec(6, 2, 3), 1e-5f, what); break;
            // Mode 3 reads v as a point in view space. Sending the step back through the view
            // matrix must therefore return v.
            case 3: ExpectMomVec(qmx::mom::TransformPoint(s, view), v, 1e-4f, what); break;
            case 4:
                // Mode 4 turns v from camera axes into world axes by dotting it with the view
                // rows, and like mode 2 it adds the current position again, which is subtracted
                // here first.
                ExpectMomVec(qmx::Sub(s, Vec(5, 0, 0)), Vec(qmx::Dot(v, MomRow(view, 0)), qmx::Dot(v, MomRow(view, 1)),
                                                         qmx::Dot(v, MomRow(view, 2))),
                          1e-4f, what);
                break;
            // An unknown mode ignores v but still adds the current position, so the step is (5, 0,
            // 0) and not zero.
            default: ExpectMomVec(s, Vec(5, 0, 0), 1e-5f, what); break;
        }
        ExpectMomVec(Vec(r.output.m[3][0], r.output.m[3][1], r.output.m[3][2]), t, 1e-4f, what + " output");
    }
}

TEST_F(MomMatrixTest, RotationIsReducedAndTranslateThenRotateComposes) {
    auto turned = [&](float z) {
        Channel c;
        c.kind = 1, c.a = Vec(0, 0, z);
        MomPtr b = MakeMatrix({c});
        return Step(b.get()).world;
    };
    const QmxMatrix ninety = turned(90);
    EXPECT_NEAR(ninety.m[0][1], 1.0f, 1e-5f);
    // 450 and 810 are 90 plus one and two turns. Reduction comes before the conversion to units,
    // so the matrices must agree byte for byte, not merely closely.
    for (float same : {450.0f, 810.0f}) {
        const QmxMatrix reduced = turned(same);
        EXPECT_EQ(std::memcmp(&ninety, &reduced, sizeof ninety), 0) << same;
    }

    Channel move;
    move.a = Vec(1, 0, 0);
    Channel turn;
    turn.kind = 1, turn.a = Vec(0, 0, 90);
    MomPtr b = MakeMatrix({move, turn});
    const MomApplied r = Step(b.get());
    // target = R x S x target: the translation stays, the axes turn.
    ExpectMomVec(MomRow(r.world, 3), Vec(1, 0, 0), 1e-5f, "translation");
    ExpectMomVec(MomRow(r.world, 0), Vec(0, 1, 0), 1e-5f, "x axis");
    EXPECT_EQ(std::memcmp(&r.world, &r.output, sizeof r.world), 0);
}

// A scale channel uses waveforms 0, 3, 4 and 7 as the factor itself, and 1, 2, 5 and 6 as growth
// on top of 1. Waveform 2 with A = 1 gives 1 + 1 x 2 = 3 after two frames, where waveform 1 needs
// three frames for the same factor.
TEST_F(MomMatrixTest, ScaleFactorPerWaveform) {
    struct Case {
        int32_t waveform;
        float a, b;
        int steps;
        float factor;
    };
    const Case cases[] = {
        {0, 2, 0, 1, 2},    {0, 0, 0, 1, 0},  // the value itself: 0 collapses the node
        {1, 1, 0, 1, 1},    {1, 1, 0, 3, 3},  // 1 + A x t
        {2, 1, 0, 2, 3},    {5, 0.5f, 0, 2, 2}, {6, 1, 0, 2, 3},
        {3, 2, 2, 1, 2},    {4, 3, 0, 1, 3},  {7, 2, 2, 1, 2},
    };
    for (const Case& k : cases) {
        Channel c;
        c.kind = 2, c.waveform = k.waveform;
        // Equal lower and upper bounds make every draw return the bound, so the random waveforms
        // have one expected factor. Equal A and B likewise flatten the sine waveforms to 2 at any
        // phase.
        c.a = c.aMax = Vec(k.a, k.a, k.a);
        c.b = c.bMax = Vec(k.b, k.b, k.b);
        c.period = c.periodMax = 4;
        MomPtr b = MakeMatrix({c});
        const MomApplied r = Steps(b.get(), k.steps);
        EXPECT_FLOAT_EQ(r.world.m[0][0], k.factor) << "waveform " << k.waveform << " steps " << k.steps;
        EXPECT_FLOAT_EQ(r.world.m[2][2], k.factor);
        EXPECT_FLOAT_EQ(r.output.m[1][1], k.factor);
    }
}

// Camera-facing steps of MomMatrix (kinds 100-104) and MomTurnCamera (steps 0-4), node at the
// origin: the axis that must point somewhere afterwards.
struct FacingCase {
    // The step is MomTurnCamera's own number; adding 100 gives the MomMatrix kind. The row says
    // which axis of the result is compared with the expected direction.
    const char* name;
    int32_t step;
    QmxVector eye;
    int row;
    QmxVector axis;
};

// Steps 0 to 3 aim the Z axis at the camera, while step 4 aims the X axis, hence row 0 and 1 /
// sqrt(2) for a camera on the diagonal. A camera straight behind leaves the turning axis
// undetermined, so those cases pin it to Y: X and Z reverse and up stays up.
const FacingCase kFacingCases[] = {
    {"Z to a camera ahead", 0, Vec(0, 0, 10), 2, Vec(0, 0, 1)},
    {"Z to a camera on X", 0, Vec(10, 0, 0), 2, Vec(1, 0, 0)},
    {"Z to a camera above", 0, Vec(0, 10, 0), 2, Vec(0, 1, 0)},
    {"Z to a camera behind: 180 about Y", 0, Vec(0, 0, -10), 0, Vec(-1, 0, 0)},
    {"Z to a camera behind: Z reversed", 0, Vec(0, 0, -10), 2, Vec(0, 0, -1)},
    {"billboard X", 1, Vec(0, 0, -10), 0, Vec(-1, 0, 0)},
    {"billboard up", 1, Vec(0, 0, -10), 1, Vec(0, 1, 0)},
    {"billboard forward", 1, Vec(0, 0, -10), 2, Vec(0, 0, -1)},
    {"about X", 2, Vec(0, 10, 0), 2, Vec(0, 1, 0)},
    {"about Y", 3, Vec(10, 0, 0), 2, Vec(1, 0, 0)},
    {"about Z", 4, Vec(10, 10, 0), 0, Vec(0.70710678f, 0.70710678f, 0)},
};

// Puts both implementations of a facing step on one node, so that the tests can hold them to the
// same expectations: Make(0) is the MomMatrix and Make(1) the MomTurnCamera.
class MomFacingTest : public MomMatrixTest {
protected:
    // One set holding a MomMatrix of one camera-facing channel (record 0) and a MomTurnCamera of
    // the same step (record 1).
    void PlayFacing(int32_t step, float distance) {
        Channel channel;
        channel.kind = 100 + step;
        // For the facing kinds the x of A carries the push distance, which MomTurnCamera takes as
        // its second parameter.
        channel.a = Vec(distance, 0, 0);
        MomSetDesc desc;
        desc.behaviours = {MomRef(MomMatrix::kTypeId, "m"), MomRef(MomTurnCamera::kTypeId, "t", 2)};
        // The far start time keeps the set's own copies from running, so only the instances made
        // by the test move the node.
        for (auto& ref : desc.behaviours) ref.start = 1e9f;
        desc.blocks = momtest::MatrixBlocks("m", {channel});
        desc.blocks.push_back(MomBlock("t").Int(step).Float(distance));
        // ASSERT_TRUE returns from the enclosing function on failure, which requires this helper
        // to return void.
        ASSERT_TRUE(Play(desc));
    }
};

TEST_F(MomFacingTest, EachStepTurnsTheNodeTowardTheCamera) {
    for (const FacingCase& c : kFacingCases) {
        PlaceCamera(c.eye, Vec(0, 0, 0.5f));
        PlayFacing(c.step, 0.0f);
        MomPtr matrix = Make(0);
        MomPtr turn = Make(1);
        // Each Step starts from the identity world, so the second behaviour is not influenced by
        // the turn of the first. Distance 0 means the node must stay at the origin.
        for (QmxMomentum* b : {matrix.get(), turn.get()}) {
            const MomApplied r = Step(b);
            const std::string what = std::string(c.name) + (b == turn.get() ? " (turn camera)" : " (matrix)");
            ExpectMomVec(MomRow(r.world, c.row), c.axis, 2e-3f, what);
            ExpectMomVec(MomRow(r.output, c.row), c.axis, 2e-3f, what + " output");
            ExpectMomVec(MomRow(r.world, 3), Vec(0, 0, 0), 1e-5f, what + " stays");
            EXPECT_EQ(r.flag, 1);
        }
    }
}

// The node stands at x = 1 level with the camera, so the push runs purely along Z and distance 2
// ends at (1, 0, 2).
TEST_F(MomFacingTest, DistancePushesTowardTheCamera) {
    PlaceCamera(Vec(1, 0, 10), Vec(1, 0, 0));
    QmxMatrix world = MomIdentity();
    world.m[3][0] = 1;
    for (float distance : {2.0f, 1e-8f}) {
        PlayFacing(3, distance);
        const float z = distance > 1.0f ? 2.0f : 0.0f;  // 1e-7 or below does not move
        for (int32_t i = 0; i < 2; ++i) {
            MomPtr b = Make(i);
            const MomApplied r = Step(b.get(), world);
            ExpectMomVec(MomRow(r.world, 3), Vec(1, 0, z), 1e-5f, "world");
            // The output holds the absolute point (1, 0, 2), not the offset (0, 0, 2). It is
            // compared only when the node was pushed.
            if (z != 0.0f) ExpectMomVec(MomRow(r.output, 3), Vec(1, 0, z), 1e-5f, "output: the same absolute point");
        }
    }
}

// A hint of 0 or more takes precedence over the target: target 5 with hint 1 moves essence 1. A
// hint past the essences moves nothing and does not fall back to the target, even to world. The
// flag is 1 for the world or a hinted essence, but 0 for an essence chosen by target.
TEST_F(MomMatrixTest, TargetAndHintRules) {
    Channel move;
    move.a = Vec(3, 0, 0);
    struct Case {
        const char* name;
        int32_t target;
        int32_t hint;
        int32_t moved;  // -1 world, 0/1 matrix essence, -2 nothing
        int32_t flag;
    };
    const Case cases[] = {
        {"world", 0, -1, -1, 1},         {"essence 1 by target", 1, -1, 1, 0}, {"essence 1 by hint", 5, 1, 1, 1},
        {"essence 0 by hint", 2, 0, 0, 1}, {"unknown target", 5, -1, -2, 0},    {"hint past the essences", 0, 4, -2, 0},
    };
    for (const Case& c : cases) {
        MomPtr b = MakeMatrix({move}, c.target, c.hint);
        const MomApplied r = Step(b.get());
        const QmxMatrix* e0 = Node()->GetPartOrWorldMatrix(0);
        const QmxMatrix* e1 = Node()->GetPartOrWorldMatrix(1);
        ASSERT_NE(e0, nullptr);
        ASSERT_NE(e1, nullptr);
        EXPECT_EQ(r.world.m[3][0], c.moved == -1 ? 3.0f : 0.0f) << c.name;
        EXPECT_EQ(e0->m[3][0], c.moved == 0 ? 3.0f : 0.0f) << c.name;
        EXPECT_EQ(e1->m[3][0], c.moved == 1 ? 3.0f : 0.0f) << c.name;
        EXPECT_EQ(r.flag, c.flag) << c.name;
        // Without a target the clock stands still.
        EXPECT_EQ(static_cast<MomMatrix*>(b.get())->GetClock(), c.moved == -2 ? 0.0f : 1.0f) << c.name;
    }
}

TEST_F(MomMatrixTest, EraseFlags) {
    QmxMatrix world = MomIdentity();
    // A quarter turn about Z with scale 2 and translation (1, 2, 3), so that each axis row differs
    // from the identity and each translation component can be told apart.
    world.m[0][0] = 0, world.m[0][1] = 2, world.m[1][0] = -2, world.m[1][1] = 0, world.m[2][2] = 2;
    world.m[3][0] = 1, world.m[3][1] = 2, world.m[3][2] = 3;
    struct Case {
        int32_t strip, x, y, z;
        int32_t flag;
    };
    for (const Case& c : {Case{0, 0, 0, 0, 0}, Case{1, 0, 0, 0, 1}, Case{0, 1, 0, 0, 1}, Case{0, 0, 1, 1, 1},
                          Case{1, 1, 0, 0, 1}}) {
        MomPtr b = MakeAlone(MomMatrixErase::kTypeId, "e", {MomBlock("e").Int(c.strip).Int(c.x).Int(c.y).Int(c.z)});
        const MomApplied r = Step(b.get(), world);
        const std::string what = "strip " + std::to_string(c.strip) + " xyz " + std::to_string(c.x) +
                                 std::to_string(c.y) + std::to_string(c.z);
        EXPECT_EQ(r.flag, c.flag) << what;
        const int zero[3] = {c.x, c.y, c.z};
        // What is erased from the world moves to the output: stripped axes are copied there and
        // the world gets identity axes, while an erased translation component appears negated.
        // Erasing y and z leaves the world at (1, 0, 0) and the output at (0, -2, -3).
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(r.world.m[3][k], zero[k] != 0 ? 0.0f : world.m[3][k]) << what;
            EXPECT_EQ(r.output.m[3][k], zero[k] != 0 ? -world.m[3][k] : 0.0f) << what;
            for (int col = 0; col < 3; ++col) {
                const float identity = k == col ? 1.0f : 0.0f;
                EXPECT_EQ(r.world.m[k][col], c.strip != 0 ? identity : world.m[k][col]) << what;
                EXPECT_EQ(r.output.m[k][col], c.strip != 0 ? world.m[k][col] : identity) << what;
            }
        }
    }
}

// Without parameters construction still returns an object, but one marked as failed. Stepping it
// must be harmless and report flag 0.
TEST_F(MomMatrixTest, NullParameterBlockFailsEachType) {
    for (uint32_t type : {MomMatrix::kTypeId, MomTurnCamera::kTypeId, MomMatrixErase::kTypeId}) {
        MomPtr b = MakeAlone(type, "", {});
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->IsFailed()) << type;
        const MomApplied r = Step(b.get());
        EXPECT_EQ(r.flag, 0);
    }
}

}  // namespace
