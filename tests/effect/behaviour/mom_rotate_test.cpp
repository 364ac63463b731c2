// MomChangeRotate state tables (kinds, kind-2 styles, hand-over, parameter 0), MomTurnDirection
// (shortest arc, two-turn types, behind flag, first-frame wait, hold) and MomScaleProportional.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/behaviour/mom_change_rotate.h"
#include "effect/behaviour/mom_turn_direction.h"
#include "effect/core/qmx_random.h"
#include "support/effect/behaviour_fixture.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomApplied;
using testsupport::MomBlock;
using testsupport::MomIdentity;
using testsupport::MomPtr;
using testsupport::MomSetDesc;

// One entry of the state table with defaults for a state that does not end by itself: duration -1
// sets no time limit, and next -1 names no following state. The member order here is free, because
// RotateBlocks decides the order in the data.
struct State {
    QmxVector angleMaximum{}, angleMinimum{}, speedMaximum{}, speedMinimum{};
    float duration = -1.0f, settleTime = 0.0f;
    int32_t axis = 2, swings = 0, kind = 0, style = 0, next = -1;
};

// A kind 0 state at fixed angles and speeds.
State Spin(float z, float speed, float duration, int32_t next = -1) {
    // Maximum and minimum are set equal, so a value picked between them can only be the given one
    // and the expected angles are exact.
    State s;
    s.angleMaximum = s.angleMinimum = {0, 0, z, 0};
    s.speedMaximum = s.speedMinimum = {0, 0, speed, 0};
    s.duration = duration;
    s.next = next;
    return s;
}

// A kind 2 state turning Z to the target at least at `speed`.
State TurnTo(float target, float speed, int32_t style, float rangeOrBrake, float settleTime = 0.0f, int32_t swings = 0) {
    State s;
    s.kind = 2;
    s.style = style;
    s.angleMaximum = {0, 0, target, 0};
    s.speedMaximum = {0, 0, speed, 0};
    // Kind 2 does not use this field as a time. The tests pass it as the settle range in degrees
    // for style 1 and as the brake value for style 2.
    s.duration = rangeOrBrake;
    s.settleTime = settleTime;
    s.swings = swings;
    return s;
}

// Writes the parameter block (pointer to the states, count, initial index) and the state array it
// points to. The order of the calls in the loop is the record layout, so moving one would make the
// behaviour read every later field from the wrong place.
std::vector<MomBlock> RotateBlocks(const std::vector<State>& states, int32_t initial) {
    MomBlock params("rot");
    params.Ptr(states.empty() ? "" : "rotStates").Int(static_cast<int32_t>(states.size())).Int(initial);
    MomBlock array("rotStates");
    for (const State& s : states) {
        array.Vec(s.angleMaximum.x, s.angleMaximum.y, s.angleMaximum.z).Vec(s.angleMinimum.x, s.angleMinimum.y, s.angleMinimum.z);
        array.Vec(s.speedMaximum.x, s.speedMaximum.y, s.speedMaximum.z).Vec(s.speedMinimum.x, s.speedMinimum.y, s.speedMinimum.z);
        array.Float(s.duration).Float(s.settleTime).Int(s.axis).Int(s.swings).Int(s.kind).Int(s.style).Int(s.next);
    }
    return {params, array};
}

// The Z rotation of a matrix, in degrees.
float ZDegrees(const QmxMatrix& m) {
    // Row 0 is the turned X axis, so its y and x parts are the sine and cosine of the angle. atan2
    // answers from -180 to 180, which means an angle of 350 reads as -10; expected values must be
    // written in that range.
    return std::atan2(m.m[0][1], m.m[0][0]) * 180.0f / 3.14159265f;
}

class MomChangeRotateTest : public BehaviourTest {
protected:
    // The initial state is entered while the behaviour is made, so tests can read the current
    // index and angles before the first step.
    MomPtr MakeRotate(const std::vector<State>& states, int32_t initial = 0) {
        return MakeAlone(MomChangeRotate::kTypeId, "rot", RotateBlocks(states, initial));
    }
    static const MomChangeRotate* Of(const MomPtr& b) { return static_cast<const MomChangeRotate*>(b.get()); }
    // Each value costs one step, so the behaviour has moved on by count frames when this returns
    // and later checks see the state after them.
    std::vector<float> Zs(QmxMomentum* b, int count) {
        std::vector<float> zs;
        for (int i = 0; i < count; ++i) zs.push_back(ZDegrees(Step(b).output));
        return zs;
    }
};

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, float tolerance) {
    // Stops before the loop on a length mismatch, which would otherwise index past the end of
    // want.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "frame " << i;
}

TEST_F(MomChangeRotateTest, SpinEndsAfterItsDurationAndHandsOver) {
    MomPtr b = MakeRotate({Spin(10, 1, 3, 1), Spin(90, 0, -1)});
    ASSERT_FALSE(b->IsFailed());
    EXPECT_EQ(b->GetParamCount(), 1);
    EXPECT_EQ(Of(b)->GetCurrent(), 0);
    // The speed is added before the output is written, so the first frame already shows 10 + 1 =
    // 11. A duration of 3 gives four turning frames, because the frame in which the state ends
    // still turns.
    ExpectNear(Zs(b.get(), 4), {11, 12, 13, 14}, 0.05f);
    EXPECT_EQ(Of(b)->GetCurrent(), 1) << "entered at the end of the frame state 0 ended in";
    EXPECT_EQ(Of(b)->GetLast(), 0);
    ExpectNear(Zs(b.get(), 2), {90, 90}, 0.05f);
}

TEST_F(MomChangeRotateTest, BlendedSpinMovesFromThePreviousSpeeds) {
    State blend;
    blend.kind = 1;
    blend.speedMaximum = blend.speedMinimum = {0, 0, 4, 0};
    blend.duration = 2.0f;  // blend time
    MomPtr b = MakeRotate({Spin(0, 2, -1), blend});
    ExpectNear(Zs(b.get(), 1), {2}, 0.05f);
    // Expected steps from the angle 2: state 0 turns once more by 2 to 4, then the blend adds 2, 3
    // and 4 for 6, 9 and 13, and the full speed adds 4 for 17. The blend keeps the angle reached
    // and starts from the old speed.
    b->SetParamInt(0, 1);
    // State 1, entered at the end of the next frame, blends 2 -> 4 over two frames, then 4.
    ExpectNear(Zs(b.get(), 5), {4, 6, 9, 13, 17}, 0.05f);
}

TEST_F(MomChangeRotateTest, ZeroDurationStatesChainOnce) {
    State blend;
    blend.kind = 1;
    blend.speedMaximum = blend.speedMinimum = {0, 0, 2, 0};
    // State 0 sets the angle to 30 and is left at once, before any step. The blend time of state 1
    // is still the default -1, so its full speed of 2 applies from the first frame: 32, then 34.
    MomPtr b = MakeRotate({Spin(30, 0, 0, 1), blend});
    EXPECT_EQ(Of(b)->GetCurrent(), 1);
    ExpectNear(Zs(b.get(), 2), {32, 34}, 0.05f);  // state 0's angles stay in place

    // A second zero-duration state does not chain again: its next index becomes current unentered.
    MomPtr twice = MakeRotate({Spin(30, 0, 0, 1), Spin(50, 0, 0, 2), Spin(77, 0, -1)});
    EXPECT_EQ(Of(twice)->GetCurrent(), 2);
    // Entering state 2 would have set 77; reading 50 shows that only its index was taken over.
    EXPECT_NEAR(Of(twice)->GetAngles()[2], 50.0f, 1e-4f);
}

TEST_F(MomChangeRotateTest, TurnToTargetTakesTheShorterWayThroughZero) {
    // From 350, state 1 turns to 10 at 5 a frame: -10, -5, 0, 5, 10 (ends), 10.
    MomPtr b = MakeRotate({Spin(350, 0, 0, 1), TurnTo(10, 5, 1, 0.0f)});
    // Entering the turn rewrites 350 as -10, because the way up through zero is 20 degrees and the
    // way back down is 340. The stored angle itself changes, not just the matrix.
    EXPECT_NEAR(Of(b)->GetAngles()[2], -10.0f, 1e-4f);
    // Unlike a spin, the first frame shows the starting angle, so the 20 degrees take four further
    // frames at 5 each. The state ends on the target, the index goes to -1 and the speed to zero,
    // and the last frame repeats 10.
    ExpectNear(Zs(b.get(), 6), {-10, -5, 0, 5, 10, 10}, 0.05f);
    EXPECT_EQ(Of(b)->GetCurrent(), -1);
    EXPECT_FLOAT_EQ(Of(b)->GetSpeeds()[2], 0.0f);

    // Style 0 spins on without end.
    MomPtr endless = MakeRotate({Spin(350, 0, 0, 1), TurnTo(10, 5, 0, 0.0f)});
    // The path is the same up to 10, but style 0 does not stop at the target and continues to 15
    // and 20.
    ExpectNear(Zs(endless.get(), 7), {-10, -5, 0, 5, 10, 15, 20}, 0.05f);
}

TEST_F(MomChangeRotateTest, EasedSettleEndsOnTheTarget) {
    struct Case {
        const char* name;
        float settleTime;
        std::vector<float> zs;
    };
    const Case cases[] = {
        // Within the range at once: eases over a period of 8 and lands at a quarter of it.
        {"settle time 2", 2.0f, {-10, -10, 10, 10}},
        // No period: the state ends on its target instead of dividing by zero.
        {"settle time 0", 0.0f, {-10, -10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 20 degrees left to turn lie inside the range of 30, so settling begins without any
        // frame at speed 5. With settle time 2 the quarter period is 8 / 4 = 2 frames, which
        // matches the two frames at -10 before the landing.
        MomPtr b = MakeRotate({Spin(350, 0, 0, 1), TurnTo(10, 5, 1, 30.0f, c.settleTime)});
        const std::vector<float> zs = Zs(b.get(), 4);
        for (float z : zs) EXPECT_TRUE(std::isfinite(z));
        ExpectNear(zs, c.zs, 0.05f);
        EXPECT_EQ(Of(b)->GetCurrent(), -1);
    }
}

TEST_F(MomChangeRotateTest, BrakeAndSwingOutShrinkingThenSettleExactly) {
    struct Case {
        const char* name;
        int32_t swings;
    };
    for (const Case c : {Case{"three swings", 3}, Case{"no swings", 0}}) {
        SCOPED_TRACE(c.name);
        // Turns from 0 to 20 at speed 4 with a brake value of 0.25; only the number of swings
        // differs between the two cases.
        MomPtr b = MakeRotate({Spin(0, 0, 0, 1), TurnTo(20, 4, 2, 0.25f, 0.0f, c.swings)});
        std::vector<float> beyond;  // the largest distance from the target in each half swing
        float peak = 0.0f;
        int swingFrames = 0;
        int frames = 0;
        // The frame limit turns a state that never ends into a failed assertion instead of a
        // hanging test.
        while (Of(b)->GetCurrent() == 1 && frames < 400) {
            const float z = ZDegrees(Step(b.get()).output);
            ASSERT_TRUE(std::isfinite(z));
            // Phase 31 is the swinging part. Frames of the approach are left out, since their
            // distance from the target would count as a huge first swing.
            if (Of(b)->GetPhase() == 31) {
                // A step can end the state, so the index is read again after it; the ending frame
                // is not counted as a swing frame.
                if (Of(b)->GetCurrent() == 1) ++swingFrames;
                const float distance = std::fabs(z - 20.0f);
                if (distance > peak) peak = distance;
                // Coming back within half a degree of the target closes a half swing. The peak
                // must also have exceeded 0.5, or several frames close to the target would each be
                // recorded: after a peak of 5, distances 0.3 and 0.2 add one entry, not two.
                if (distance < 0.5f && peak > 0.5f) {
                    beyond.push_back(peak);
                    peak = 0.0f;
                }
            }
            ++frames;
        }
        ASSERT_LT(frames, 400) << "the state ends";
        // The end must put the angle on the target itself, not merely near it, and the extra step
        // shows that the ended behaviour keeps applying that angle.
        EXPECT_FLOAT_EQ(Of(b)->GetAngles()[2], 20.0f);
        EXPECT_NEAR(ZDegrees(Step(b.get()).output), 20.0f, 0.05f);
        if (c.swings == 0) {
            EXPECT_EQ(swingFrames, 1) << "ends at its first swing frame";
        } else {
            ASSERT_EQ(beyond.size(), static_cast<size_t>(c.swings));
            // Each half swing must stay strictly smaller than the one before, so an undamped swing
            // fails even if its count is right.
            for (size_t i = 1; i < beyond.size(); ++i) EXPECT_LT(beyond[i], beyond[i - 1]) << "swing " << i;
        }
    }
}

TEST_F(MomChangeRotateTest, ParameterZeroSelectsStatesAtTheEndOfTheFrame) {
    MomPtr b = MakeRotate({Spin(0, 1, -1), Spin(90, 0, -1)});
    ExpectNear(Zs(b.get(), 2), {1, 2}, 0.05f);
    EXPECT_EQ(b->SetParamInt(0, 0), 0);  // the current state: ignored
    ExpectNear(Zs(b.get(), 1), {3}, 0.05f);
    // An index outside the table is dropped without an error: the call still returns 0, as for an
    // accepted write, and the spin goes on from 3 to 4.
    EXPECT_EQ(b->SetParamInt(0, 7), 0);  // beyond the table: nothing
    ExpectNear(Zs(b.get(), 1), {4}, 0.05f);
    EXPECT_EQ(b->SetParamInt(0, 1), 0);
    ExpectNear(Zs(b.get(), 2), {5, 90}, 0.05f);  // the frame of the write still turns by state 0
    EXPECT_EQ(Of(b)->GetCurrent(), 1);
    // The request is cleared once it has been taken, so the state is not entered again on later
    // frames.
    EXPECT_EQ(Of(b)->GetRequested(), -1);
    // There is only one parameter, number 0. Any other index is handed back as the result, so a
    // nonzero return means the write was not taken here.
    EXPECT_EQ(b->SetParamInt(5, 1), 5);
}

TEST_F(MomChangeRotateTest, CurrentIndexBeyondTheTableDoesNothing) {
    // State 0 has zero duration and names state 5 in a table of one, so the bad index is current
    // before the first step. It is kept as it is, and the step then reports flag 0.
    MomPtr b = MakeRotate({Spin(30, 1, 0, 5)});
    EXPECT_EQ(Of(b)->GetCurrent(), 5);
    const MomApplied r = Step(b.get());
    EXPECT_EQ(r.flag, 0);

    // -1 is a regular idle value, not a bad index: the behaviour still runs and reports flag 1.
    MomPtr idle = MakeRotate({Spin(30, 1, -1)}, -1);
    EXPECT_EQ(Of(idle)->GetCurrent(), -1);
    EXPECT_EQ(Step(idle.get()).flag, 1) << "idle: the constant angles still apply";
}

TEST_F(MomChangeRotateTest, MissingBlockOrStatesFail) {
    EXPECT_TRUE(MakeAlone(MomChangeRotate::kTypeId, "", {})->IsFailed());
    MomBlock bad("rot");
    bad.Ptr("").Int(3).Int(0);
    EXPECT_TRUE(MakeAlone(MomChangeRotate::kTypeId, "rot", {bad})->IsFailed());
}

// --- turn direction ---

MomBlock TurnBlock(int32_t front, int32_t type, uint32_t flags) {
    MomBlock b("turn");
    b.Int(front).Int(type).Int(static_cast<int32_t>(flags));
    return b;
}

QmxMatrix At(float x, float y, float z) {
    QmxMatrix m = MomIdentity();
    // Row 3 holds the translation, so the result is an unturned world at the given point.
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

class MomTurnDirectionTest : public BehaviourTest {
protected:
    MomPtr MakeTurn(int32_t front, int32_t type, uint32_t flags = 0) {
        return MakeAlone(MomTurnDirection::kTypeId, "turn", {TurnBlock(front, type, flags)});
    }
    // The first frame away from the origin ends the wait; the next measures from the origin.
    MomApplied MoveTo(QmxMomentum* b, const QmxVector& d) {
        // Three steps are the least that can show a turn: at the origin, at d and at 2d. Both
        // moves point along d, so the returned step has that direction whichever earlier point it
        // is measured from. d must not be zero.
        Step(b, At(0, 0, 0));
        Step(b, At(d.x, d.y, d.z));
        return Step(b, At(2 * d.x, 2 * d.y, 2 * d.z));
    }
};

TEST_F(MomTurnDirectionTest, FrontAxisTurnsOntoTheMotion) {
    struct Case {
        const char* name;
        int32_t front, type;
        QmxVector d;
        // For a negative front axis the node row points against the motion, hence the sign. Front
        // 4 is -Y: moving along +Z needs row 1 to be (0, 0, -1), and times -1 that equals the
        // motion.
        int row;  // the node row of the front axis
        float sign;
    };
    const Case cases[] = {
        {"shortest arc, +Z onto +X", 2, 0, {1, 0, 0, 0}, 2, 1},
        {"shortest arc, +X onto +Y", 0, 0, {0, 1, 0, 0}, 0, 1},
        {"shortest arc, -Y onto +Z", 4, 0, {0, 0, 1, 0}, 1, -1},
        {"Y then Z, +Z onto +X", 2, 1, {1, 0, 0, 0}, 2, 1},
        {"X then Z, +Z onto +Y", 2, 4, {0, 1, 0, 0}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MomPtr b = MakeTurn(c.front, c.type);
        // The motion has length 1 in each case, so it can be compared directly with a row of the
        // turned matrix.
        const MomApplied r = MoveTo(b.get(), c.d);
        EXPECT_NEAR(c.sign * r.world.m[c.row][0], c.d.x, 1e-3f);
        EXPECT_NEAR(c.sign * r.world.m[c.row][1], c.d.y, 1e-3f);
        EXPECT_NEAR(c.sign * r.world.m[c.row][2], c.d.z, 1e-3f);
        EXPECT_NEAR(c.sign * r.output.m[c.row][2], c.d.z, 1e-3f);
        EXPECT_FLOAT_EQ(r.world.m[3][0], 2 * c.d.x) << "translation kept";
        EXPECT_EQ(r.flag, 1);
    }
}

TEST_F(MomTurnDirectionTest, StraightBackTurnsHalfAboutZ) {
    MomPtr b = MakeTurn(2, 0);
    // Opposite directions have a zero cross product and so no unique axis for a shortest arc. The
    // expected answer is a half turn about Z: the X and Y rows flip while the Z row stays at +1,
    // so the front axis is not turned onto the motion here.
    const MomApplied r = MoveTo(b.get(), {0, 0, -1, 0});
    EXPECT_NEAR(r.world.m[0][0], -1.0f, 1e-3f);
    EXPECT_NEAR(r.world.m[1][1], -1.0f, 1e-3f);
    EXPECT_NEAR(r.world.m[2][2], 1.0f, 1e-3f);
}

TEST_F(MomTurnDirectionTest, BehindFlagOfTheTwoTurnTypes) {
    // The two motions differ only in the sign of their z part, which is what decides the flag for
    // a +Z front.
    MomPtr ahead = MakeTurn(2, 1);
    MoveTo(ahead.get(), {1, 0, 1, 0});
    EXPECT_FALSE(static_cast<const MomTurnDirection*>(ahead.get())->IsBehind());
    MomPtr behind = MakeTurn(2, 1);
    MoveTo(behind.get(), {1, 0, -1, 0});
    EXPECT_TRUE(static_cast<const MomTurnDirection*>(behind.get())->IsBehind());
}

TEST_F(MomTurnDirectionTest, WaitsUntilAwayFromTheOriginThenHoldsWhenStill) {
    MomPtr b = MakeTurn(2, 0, 1);
    QmxMatrix turned = At(0, 0, 0);
    // A quarter turn about Z: the X row points along +Y. It differs from the identity in four
    // cells, so the checks can tell which matrix received the incoming axes.
    turned.m[0][0] = 0, turned.m[0][1] = 1, turned.m[1][0] = -1, turned.m[1][1] = 0;
    // First frames: the output carries the world's axes, the world keeps only its translation.
    MomApplied r = Step(b.get(), turned);
    EXPECT_FLOAT_EQ(r.output.m[0][1], 1.0f);
    EXPECT_FLOAT_EQ(r.world.m[0][0], 1.0f);
    r = Step(b.get(), At(5, 0, 0));  // leaves the origin: the wait ends, no turn yet
    EXPECT_FLOAT_EQ(r.world.m[2][2], 1.0f);
    // Moving along +X turns the +Z front axis onto it, so the Z row becomes (1, 0, 0).
    r = Step(b.get(), At(10, 0, 0));
    EXPECT_NEAR(r.world.m[2][0], 1.0f, 1e-3f);
    r = Step(b.get(), At(10, 0, 0));  // standing still: the last orientation
    EXPECT_NEAR(r.world.m[2][0], 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(r.world.m[3][0], 10.0f);

    MomPtr loose = MakeTurn(2, 0, 0);
    MoveTo(loose.get(), {1, 0, 0, 0});
    // MoveTo ended at this same point, so the motion is zero. With flags 0 the Z row falls back to
    // +Z, where the hold flag above kept it on +X.
    r = Step(loose.get(), At(2, 0, 0));
    EXPECT_NEAR(r.world.m[2][2], 1.0f, 1e-3f) << "without the hold flag standing still has no turn";
}

TEST_F(MomTurnDirectionTest, FrontAxisOutsideTheSixFails) {
    // Valid front values are 0 to 5; -1 and 6 are the nearest ones outside on either side.
    for (int32_t front : {-1, 6, 100}) {
        MomPtr b = MakeTurn(front, 0);
        EXPECT_TRUE(b->IsFailed()) << front;
    }
    EXPECT_TRUE(MakeAlone(MomTurnDirection::kTypeId, "", {})->IsFailed());
}

// --- scale ---

class MomScaleProportionalTest : public BehaviourTest {};

TEST_F(MomScaleProportionalTest, ModesDrawOrFollow) {
    struct Case {
        int32_t mode;
        // Which of y and z are drawn (else ratios: y of x, z of x or of y).
        bool drawY, drawZ, zOfY;
    };
    // Mode 9 stands for values beyond the four listed ones, which draw all three axes
    // independently.
    const Case cases[] = {{0, false, false, false}, {1, false, true, false}, {2, true, false, false},
                          {3, true, false, true},   {9, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MomBlock block("scale");
        // The lower bounds 1, 3, 4 for x, y, z come first and the upper bounds 2, 5, 6 after the
        // integer between them.
        block.Int(c.mode).Float(1).Float(3).Float(4).Int(0).Float(2).Float(5).Float(6);
        MomSetDesc desc;
        desc.behaviours = {testsupport::MomRef(MomScaleProportional::kTypeId, "scale")};
        // Keeps the list from making its own instance, so the one made below is the instance under
        // test.
        desc.behaviours[0].start = 1e9f;
        desc.blocks = {block};
        ASSERT_TRUE(Play(desc));
        // Seeding before Make and again before the expected values replays the same numbers. This
        // works only while the behaviour draws when it is made, in the order x, y, z, and skips
        // the draw for an axis that follows another; an extra or reordered draw shifts the later
        // values.
        QmxSetRandSeed(99);
        MomPtr b = Make(0);
        QmxSetRandSeed(99);
        const float x = QmxRandFloatRange(1, 2);
        const float y = c.drawY ? QmxRandFloatRange(3, 5) : 3 * x;
        const float z = c.drawZ ? QmxRandFloatRange(4, 6) : 4 * (c.zOfY ? y : x);
        const MomApplied r = Step(b.get());
        EXPECT_FLOAT_EQ(r.output.m[0][0], x);
        EXPECT_FLOAT_EQ(r.output.m[1][1], y);
        EXPECT_FLOAT_EQ(r.output.m[2][2], z);
        EXPECT_FLOAT_EQ(r.world.m[2][2], z);
        EXPECT_EQ(r.flag, 1);
    }
}

}  // namespace
