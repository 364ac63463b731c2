// MomMatrixSpeed on a real node: velocity ramps and their easing numbers, pre-roll, chained
// ramps, scale from 0, loops, freezing and keep-moving.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/behaviour/mom_matrix_speed.h"
#include "mom_blocks.h"

namespace {

using momtest::SpeedEntry;
using momtest::SpeedParams;
using testsupport::BehaviourTest;
using testsupport::MomApplied;
using testsupport::MomIdentity;
using testsupport::MomPtr;
using testsupport::MomRef;
using testsupport::MomSetDesc;

using momtest::Vec;

class MomMatrixSpeedTest : public BehaviourTest {
protected:
    // No essence is given to the node, so a target that names one cannot be found.
    MomPtr MakeSpeed(const SpeedParams& params, const std::vector<SpeedEntry>& entries) {
        return MakeAlone(MomMatrixSpeed::kTypeId, "s", momtest::SpeedBlocks("s", params, entries));
    }
    static MomMatrixSpeed* Speed(const MomPtr& b) { return static_cast<MomMatrixSpeed*>(b.get()); }
    // The position's growth in each of `count` frames.
    std::vector<float> Deltas(const MomPtr& b, int count) {
        std::vector<float> deltas;
        for (int i = 0; i < count; ++i) {
            // Taken from the behaviour's own position and not from the output matrix, so a delta
            // is the velocity integrated in that frame.
            const float before = Speed(b)->GetPosition().x;
            Step(b.get());
            deltas.push_back(Speed(b)->GetPosition().x - before);
        }
        return deltas;
    }
    // Entries chain by default here (start -1).
    static SpeedEntry Translate(float vx, float ramp, float start = -1.0f) {
        SpeedEntry e;
        e.velocity = Vec(vx, 0, 0);
        e.ramp = ramp;
        e.start = start;
        return e;
    }
};

TEST_F(MomMatrixSpeedTest, LinearRampThenConstantVelocity) {
    // The run completes at frame 10 and freezes, still moving with its last velocity.
    SpeedParams p;
    p.keepMoving = 1;
    MomPtr b = MakeSpeed(p, {Translate(2, 10)});
    const std::vector<float> d = Deltas(b, 13);
    // The velocity ramps by elapsed / ramp: frame k adds 2 * k / 10, so frame 0 adds nothing and
    // frame 10 is the first at the full 2.
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(d[size_t(k)], 0.2f * float(k), 1e-5f) << k;
    for (int k = 10; k < 13; ++k) EXPECT_FLOAT_EQ(d[size_t(k)], 2.0f) << k;
    const MomApplied r = Step(b.get());
    EXPECT_EQ(r.flag, 1);
    EXPECT_FLOAT_EQ(r.output.m[3][0], Speed(b)->GetPosition().x);
    EXPECT_FLOAT_EQ(r.world.m[3][0], Speed(b)->GetPosition().x);
}

TEST_F(MomMatrixSpeedTest, EasingNumbersOfThisBehaviour) {
    const float half = 0.5f;
    // With a velocity of 1 the growth in a frame equals the easing factor. The numbering is this
    // behaviour's own: 3 is a sine here but a power curve in `MomMatrixGoal`. An unknown number
    // gives 0, so the entry does not move during its ramp.
    const struct {
        int32_t easing;
        float factor;
    } cases[] = {{0, half},
                 {1, 1.0f - std::cos(0.25f * 3.14159265f)},
                 {2, half * half},
                 {3, std::sin(0.25f * 3.14159265f)},
                 {4, half * half},
                 {5, std::sqrt(half)},
                 {9, 0.0f}};
    for (const auto& c : cases) {
        SpeedEntry e = Translate(1, 10);
        e.easing = c.easing, e.exponent = 2;
        MomPtr b = MakeSpeed({}, {e});
        const std::vector<float> d = Deltas(b, 6);
        EXPECT_NEAR(d[5], c.factor, 2e-3f) << "easing " << c.easing;  // elapsed 5 of 10
    }
}

TEST_F(MomMatrixSpeedTest, PreRollStepsWithoutOutput) {
    SpeedParams p;
    p.preRoll = 5;
    MomPtr b = MakeSpeed(p, {Translate(2, 10)});
    Step(b.get());
    // Five silent steps, then the first integrated one at elapsed 5.
    EXPECT_FLOAT_EQ(Speed(b)->GetClock(), 6.0f);
    // The velocity at elapsed 5 is 2 * 5 / 10 = 1, integrated once. Had the silent steps been
    // integrated as well, the position would be 3.
    EXPECT_NEAR(Speed(b)->GetPosition().x, 1.0f, 1e-5f);

    // With a time scale of 0 the pre-roll could never end: it is skipped.
    MomPtr still = MakeSpeed(p, {Translate(2, 10)});
    // Set after construction, which is early enough because the pre-roll runs in the first step.
    Node()->SetTimeScale(0.0f);
    const MomApplied r = Step(still.get());
    EXPECT_EQ(r.flag, 1);
    EXPECT_FLOAT_EQ(Speed(still)->GetClock(), 0.0f);
}

TEST_F(MomMatrixSpeedTest, ChainedEntryRampsFromThePreviousVelocity) {
    SpeedParams p;
    p.keepMoving = 1;
    MomPtr b = MakeSpeed(p, {Translate(2, 2), Translate(5, 2)});
    const std::vector<float> d = Deltas(b, 8);
    // First ramp 0, 1; done at frame 2 (2); the second begins there and ramps 2 -> 5.
    const float expected[] = {0, 1, 2 + 0, 2 + 1.5f, 5, 5};
    for (size_t k = 0; k < std::size(expected); ++k) EXPECT_NEAR(d[k], expected[k], 1e-5f) << k;
}

TEST_F(MomMatrixSpeedTest, ScaleOnlyStartsFromZero) {
    SpeedEntry grow;
    // The scale is the integrated sum itself, starting from 0 and not from 1: the first frame adds
    // 0, the second 1 * 1 / 4.
    grow.kind = 2, grow.velocity = Vec(1, 1, 1), grow.ramp = 4;
    MomPtr b = MakeSpeed({}, {grow});
    MomApplied r = Step(b.get());
    EXPECT_EQ(r.output.m[0][0], 0.0f);
    EXPECT_EQ(r.output.m[3][0], 0.0f);  // no translation entries: no translation applied
    r = Step(b.get());
    EXPECT_FLOAT_EQ(r.output.m[1][1], 0.25f);
}

TEST_F(MomMatrixSpeedTest, LoopsThenFreezeAndKeepMoving) {
    for (int32_t keep = 0; keep < 2; ++keep) {
        SpeedParams p;
        // A loop count of 2 means two runs after the first, so three runs of two frames end with
        // the sixth step.
        p.loopCount = 2, p.keepMoving = keep;
        MomPtr b = MakeSpeed(p, {Translate(1, 1)});
        // Each run is two frames: ramp at elapsed 0, then done.
        for (int frame = 0; frame < 6; ++frame) {
            EXPECT_FALSE(b->IsFinished()) << frame;
            Step(b.get());
        }
        EXPECT_TRUE(b->IsFinished());
        const float frozenAt = Speed(b)->GetPosition().x;
        const MomApplied r = Step(b.get());
        const float after = Speed(b)->GetPosition().x;
        // When frozen, the last velocity of 1 is still integrated if `keepMoving` is set;
        // otherwise the position stays. In both cases the matrix is still applied and the flag
        // stays 1.
        EXPECT_FLOAT_EQ(after - frozenAt, keep != 0 ? 1.0f : 0.0f) << keep;
        EXPECT_FLOAT_EQ(r.output.m[3][0], after);
        EXPECT_EQ(r.flag, 1);
    }
}

TEST_F(MomMatrixSpeedTest, FreezeTimeStopsARampingRun) {
    SpeedParams p;
    p.freezeTime = 3;
    MomPtr b = MakeSpeed(p, {Translate(1, 10)});
    // These steps evaluate elapsed 0, 1 and 2. The fourth reaches 3 and freezes the run, well
    // before the ramp of 10 is complete.
    for (int frame = 0; frame < 3; ++frame) Step(b.get());
    EXPECT_FALSE(b->IsFinished());
    Step(b.get());
    EXPECT_TRUE(b->IsFinished());
    const float frozen = Speed(b)->GetPosition().x;
    Step(b.get());
    EXPECT_FLOAT_EQ(Speed(b)->GetPosition().x, frozen);
}

TEST_F(MomMatrixSpeedTest, MissingTargetFailsForGood) {
    SpeedParams p;
    p.target = 2;
    MomPtr b = MakeSpeed(p, {Translate(1, 1)});
    EXPECT_EQ(Step(b.get()).flag, 0);
    EXPECT_TRUE(b->IsFailed());
    // The failure is kept: a later step does not look for the target afresh and reports 0 again.
    EXPECT_EQ(Step(b.get()).flag, 0);
}

}  // namespace
