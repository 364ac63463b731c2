// MomTranslateGoal: easing curves, frame counts, acceleration and launch arc landing on the goal,
// looping runs with new random goals, absolute mode, Euler and scale outputs, turning along the
// path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/behaviour/mom_translate_goal.h"
#include "effect/core/qmx_random.h"
#include "support/effect/behaviour_fixture.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomApplied;
using testsupport::MomBlock;
using testsupport::MomIdentity;
using testsupport::MomPtr;

// The defaults describe a plain relative run of 4 frames from 0 to x = 8, so a test sets only the
// fields it is about. With linear easing they give 2 units per frame, the figure many expected
// values below are built on.
struct Goal {
    int32_t easing = 0, positionMode = 0, output = 0, goalSource = 0, randomFrames = 0, variant = 0;
    int32_t frames = 4, framesMinimum = 0, framesMaximum = 0, loop = 0, accelerate = 0, arc = 0, turn = 0;
    float exponent = 2.0f, launchSpeed = 0.0f, elevation = 0.0f;
    QmxVector goal{8, 0, 0, 0}, randomMaximum{}, randomMinimum{}, acceleration{};
};

// The order of writes is the record layout the behaviour reads, so a field added or moved in Goal
// changes nothing until it is written at the matching place here. The literal zeros hold the
// places of fields these tests do not vary; dropping one would shift every later field.
MomBlock GoalBlock(const Goal& g) {
    MomBlock b("goal");
    b.Int(g.easing).Int(g.positionMode).Int(0).Int(g.output).Int(g.goalSource).Int(g.randomFrames).Int(g.variant);
    b.Int(g.frames).Int(g.framesMinimum).Int(g.framesMaximum).Int(0).Int(g.loop).Int(g.accelerate).Int(g.arc);
    b.Int(g.turn).Float(g.exponent).Float(g.launchSpeed).Int(0).Float(g.elevation);
    b.Vec(g.goal.x, g.goal.y, g.goal.z, g.goal.w);
    b.Vec(g.randomMaximum.x, g.randomMaximum.y, g.randomMaximum.z, 0);
    b.Vec(g.randomMinimum.x, g.randomMinimum.y, g.randomMinimum.z, 0);
    // The closing zero belongs to the record as well: it follows the acceleration vector and keeps
    // the block at its full length.
    b.Vec(g.acceleration.x, g.acceleration.y, g.acceleration.z, 0).Int(0);
    return b;
}

class MomTranslateGoalTest : public BehaviourTest {
protected:
    // The block name passed here is the one GoalBlock gives its block, so both must change
    // together.
    MomPtr MakeGoal(const Goal& g) { return MakeAlone(MomTranslateGoal::kTypeId, "goal", {GoalBlock(g)}); }
    // Output translations of `count` frames, each with the world matrix at `world`.
    std::vector<QmxVector> Path(QmxMomentum* b, int count, const QmxMatrix& world = MomIdentity()) {
        std::vector<QmxVector> path;
        for (int i = 0; i < count; ++i) {
            const MomApplied r = Step(b, world);
            path.push_back({r.output.m[3][0], r.output.m[3][1], r.output.m[3][2], 0});
        }
        return path;
    }
};

// With t = frame / 4 and a goal of 8, the tables can be worked out by hand for frame 1: sine gives
// 8 * sin(22.5 deg) = 3.0615, one minus cosine 8 * (1 - cos(22.5 deg)) = 0.6090, the fast power 8
// * (1 - 0.75^2) = 3.5 and the slow power 8 * 0.25^2 = 0.5. The power cases rely on the default
// exponent of 2. The sixth value shows the goal being held once the run is over.
TEST_F(MomTranslateGoalTest, EasingCurvesOverFourFrames) {
    struct Case {
        const char* name;
        int32_t easing, variant;
        std::vector<float> xs;
    };
    const Case cases[] = {
        {"linear", 0, 0, {0, 2, 4, 6, 8, 8}},
        {"linear, variant", 0, 1, {0, 2, 4, 6, 8, 8}},
        {"sine", 1, 0, {0, 3.0615f, 5.6569f, 7.3910f, 8, 8}},
        {"one minus cosine", 1, 1, {0, 0.6090f, 2.3431f, 4.9385f, 8, 8}},
        {"power, fast start", 2, 0, {0, 3.5f, 6, 7.5f, 8, 8}},
        {"power, slow start", 2, 1, {0, 0.5f, 2, 4.5f, 8, 8}},
        {"no easing keeps the value, then the goal", 5, 0, {0, 0, 0, 0, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Goal g;
        g.easing = c.easing;
        g.variant = c.variant;
        MomPtr b = MakeGoal(g);
        ASSERT_NE(b, nullptr);
        const std::vector<QmxVector> path = Path(b.get(), 6);
        for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_NEAR(path[i].x, c.xs[i], 2e-3f) << "frame " << i;
    }
}

TEST_F(MomTranslateGoalTest, FrameCountFromTheRecordOrDrawn) {
    struct Case {
        const char* name;
        int32_t randomFrames, frames, minimum, maximum;
        bool draws;
    };
    const Case cases[] = {
        {"fixed", 0, 7, 2, 9, false},
        {"random in range", 1, 7, 3, 6, true},
        {"random, equal bounds", 1, 7, 4, 4, false},
        {"random, maximum below minimum uses the minimum", 1, 7, 5, 2, false},
        {"negative count runs as 0", 0, -3, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Goal g;
        g.randomFrames = c.randomFrames;
        g.frames = c.frames;
        g.framesMinimum = c.minimum;
        g.framesMaximum = c.maximum;
        MomPtr b = MakeGoal(g);
        // The seed is set after MakeGoal, so the test also fixes when the draw is made: in the
        // first Step, not during creation.
        QmxSetRandSeed(1234);
        Step(b.get());
        // The generator state has to be saved before reseeding, because the replay below
        // overwrites it.
        const uint32_t after = QmxGetRandState();
        QmxSetRandSeed(1234);
        // This replays the count rule from the same seed. For bounds 3 and 6 it is 3 +
        // QmxRandInt(3); for bounds 5 and 2 nothing is drawn and the count is 5; a fixed count of
        // -3 is raised to 0. If the behaviour drew when the bounds are equal or reversed, the
        // count could still match, but the generator states would differ.
        int32_t expected = c.randomFrames != 0 ? c.minimum : c.frames;
        if (c.draws) expected = c.minimum + QmxRandInt(static_cast<uint32_t>(c.maximum - c.minimum));
        if (expected < 0) expected = 0;
        EXPECT_EQ(static_cast<const MomTranslateGoal*>(b.get())->GetFrameCount(), expected);
        EXPECT_EQ(QmxGetRandState(), after) << "one draw exactly when the bounds differ";
    }
}

// A run of zero frames has no fraction to interpolate, so the goal itself comes out from the first
// frame on, and the frame counter stays at 0 however many steps follow.
TEST_F(MomTranslateGoalTest, ZeroFramesJumpToTheGoalEveryFrame) {
    Goal g;
    g.frames = 0;
    MomPtr b = MakeGoal(g);
    for (const QmxVector& p : Path(b.get(), 3)) EXPECT_FLOAT_EQ(p.x, 8.0f);
    EXPECT_EQ(static_cast<const MomTranslateGoal*>(b.get())->GetFrameCounter(), 0);
}

TEST_F(MomTranslateGoalTest, AccelerationAndArcStillLandOnTheGoal) {
    struct Case {
        const char* name;
        Goal goal;
        std::vector<float> ys;
    };
    // The y steps between frames are 1.5, 0.5, -0.5 and -1.5. Each is 1 less than the one before,
    // as the acceleration asks, and they sum to 0, so the initial speed must be chosen to end the
    // run on the goal's y.
    Goal falling;
    falling.accelerate = 1;
    falling.acceleration = {0, -1, 0, 0};
    // Here the launch speed is given and the pull has to be solved. Lowering the speed of 3 by 1.2
    // per frame gives steps of 1.8, 0.6, -0.6 and -1.8, which sum to 0 after four frames: 4 * 3 =
    // 1.2 * (1 + 2 + 3 + 4).
    Goal arc;
    arc.arc = 1;
    arc.launchSpeed = 3.0f;
    arc.elevation = 90.0f;
    const Case cases[] = {
        {"acceleration -1 in y", falling, {0, 1.5f, 2, 1.5f, 0, 0}},
        {"arc straight up at 3", arc, {0, 1.8f, 2.4f, 1.8f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MomPtr b = MakeGoal(c.goal);
        const std::vector<QmxVector> path = Path(b.get(), 6);
        for (size_t i = 0; i < c.ys.size(); ++i) {
            EXPECT_NEAR(path[i].y, c.ys[i], 1e-3f) << "frame " << i;
            // Neither curve may disturb x, which still advances 2 per frame up to frame 4 and then
            // stays at 8.
            EXPECT_NEAR(path[i].x, i < 4 ? 2.0f * static_cast<float>(i) : 8.0f, 1e-3f) << "frame " << i;
        }
    }
}

TEST_F(MomTranslateGoalTest, LoopingRunsDrawNewGoalsAndStartWhereTheLastEnded) {
    Goal g;
    g.frames = 2;
    g.loop = 1;
    g.goalSource = 1;
    g.randomMinimum = {-10, 0, 5, 0};
    g.randomMaximum = {10, 4, 6, 0};
    MomPtr b = MakeGoal(g);
    QmxSetRandSeed(77);
    const std::vector<QmxVector> path = Path(b.get(), 6);
    // Replaying the seed yields the goals the behaviour drew, provided the draws keep this order:
    // x, y, z for the first run, then x, y, z for the second. The frame count is fixed here, so no
    // other draw comes in between.
    QmxSetRandSeed(77);
    QmxVector goals[2];
    for (QmxVector& goal : goals) {
        goal.x = QmxRandFloatRange(-10, 10);
        goal.y = QmxRandFloatRange(0, 4);
        goal.z = QmxRandFloatRange(5, 6);
    }
    EXPECT_FLOAT_EQ(path[1].x, goals[0].x * 0.5f);
    EXPECT_FLOAT_EQ(path[2].x, goals[0].x);
    EXPECT_FLOAT_EQ(path[2].z, goals[0].z);
    // With 2 frames a run takes three steps: start, middle and goal. Step 3 is therefore frame 0
    // of the second run and repeats the position of step 2.
    EXPECT_FLOAT_EQ(path[3].x, goals[0].x);  // the second run starts at the first goal
    EXPECT_FLOAT_EQ(path[4].y, (goals[0].y + goals[1].y) * 0.5f);
    EXPECT_FLOAT_EQ(path[5].x, goals[1].x);
    EXPECT_FLOAT_EQ(path[5].z, goals[1].z);
}

TEST_F(MomTranslateGoalTest, AbsoluteModeStartsAtTheWorldPositionAndSetsIt) {
    QmxMatrix world = MomIdentity();
    world.m[3][0] = 4.0f;
    world.m[0][0] = 2.0f;  // a scaled frame: relative offsets would be scaled, absolute ones not
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<float> worldXs;
    };
    // In relative mode the offsets 0, 4, 8 pass through the x scale of 2 and are added to 4,
    // giving 4, 12, 20. Absolute mode moves the world position itself from 4 to 8, so the scale
    // plays no part.
    const Case cases[] = {
        {"relative: offsets in the local frame", 0, {4, 12, 20, 20}},
        {"absolute: from 4 to the goal", 1, {4, 6, 8, 8}},
        {"above 1: from 4 toward 0, then the goal", 2, {4, 2, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Goal g;
        g.frames = 2;
        g.positionMode = c.mode;
        MomPtr b = MakeGoal(g);
        for (size_t i = 0; i < c.worldXs.size(); ++i) {
            const MomApplied r = Step(b.get(), world);
            EXPECT_NEAR(r.world.m[3][0], c.worldXs[i], 1e-4f) << "frame " << i;
            // In the absolute modes the output is the world displacement from the start at 4. The
            // relative case is left out because its output is a local offset: 4 on frame 1, while
            // the world moves by 8.
            if (c.mode != 0) {
                EXPECT_NEAR(r.output.m[3][0], c.worldXs[i] - 4.0f, 1e-4f) << "frame " << i;
            }
            EXPECT_EQ(r.flag, 1);
        }
    }
}

TEST_F(MomTranslateGoalTest, EulerAndScaleOutputs) {
    Goal turn;
    turn.output = 1;
    // Zero frames put the whole goal into the first step, so one Step is enough to check the
    // matrix. The 90 is in degrees and turns the X row into (0, 1, 0) and the Y row into (-1, 0,
    // 0).
    turn.frames = 0;
    turn.goal = {0, 0, 90, 0};
    MomPtr rotate = MakeGoal(turn);
    MomApplied r = Step(rotate.get());
    EXPECT_NEAR(r.output.m[0][1], 1.0f, 1e-4f);
    EXPECT_NEAR(r.output.m[1][0], -1.0f, 1e-4f);
    EXPECT_NEAR(r.world.m[0][1], 1.0f, 1e-4f);
    EXPECT_EQ(r.flag, 1);

    Goal scale;
    scale.output = 2;
    scale.frames = 0;
    scale.goal = {2, 3, 4, 0};
    MomPtr grow = MakeGoal(scale);
    r = Step(grow.get());
    EXPECT_FLOAT_EQ(r.output.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(r.output.m[1][1], 3.0f);
    EXPECT_FLOAT_EQ(r.world.m[2][2], 4.0f);

    // An output value of 3 selects nothing to write, and the step reports that with flag 0.
    Goal none;
    none.output = 3;
    MomPtr nothing = MakeGoal(none);
    r = Step(nothing.get());
    EXPECT_EQ(r.flag, 0);
}

TEST_F(MomTranslateGoalTest, TurnsAlongThePathFromTheFirstMovingFrame) {
    struct Case {
        const char* name;
        QmxVector goal;
        QmxVector zAxis;  // where the node's Z axis points
    };
    const Case cases[] = {
        {"along +X", {10, 0, 0, 0}, {1, 0, 0, 0}},
        {"straight up", {0, 10, 0, 0}, {0, 1, 0, 0}},
        {"along +Z", {0, 0, 10, 0}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Goal g;
        g.frames = 2;
        g.turn = 1;
        g.goal = c.goal;
        MomPtr b = MakeGoal(g);
        // Frame 0 has not moved yet: it looks ahead to frame 1.
        for (int frame = 0; frame < 2; ++frame) {
            const MomApplied r = Step(b.get());
            EXPECT_NEAR(r.world.m[2][0], c.zAxis.x, 1e-3f) << "frame " << frame;
            EXPECT_NEAR(r.world.m[2][1], c.zAxis.y, 1e-3f) << "frame " << frame;
            EXPECT_NEAR(r.world.m[2][2], c.zAxis.z, 1e-3f) << "frame " << frame;
            EXPECT_NEAR(r.output.m[2][0], c.zAxis.x, 1e-3f) << "frame " << frame;
            // Turning must leave the path alone: for the +X goal the node is at 0 and then at 5,
            // half of the 10 units.
            EXPECT_NEAR(r.world.m[3][0], c.goal.x * 0.5f * static_cast<float>(frame), 1e-3f);
        }
    }
}

TEST_F(MomTranslateGoalTest, MissingParameterBlockFails) {
    MomPtr b = MakeAlone(MomTranslateGoal::kTypeId, "", {});
    // A missing block does not make creation return null; the object exists and reports the
    // failure through IsFailed, so callers have to check both.
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsFailed());
}

}  // namespace
