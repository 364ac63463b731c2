// MomMoveBound (falling, bouncing with restitution, commands per bounce, rest, the no-random
// minimum, no negative root) and MomMovePendulum (modes, decay, swing time, bad periods).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/behaviour/mom_move.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_node_command.h"
#include "support/effect/behaviour_fixture.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomApplied;
using testsupport::MomBlock;
using testsupport::MomIdentity;
using testsupport::MomPtr;
using testsupport::MomSetDesc;

// Lies below -100000, the limit under which a minimum switches its random range off. A field
// paired with it is used exactly as given and takes no number from the random sequence, so the
// defaults below give repeatable motion.
constexpr float kExact = -200000.0f;

// By default the node drops from height 10 with no start speed, gains -1 of speed per frame and
// keeps half its speed at a bounce. Each value stands next to its minimum; a test that wants a
// random range overrides the minimum.
struct Bound {
    float height = 10, heightMinimum = kExact, speed = 0, speedMinimum = kExact;
    float acceleration = -1, accelerationMinimum = kExact, restitution = 0.5f, restitutionMinimum = kExact;
    float floor = 0;
    int32_t runCommands = 0;
    int32_t commandCount = 0;
};

// Each command raises the node's priority by one (an add of 1).
MomBlock RaisePriorityCommands(int32_t count) {
    MomBlock b("boundCommands");
    // One command takes seven values, and the commands follow each other in a single block without
    // a gap. A count of 0 leaves the block empty.
    for (int32_t i = 0; i < count; ++i) b.Int(QMX_CMD_PRIORITY).Int(3).Int(0).Int(0).Int(1).Int(1).Float(0);
    return b;
}

std::vector<MomBlock> BoundBlocks(const Bound& p) {
    // Values are written in the order of the parameter record, each value directly before its
    // minimum. Changing the order here without changing the record would feed, say, a speed into
    // the height. The parameter block has to stay first in the returned list, because
    // BadBlocksFail replaces the command block by its index 1.
    MomBlock b("bound");
    b.Ptr(p.commandCount > 0 ? "boundCommands" : "").Int(p.commandCount);
    b.Float(p.height).Float(p.heightMinimum).Float(p.speed).Float(p.speedMinimum);
    b.Float(p.acceleration).Float(p.accelerationMinimum).Float(p.restitution).Float(p.restitutionMinimum);
    b.Float(p.floor).Int(p.runCommands);
    return {b, RaisePriorityCommands(p.commandCount)};
}

class MomMoveBoundTest : public BehaviourTest {
protected:
    MomPtr MakeBound(const Bound& p, int32_t hint = -1) {
        // The set carries one matrix essence at index 0. With the default hint of -1 the behaviour
        // moves the node itself; a hint of 0 selects that essence instead.
        return MakeAlone(MomMoveBound::kTypeId, "bound", BoundBlocks(p), {{EscMatrix::kTypeId, {}}}, hint);
    }
    static const MomMoveBound* Of(const MomPtr& b) { return static_cast<const MomMoveBound*>(b.get()); }
};

TEST_F(MomMoveBoundTest, FallsAndBouncesWithRestitution) {
    MomPtr b = MakeBound({});
    // The impact speed is known before the first frame, from v squared = 2 x acceleration x
    // height: 2 x 1 x 10 = 20, so about 4.47.
    EXPECT_NEAR(Of(b)->GetBounceSpeed(), std::sqrt(20.0f), 1e-4f);
    // The heights follow 10 - t * t / 2: 10 - 0.5, 10 - 2, 10 - 4.5 and 10 - 8. The fifth frame
    // would reach 10 - 12.5 = -2.5, so the bounce puts the node on the floor at 0.
    const float heights[] = {9.5f, 8, 5.5f, 2, 0};
    for (size_t i = 0; i < 5; ++i) {
        const MomApplied r = Step(b.get());
        EXPECT_NEAR(r.output.m[3][1], heights[i], 1e-4f) << "frame " << i;
        EXPECT_NEAR(r.world.m[3][1], heights[i], 1e-4f) << "frame " << i;
        EXPECT_EQ(r.flag, 1);
    }
    // The rebound starts from the computed impact speed, 4.47 x 0.5 = 2.24, and not from the speed
    // of 5 that five whole frames would have built up. Otherwise the frame grid would add energy
    // at a bounce.
    EXPECT_NEAR(Of(b)->GetSpeed(), std::sqrt(20.0f) * 0.5f, 1e-4f);
    const float b1 = Of(b)->GetBounceSpeed();
    // The limit of 2000 frames ends the loop when the node does not come to rest, and the check
    // after it then fails instead of the test hanging.
    for (int i = 0; i < 2000 && !b->IsFinished(); ++i) {
        const float before = Of(b)->GetBounceSpeed();
        const MomApplied r = Step(b.get());
        ASSERT_GE(r.output.m[3][1], 0.0f);
        // The bounce speed is constant between two bounces, so an exact float comparison is enough
        // to spot the frame of a bounce.
        if (Of(b)->GetBounceSpeed() != before) {
            EXPECT_FLOAT_EQ(Of(b)->GetBounceSpeed(), before * 0.5f);
        }
    }
    ASSERT_TRUE(b->IsFinished());
    EXPECT_LT(Of(b)->GetBounceSpeed(), b1);
    const MomApplied rest = Step(b.get());
    EXPECT_FLOAT_EQ(rest.output.m[3][1], 0.0f);
}

TEST_F(MomMoveBoundTest, MovesAlongTheTargetsLocalYAndRestsOnTheFloor) {
    // Height 3 gives 3 - 0.5 = 2.5 after one frame and 3 - 2 = 1 after two, which is under the
    // floor of 2. The node must then end at 2, measured along its axis, and not at 0.
    Bound p;
    p.height = 3;
    p.floor = 2;
    p.restitution = 0;
    MomPtr b = MakeBound(p);
    QmxMatrix tilted = MomIdentity();
    tilted.m[1][0] = 1, tilted.m[1][1] = 0;  // local Y is world X
    MomApplied r = Step(b.get(), tilted);
    // The same distance shows up on two axes: the world matrix moves along its own row 1, here
    // world X, while the output matrix holds the plain local offset on Y.
    EXPECT_NEAR(r.world.m[3][0], 2.5f, 1e-5f);
    EXPECT_NEAR(r.output.m[3][1], 2.5f, 1e-5f);
    r = Step(b.get(), tilted);  // 1.0 is below the floor: restitution 0 rests at once
    EXPECT_TRUE(b->IsFinished());
    EXPECT_NEAR(r.world.m[3][0], 2.0f, 1e-5f);
    r = Step(b.get(), tilted);
    EXPECT_NEAR(r.world.m[3][0], 2.0f, 1e-5f);

    // The hint's matrix essence is the target.
    MomPtr onEssence = MakeBound(p, 0);
    r = Step(onEssence.get());
    // The node's world matrix stays where it was, since the world movement now belongs to the
    // essence. The output still reports the height of 2.5.
    EXPECT_FLOAT_EQ(r.world.m[3][1], 0.0f);
    EXPECT_NEAR(r.output.m[3][1], 2.5f, 1e-5f);
}

TEST_F(MomMoveBoundTest, CommandsRunAtEachBounceOnlyWithTheFlagAndUntilRest) {
    struct Case {
        const char* name;
        int32_t runCommands;
        float restitution;
        int32_t expectedRaise;
    };
    // Bounce speeds 4.47 x 0.1^k fall below 1e-7 at the eighth bounce.
    const Case cases[] = {
        {"eight bounces, two commands each", 1, 0.1f, 16},
        {"restitution 0 rests at the first touch", 1, 0.0f, 2},
        {"flag off", 0, 0.1f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bound p;
        p.runCommands = c.runCommands;
        p.restitution = c.restitution;
        p.commandCount = 2;
        MomPtr b = MakeBound(p);
        const int32_t start = Node()->GetPriority();
        // The first fall takes about 4.5 frames and the later arcs are far shorter, so 200 frames
        // go well past the rest. The extra frames also prove that a node at rest runs no more
        // commands: the total stays at 8 x 2 = 16, or at 1 x 2 for restitution 0.
        for (int i = 0; i < 200; ++i) Step(b.get());
        EXPECT_TRUE(b->IsFinished());
        EXPECT_EQ(Node()->GetPriority() - start, c.expectedRaise);
    }
}

TEST_F(MomMoveBoundTest, RangesDrawUnlessTheMinimumMeansNoRandom) {
    Bound p;
    p.heightMinimum = 4;  // drawn in [4, 10]
    p.speed = 3;
    // Exactly on the limit. The comparison is strict, so this minimum still opens a range, while
    // kExact would not.
    p.speedMinimum = -100000;  // not below -100000: drawn
    QmxSetRandSeed(5);
    MomSetDesc desc;
    desc.behaviours = {testsupport::MomRef(MomMoveBound::kTypeId, "bound")};
    // A start time this far away keeps the behaviour list from starting its own instance, which
    // leaves the one from Make as the instance under test.
    desc.behaviours[0].start = 1e9f;
    desc.blocks = BoundBlocks(p);
    ASSERT_TRUE(Play(desc));
    // Playing the set may use up random numbers, so the seed is set again right before the
    // construction. The second reset below replays the same sequence for the expected values.
    QmxSetRandSeed(5);
    MomPtr b = Make(0);
    QmxSetRandSeed(5);
    // The order of the two draws is part of the check: speed comes first, then height. Swapping
    // them in the constructor would change both values for a given seed.
    const float v = QmxRandFloatRange(-100000, 3);
    const float y = QmxRandFloatRange(4, 10);
    EXPECT_FLOAT_EQ(Of(b)->GetSpeed(), v);
    EXPECT_FLOAT_EQ(Of(b)->GetHeight(), y);
    EXPECT_EQ(QmxGetRandState(), [] {
        QmxSetRandSeed(5);
        QmxRandFloatRange(0, 1);
        QmxRandFloatRange(0, 1);
        return QmxGetRandState();
    }()) << "two draws, the exact pairs draw nothing";
}

TEST_F(MomMoveBoundTest, NoRootOfANegativeValue) {
    struct Case {
        const char* name;
        float height, acceleration;
    };
    // Both cases make the value under the root negative: -2 x 1 x 10 = -20 for the first and -2 x
    // -1 x -5 = -10 for the second. The bounce speed has to become 0 there, because the root would
    // be NaN and would spread into both matrices.
    const Case cases[] = {{"pushed up above the floor", 10, 1}, {"pulled down from below the floor", -5, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bound p;
        p.height = c.height;
        p.acceleration = c.acceleration;
        MomPtr b = MakeBound(p);
        EXPECT_FLOAT_EQ(Of(b)->GetBounceSpeed(), 0.0f);
        for (int i = 0; i < 5; ++i) {
            const MomApplied r = Step(b.get());
            ASSERT_TRUE(std::isfinite(r.output.m[3][1]));
            ASSERT_TRUE(std::isfinite(r.world.m[3][1]));
        }
    }
}

TEST_F(MomMoveBoundTest, BadBlocksFail) {
    EXPECT_TRUE(MakeAlone(MomMoveBound::kTypeId, "", {})->IsFailed());
    Bound p;
    p.commandCount = 2;
    std::vector<MomBlock> blocks = BoundBlocks(p);
    // The block exists but holds a single value, where two commands need 2 x 7 = 14. The announced
    // count therefore has to be checked against the size of the block before a command is read.
    blocks[1] = MomBlock("boundCommands");  // two commands announced, none there
    blocks[1].Int(0);
    EXPECT_TRUE(MakeAlone(MomMoveBound::kTypeId, "bound", blocks)->IsFailed());
}

// --- pendulum ---

struct Pendulum {
    // Angles are integers with 65536 to the full turn, so an amplitude of 8192 is 45 degrees. The
    // start phase is in degrees and the period in frames. Mode 2 turns the node without moving it.
    float length = 10;
    int32_t base = 0, amplitude = 8192;
    float startPhase = 0, period = 60;
    int32_t mode = 2, decay = 0;
    float decayParameter = 0;
};

MomBlock PendulumBlock(const Pendulum& p) {
    MomBlock b("pendulum");
    b.Float(p.length).Int(p.base).Int(p.amplitude).Float(p.startPhase).Float(p.period).Int(p.mode).Int(p.decay);
    b.Float(p.decayParameter);
    return b;
}

float PendulumZ(const QmxMatrix& m) {
    // Row 0 is the node's X axis, so its direction in the XY plane gives the turn about Z in
    // degrees. An unturned matrix gives 0.
    return std::atan2(m.m[0][1], m.m[0][0]) * 180.0f / 3.14159265f;
}

class MomMovePendulumTest : public BehaviourTest {
protected:
    MomPtr MakePendulum(const Pendulum& p) { return MakeAlone(MomMovePendulum::kTypeId, "pendulum", {PendulumBlock(p)}); }
    static const MomMovePendulum* Of(const MomPtr& b) { return static_cast<const MomMovePendulum*>(b.get()); }
    // The outputs of frames 0..last.
    std::vector<MomApplied> Run(QmxMomentum* b, int frames) {
        std::vector<MomApplied> out;
        // The behaviour keeps its swing time and amplitude between calls, so a second Run goes on
        // where the first one stopped. DecayPerHalfPeriod relies on this.
        for (int i = 0; i < frames; ++i) out.push_back(Step(b));
        return out;
    }
};

TEST_F(MomMovePendulumTest, ModesSwingTurnOrMoveAlongTheArc) {
    struct Case {
        const char* name;
        int32_t mode;
        bool turns, moves;
    };
    const Case cases[] = {{"swing and hang", 0, true, true}, {"along the arc", 1, false, true},
                          {"turn only", 2, true, false},   {"neither", 5, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pendulum p;
        p.mode = c.mode;
        MomPtr b = MakePendulum(p);
        // Frame 60 closes the period of 60, which takes 61 steps because frame 0 counts as well.
        const std::vector<MomApplied> out = Run(b.get(), 61);
        // Frames 0, 15, 30, 45, 60: base, +45, base, -45, base.
        const float degrees[] = {0, 45, 0, -45, 0};
        for (int k = 0; k < 5; ++k) {
            const MomApplied& r = out[static_cast<size_t>(k * 15)];
            EXPECT_EQ(r.flag, 1);
            EXPECT_NEAR(PendulumZ(r.output), c.turns ? degrees[k] : 0.0f, 0.05f) << "frame " << k * 15;
            const float a = degrees[k] * 3.14159265f / 180.0f;
            // At angle 0 the node hangs straight down at (0, -10); at +45 degrees it is at about
            // (7.07, -7.07). Modes that do not move leave the position at the origin.
            EXPECT_NEAR(r.output.m[3][0], c.moves ? 10 * std::sin(a) : 0.0f, 1e-2f) << "frame " << k * 15;
            EXPECT_NEAR(r.output.m[3][1], c.moves ? -10 * std::cos(a) : 0.0f, 1e-2f) << "frame " << k * 15;
            EXPECT_NEAR(r.world.m[3][0], r.output.m[3][0], 1e-4f);
        }
    }
}

TEST_F(MomMovePendulumTest, StartPhaseAndBase) {
    Pendulum p;
    // 90 of 360 degrees is a quarter of the period of 60, hence 15. The swing is at its peak
    // there, so the first frame shows the base plus the whole amplitude: 90 + 45 = 135.
    p.startPhase = 90;  // t starts at 15
    p.base = 16384;     // hangs at 90 degrees
    MomPtr b = MakePendulum(p);
    EXPECT_FLOAT_EQ(Of(b)->GetSwingTime(), 15.0f);
    EXPECT_NEAR(PendulumZ(Step(b.get()).output), 135.0f, 0.05f);
}

TEST_F(MomMovePendulumTest, DecayPerHalfPeriod) {
    struct Case {
        const char* name;
        int32_t decay;
        float parameter;
        int32_t decrement;
        std::vector<int32_t> amplitudes;  // after 30, 60 and 90 frames
    };
    // Linear decay takes amplitude x half period / parameter off at each half period: 8192 x 30 /
    // 60 = 4096, and 8192 x 30 / 90 = 2730.67, cut to 2730, which leaves a remainder of 2 after
    // three steps. For parameter 10 the result of 24576 is limited to the amplitude itself.
    // Geometric decay multiplies by the parameter and leaves the decrement at 8192.
    const Case cases[] = {
        {"linear over 60: half at each half period", 1, 60, 4096, {4096, 0, 0}},
        {"linear over 90: a third", 1, 90, 2730, {5462, 2732, 2}},
        {"linear over less than a half period: at once", 1, 10, 8192, {0, 0, 0}},
        {"geometric 0.5", 2, 0.5f, 8192, {4096, 2048, 1024}},
        {"none", 0, 0.5f, 8192, {8192, 8192, 8192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pendulum p;
        p.decay = c.decay;
        p.decayParameter = c.parameter;
        MomPtr b = MakePendulum(p);
        EXPECT_EQ(Of(b)->GetDecrement(), c.decrement);
        for (int32_t expected : c.amplitudes) {
            Run(b.get(), 30);
            EXPECT_EQ(Of(b)->GetAmplitude(), expected);
        }
    }
}

TEST_F(MomMovePendulumTest, SwingTimeWrapsOncePerFrame) {
    MomPtr b = MakePendulum({});
    // One frame now counts as 150. A single period is taken off, 150 - 60 = 90, although 90 is
    // still past the period. The next normal frame gives 91 - 60 = 31.
    Node()->SetTimeScale(150.0f);
    Step(b.get());
    EXPECT_FLOAT_EQ(Of(b)->GetSwingTime(), 90.0f);
    Node()->SetTimeScale(1.0f);
    Step(b.get());
    EXPECT_FLOAT_EQ(Of(b)->GetSwingTime(), 31.0f);
}

TEST_F(MomMovePendulumTest, PeriodMustBePositive) {
    for (float period : {0.0f, -60.0f}) {
        Pendulum p;
        p.period = period;
        MomPtr b = MakePendulum(p);
        EXPECT_TRUE(b->IsFailed()) << period;
    }
    EXPECT_NE(Logged().find("period"), std::string::npos);
    EXPECT_TRUE(MakeAlone(MomMovePendulum::kTypeId, "", {})->IsFailed());
}

TEST_F(MomMovePendulumTest, TinyPeriodDoesNotSpin) {
    Pendulum p;
    // One frame spans two million half periods of 5e-7. Applying the decay one by one for all of
    // them would stall the frame, yet the amplitude must end at 0, which repeated halving of 8192
    // reaches after a handful of steps.
    p.period = 1e-6f;
    p.decay = 2;
    p.decayParameter = 0.5f;
    MomPtr b = MakePendulum(p);
    ASSERT_FALSE(b->IsFailed());
    Step(b.get());
    EXPECT_EQ(Of(b)->GetAmplitude(), 0);
}

}  // namespace
