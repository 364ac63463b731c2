// MomMatrixGoal on a real node: the three methods, chained and timed entries, relative frames,
// followed nodes, random goals, re-timing, repeats, loops, end time and failure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/behaviour/mom_matrix_goal.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_random.h"
#include "mom_blocks.h"
#include "support/effect/random_script.h"

namespace {

using momtest::GoalEntry;
using momtest::GoalParams;
using testsupport::BehaviourTest;
using testsupport::MomApplied;
using testsupport::MomIdentity;
using testsupport::MomPtr;
using testsupport::MomRef;
using testsupport::MomSetDesc;

using momtest::Vec;

class MomMatrixGoalTest : public BehaviourTest {
protected:
    // The node also gets a matrix essence, so that target 0 exists; a test can then choose between
    // it and a target that is missing.
    MomPtr MakeGoal(const GoalParams& params, const std::vector<GoalEntry>& entries) {
        return MakeAlone(MomMatrixGoal::kTypeId, "g", momtest::GoalBlocks("g", params, entries),
                         {{EscMatrix::kTypeId, {}}});
    }
    // The x translation of the output after each of `count` frames.
    std::vector<float> Xs(QmxMomentum* b, int count, const QmxMatrix& world = MomIdentity()) {
        std::vector<float> xs;
        // The same world matrix goes in at every frame, so growth in the results comes from the
        // behaviour's own sum and not from output fed back as input.
        for (int i = 0; i < count; ++i) xs.push_back(Step(b, world).output.m[3][0]);
        return xs;
    }
    // A start of 0 or more is a time on the clock; -1 chains the entry to the end of the one
    // before it.
    static GoalEntry Move(float x, float duration, float start = 0.0f) {
        GoalEntry e;
        e.goal = Vec(x, 0, 0);
        e.duration = duration;
        e.start = start;
        return e;
    }
};

TEST_F(MomMatrixGoalTest, ChainedEntriesEaseOneAfterTheOther) {
    GoalEntry second = Move(10, 10, -1);
    // Goals are absolute here, so x is repeated as 10 to keep it in place while y moves. With an x
    // of 0 the second entry would ease back.
    second.goal = Vec(10, 10, 0);
    MomPtr b = MakeGoal({}, {Move(10, 10), second});
    MomApplied r{};
    // The first step evaluates clock 0, so the sixth is at clock 5, halfway through the first
    // entry.
    for (int i = 0; i < 6; ++i) r = Step(b.get());
    EXPECT_FLOAT_EQ(r.output.m[3][0], 5.0f);  // clock 5
    EXPECT_FLOAT_EQ(r.world.m[3][0], 5.0f);
    EXPECT_EQ(r.flag, 1);
    // The two entries need 20 frames in all; the surplus shows that the result holds after the
    // end.
    for (int i = 0; i < 40; ++i) r = Step(b.get());
    EXPECT_FLOAT_EQ(r.output.m[3][0], 10.0f);
    EXPECT_FLOAT_EQ(r.output.m[3][1], 10.0f);
    EXPECT_TRUE(b->IsFinished());
}

TEST_F(MomMatrixGoalTest, Methods) {
    struct Case {
        const char* name;
        int32_t method;
        int32_t easing;
        // What these two mean depends on the method: for constant speed `duration` is the distance
        // covered per frame, and for velocity `goal` is the step per frame.
        float goal, duration;
        std::vector<float> xs;
    };
    // Frame n has clock n. Power 2 at frame 3 gives (3 / 4)^2 * 4 = 2.25; constant speed covers 10
    // at 2 a frame in five frames; velocity adds 1 for three frames and ends on 3. The repeated
    // last value in a row checks that the end position is kept.
    const Case cases[] = {
        {"eased, linear", 0, 0, 4, 4, {0, 1, 2, 3, 4, 4}},
        {"eased, power 2", 0, 3, 4, 4, {0, 0.25f, 1, 2.25f, 4, 4}},
        {"unknown easing holds, then jumps", 0, 7, 4, 4, {0, 0, 0, 0, 4, 4}},
        {"constant speed 2 over 10", 1, 0, 10, 2, {0, 2, 4, 6, 8, 10, 10}},
        {"velocity", 2, 0, 1, 3, {0, 1, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        GoalEntry e = Move(c.goal, c.duration);
        e.method = c.method, e.easing = c.easing, e.exponent = 2;
        MomPtr b = MakeGoal({}, {e});
        // The length of the list sets the number of frames, so the behaviour must also have
        // finished by the last value listed.
        const std::vector<float> xs = Xs(b.get(), int(c.xs.size()));
        for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 1e-5f) << c.name << " frame " << i;
        EXPECT_TRUE(b->IsFinished()) << c.name;
    }
}

TEST_F(MomMatrixGoalTest, ConstantSpeedAlreadyAtItsGoalIsDoneAtOnce) {
    // Mode 1 starts the sum at the target's translation, here the goal itself.
    GoalParams p;
    p.mode = 1;
    GoalEntry e = Move(10, 2);
    // The distance left is zero and has no direction, so dividing by its length would give NaN;
    // the finiteness check below is there for that.
    e.method = 1;
    MomPtr b = MakeGoal(p, {e});
    QmxMatrix world = MomIdentity();
    world.m[3][0] = 10;
    const MomApplied r = Step(b.get(), world);
    EXPECT_TRUE(std::isfinite(r.output.m[3][0]));
    // The world stays at 10 and does not become 20: the start taken from the target is not added a
    // second time.
    EXPECT_FLOAT_EQ(r.world.m[3][0], 10.0f);
    EXPECT_TRUE(b->IsFinished());
}

TEST_F(MomMatrixGoalTest, KindsRotateAndScale) {
    // All durations are 0, so every entry reaches its goal in the first step and one matrix shows
    // the combined result.
    GoalEntry turn = Move(0, 0);
    turn.kind = 1, turn.goal = Vec(0, 0, 90);
    GoalEntry grow = Move(0, 0);
    grow.kind = 2, grow.goal = Vec(2, 2, 2);
    GoalEntry move = Move(3, 0);
    // The goal of 100 would show up in x if an unknown kind were applied as a translation; x has
    // to stay 3.
    GoalEntry timing = Move(100, 0);
    timing.kind = 9;  // takes part in the timing only
    MomPtr b = MakeGoal({}, {turn, grow, move, timing});
    const MomApplied r = Step(b.get());
    // W = diag(S) x R(A) x (identity translated by T).
    EXPECT_NEAR(r.output.m[0][1], 2.0f, 1e-4f);
    // Row 1 of a 90 degree turn about Z is (-1, 0, 0), and the scale of 2 doubles it. Translation
    // comes last in the product, so the 3 below is neither turned nor scaled.
    EXPECT_NEAR(r.output.m[1][0], -2.0f, 1e-4f);
    EXPECT_NEAR(r.output.m[2][2], 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(r.output.m[3][0], 3.0f);
}

TEST_F(MomMatrixGoalTest, TimedEntryWaitsForItsStart) {
    // Neither entry has a duration, so the jump to y = 5 falls exactly on the fourth frame, where
    // the clock reads 3.
    GoalEntry later = Move(5, 0, 3);
    later.goal = Vec(0, 5, 0);
    MomPtr b = MakeGoal({}, {Move(1, 0), later});
    const float ys[] = {0, 0, 0, 5, 5};
    for (float y : ys) EXPECT_FLOAT_EQ(Step(b.get()).output.m[3][1], y);
}

TEST_F(MomMatrixGoalTest, RepeatCountsAndKeep) {
    // One run is three frames (elapsed 0, 1, 2 of a duration 2); with keep each run adds 1.
    struct Case {
        int32_t repeat;
        float finalX;  // < 0: never freezes
    };
    // `repeatCount` counts the runs after the first: 0 is one run, 2 is three runs ending at x =
    // 3, and -1 goes on without end.
    for (const Case c : {Case{0, 1}, Case{2, 3}, Case{-1, -1}}) {
        GoalParams p;
        p.repeatCount = c.repeat, p.keep = 1;
        MomPtr b = MakeGoal(p, {Move(1, 2)});
        const std::vector<float> xs = Xs(b.get(), 30);
        if (c.finalX < 0) {
            EXPECT_FALSE(b->IsFinished());
            // Thirty frames are ten runs of three, and each kept run leaves 1 behind.
            EXPECT_FLOAT_EQ(xs.back(), 10.0f);
        } else {
            EXPECT_TRUE(b->IsFinished()) << c.repeat;
            EXPECT_FLOAT_EQ(xs.back(), c.finalX) << c.repeat;
            // The final value must be there on the last frame of the last run, not just later: for
            // a count of 2 that is index 3 * 3 - 1 = 8.
            EXPECT_FLOAT_EQ(xs[size_t(3 * (c.repeat + 1) - 1)], c.finalX) << c.repeat;
        }
    }
    // Without keep every run starts from the identity again.
    GoalParams p;
    p.repeatCount = 1;
    MomPtr b = MakeGoal(p, {Move(1, 2)});
    const std::vector<float> xs = Xs(b.get(), 8);
    // Index 3 is the first frame of the second run, back at 0; index 5 is its last frame and index
    // 7 is already frozen.
    EXPECT_FLOAT_EQ(xs[3], 0.0f);
    EXPECT_FLOAT_EQ(xs[5], 1.0f);
    EXPECT_FLOAT_EQ(xs[7], 1.0f);
}

TEST_F(MomMatrixGoalTest, StartDelayFastForwardsAndLoopRetimes) {
    GoalParams p;
    // With a goal of 4 over 4 frames x equals the clock, so the expected lists can be read as
    // clock values.
    p.startDelay = 2, p.endTime = 3, p.loop = 1, p.repeatCount = -1;
    MomPtr looping = MakeGoal(p, {Move(4, 4)});
    // Read before any step: the delay moves the clock forward during construction, it does not
    // make the entry wait.
    EXPECT_FLOAT_EQ(static_cast<MomMatrixGoal*>(looping.get())->GetClock(), 2.0f);
    const std::vector<float> loopXs = Xs(looping.get(), 6);
    // At the end time of 3 the loop goes back to the start delay of 2 and not to 0, hence the
    // alternation.
    const float expectedLoop[] = {2, 3, 2, 3, 2, 3};
    for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(loopXs[i], expectedLoop[i]) << i;
    EXPECT_FALSE(looping->IsFinished());

    p.loop = 0;
    MomPtr freezing = MakeGoal(p, {Move(4, 4)});
    const std::vector<float> xs = Xs(freezing.get(), 5);
    // Without the loop the end time freezes the run, even though the repeat count of -1 would
    // never end it.
    const float expected[] = {2, 3, 3, 3, 3};
    for (size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(xs[i], expected[i]) << i;
    EXPECT_TRUE(freezing->IsFinished());

    // A chained entry is fast-forwarded by what the delay leaves after the first.
    GoalParams chained;
    chained.startDelay = 3;
    GoalEntry second = Move(0, 4, -1);
    second.goal = Vec(0, 4, 0);
    MomPtr b = MakeGoal(chained, {Move(2, 2), second});
    // The first entry uses 2 of the 3 frames, which leaves 1 of 4 for the second. A quarter of the
    // way from (2, 0, 0) to (0, 4, 0) is (1.5, 1, 0).
    const MomApplied r = Step(b.get());
    // The first is done (sum (2, 0, 0)); the second eases that sum a quarter of the way on.
    EXPECT_FLOAT_EQ(r.output.m[3][0], 1.5f);
    EXPECT_FLOAT_EQ(r.output.m[3][1], 1.0f);
}

TEST_F(MomMatrixGoalTest, RelativeFrames) {
    QmxMatrix turned = MomIdentity();  // 90 degrees about Z
    turned.m[0][0] = 0, turned.m[0][1] = 1, turned.m[1][0] = -1, turned.m[1][1] = 0;
    QmxMatrix moved = MomIdentity();
    moved.m[3][0] = 1, moved.m[3][1] = 2, moved.m[3][2] = 3;
    struct Case {
        const char* name;
        int32_t frame;
        QmxVector goal;
        QmxMatrix target;
        int32_t roll;
        QmxVector expected;
    };
    // Frames 0, 2 and 4 add the previous goal (5, 0, 0); 1, 3 and 7 do not. In frame 2 each
    // component is the goal's dot product with one row of the target: (1, 0, 0) against row 1,
    // (-1, 0, 0), gives y = -1. Frame 3 moves a point by the camera's 10 along Z, giving 3 + 10 =
    // 13, while a direction in frame 4 ignores the camera's position.
    const Case cases[] = {
        {"0: plus the previous", 0, Vec(0, 1, 0), MomIdentity(), 0, Vec(5, 1, 0)},
        {"1: a world point in the target's space", 1, Vec(1, 2, 3), moved, 0, Vec(0, 0, 0)},
        {"2: through the transposed axes", 2, Vec(1, 0, 0), turned, 0, Vec(5, -1, 0)},
        {"2: with the camera rolled", 2, Vec(1, 0, 0), MomIdentity(), 16384, Vec(5, -1, 0)},
        {"3: a camera-space point", 3, Vec(1, 2, 3), MomIdentity(), 0, Vec(1, 2, 13)},
        {"4: a camera-space direction", 4, Vec(1, 2, 3), MomIdentity(), 0, Vec(6, 2, 3)},
        {"7: kept as written", 7, Vec(1, 1, 1), MomIdentity(), 0, Vec(1, 1, 1)},
    };
    for (const Case& c : cases) {
        // Looking down -Z from z = 10: camera space is world space moved by 10 along Z.
        PlaceCamera(Vec(0, 0, 10), Vec(0, 0, 0), c.roll);
        GoalParams p;
        p.mode = 3;
        GoalEntry first = Move(5, 1);
        GoalEntry tested = Move(0, 1, -1);
        // The tested entry comes second, so there is a previous goal whose x of 5 shows whether it
        // was added.
        tested.goal = c.goal, tested.relativeFrame = c.frame;
        MomPtr b = MakeGoal(p, {first, tested});
        // The conversion happens in this first step, for chained entries too: goal 1 can be read
        // back although its own turn has not come.
        Step(b.get(), c.target);
        const QmxVector& g = *static_cast<MomMatrixGoal*>(b.get())->GetGoal(1);
        EXPECT_NEAR(g.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(g.y, c.expected.y, 1e-3f) << c.name;
        EXPECT_NEAR(g.z, c.expected.z, 1e-3f) << c.name;
    }
}

TEST_F(MomMatrixGoalTest, MissingTargetFailsForGoodAndKeepsGoalsUnconverted) {
    GoalParams p;
    p.mode = 3, p.target = 3;
    GoalEntry e = Move(0, 1);
    e.goal = Vec(1, 2, 3), e.relativeFrame = 1;
    MomPtr b = MakeGoal(p, {e});
    QmxMatrix moved = MomIdentity();
    moved.m[3][0] = 50;
    // Had the goal been converted before the target was checked, frame 1 would have taken 50 off
    // its x. It must still read 1, and the incoming world matrix must pass through unchanged.
    MomApplied r = Step(b.get(), moved);
    EXPECT_TRUE(b->IsFailed());
    EXPECT_EQ(r.flag, 0);
    const QmxVector& g = *static_cast<MomMatrixGoal*>(b.get())->GetGoal(0);
    EXPECT_EQ(g.x, 1.0f);
    EXPECT_EQ(g.z, 3.0f);
    r = Step(b.get(), moved);
    EXPECT_EQ(r.flag, 0);
    EXPECT_EQ(r.world.m[3][0], 50.0f);

    // Matrix essence 0 is a target.
    p.target = 0;
    MomPtr onEssence = MakeGoal(p, {Move(4, 0)});
    Step(onEssence.get());
    EXPECT_FALSE(onEssence->IsFailed());
    // The result is read from the essence's own matrix, which shows that target 0 writes there.
    EXPECT_FLOAT_EQ(Node()->GetPartOrWorldMatrix(0)->m[3][0], 4.0f);
}

TEST_F(MomMatrixGoalTest, FollowedNodes) {
    struct Case {
        int32_t search;
        int32_t part;
        float x;
    };
    // The tree root (data id 1) is at x = 7; the goal is an offset of 1 from it.
    for (const Case c : {Case{2, -1, 8}, Case{1, -1, 8}, Case{0, -1, 1}, Case{5, -1, 1}, Case{2, 0, 1}}) {
        GoalEntry e = Move(1, 0);
        e.follow = 1, e.followDataId = 1, e.followSearch = c.search, e.followPart = c.part;
        MomPtr b = MakeGoal({}, {e});
        QmxQuimbel* root = Node()->GetParent();
        ASSERT_NE(root->GetWorldMatrix(), nullptr);
        *root->GetWorldMatrix() = MomIdentity();
        // The root is moved after the behaviour is built, so the 8 also proves that the followed
        // position is read at the step.
        root->GetWorldMatrix()->m[3][0] = 7;
        EXPECT_FLOAT_EQ(Step(b.get()).output.m[3][0], c.x) << "search " << c.search << " part " << c.part;
    }
}

TEST_F(MomMatrixGoalTest, RandomGoalsOnTheBoxAndOnTheSegment) {
    for (int32_t segment = 0; segment < 2; ++segment) {
        GoalEntry e = Move(0, 0);
        e.goalMinimum = Vec(0, 10, 20, 0);
        e.goal = Vec(10, 30, 60, 0);
        e.randomGoal = 1, e.randomSegment = segment;
        MomPtr b = MakeGoal({}, {e});
        // Seeded after construction and again for each variant, so the draws start with the step.
        // The script uses the same seed to reproduce them, which makes the number and order of
        // draws part of what is tested.
        QmxSetRandSeed(77);
        testsupport::RandomScript script(77);
        const MomApplied r = Step(b.get());
        const float x = script.Range(0, 10);
        float y, z;
        if (segment != 0) {
            // On the segment one draw serves all three axes: x = 5 is half of 0 to 10, so y = 20
            // and z = 40.
            y = 10 + 20 * (x / 10), z = 20 + 40 * (x / 10);
        } else {
            // In the box every axis has a draw of its own, in the order x, y, z. The script has to
            // be called in that same order.
            y = script.Range(10, 30), z = script.Range(20, 60);
        }
        EXPECT_NEAR(r.output.m[3][0], x, 1e-4f) << segment;
        EXPECT_NEAR(r.output.m[3][1], y, 1e-4f) << segment;
        EXPECT_NEAR(r.output.m[3][2], z, 1e-4f) << segment;
    }
}

}  // namespace
