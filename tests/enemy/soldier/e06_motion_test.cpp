// The E06's motions and script control: the placeholder catch-up when a motion is replaced, the
// fading copy's root filter, the speed by substate, the state rules, the script procedures and the
// straight and arc moves of the placeholder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e06_form.h"
#include "enemy/soldier/soldier_enums.h"
#include "game/script_globals.h"
#include "scene/node/scene_node.h"
#include "support/enemy/soldier/e06_scene.h"

using namespace enemy;
using testsupport::E06MotionAt;
using testsupport::E06Motions;
using testsupport::E06Scene;

namespace e06_motion_test {

constexpr float kPi = 3.14159265f;

// Reads the position from elements 12 to 14 of the world matrix, where the translation of this
// row-vector layout lies, so the tests see where the placeholder really stands and not what a move
// intended.
D3DXVECTOR3 At(const E06Scene& s) {
    const KaMatrix& m = s.Placeholder()->GetWorldMatrix();
    return D3DXVECTOR3(m.m[12], m.m[13], m.m[14]);
}

// Heading of the placeholder's Z axis about Y, in degrees (0 = +z, 90 = +x).
float Heading(const E06Scene& s) {
    // Elements 8 and 10 are the x and z of the Z axis row. An axis of (1, 0, 0) gives atan2(1, 0),
    // which is 90 degrees. The result lies between -180 and 180, so a half turn can come out with
    // either sign.
    const KaMatrix& m = s.Placeholder()->GetWorldMatrix();
    return std::atan2(m.m[8], m.m[10]) * 57.29578f;
}

// The tolerance holds for each axis by itself, not for the distance between the points. `what`
// names the step, since several checks of one test run through here.
void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A new move to (x, y, z) facing `yaw` degrees (8 parameters: arc, frames).
std::string PoseParams(float x, float y, float z, float yaw, bool arc, float frames) {
    // Builds assignments to script globals for E06Scene::Script. The values stay set after the
    // procedure has read them, so a later chunk can change one parameter and keep the rest. Only
    // the yaw of the three angles, EX_PARAM5, is given; the other two are 0.
    return "EX_PARAM_NUM = 8 EX_PARAM1 = " + std::to_string(x) + " EX_PARAM2 = " + std::to_string(y) +
           " EX_PARAM3 = " + std::to_string(z) + " EX_PARAM4 = 0 EX_PARAM5 = " + std::to_string(yaw) +
           " EX_PARAM6 = 0 EX_PARAM7 = " + (arc ? "true" : "false") + " EX_PARAM8 = " + std::to_string(frames);
}

TEST(E06Motion, ReplacingAMotionMovesThePlaceholderByItsTravelInItsOwnFrame) {
    // The expected travel is `moved` minus the start (1, 0, 0). Motion 35 ends at (-1, 0, 2), so
    // it travels (-2, 0, 2); motion 19 travels (2, 0, 0) and also turns the placeholder by half a
    // turn.
    struct Case {
        int32_t old;
        D3DXVECTOR3 moved;  // from (1, 0, 0), facing +z
        float heading;
    };
    const Case cases[] = {
        {42, {1, 0, 8}, 0},    {34, {1, 0, 7}, 0},    {36, {1, 0, 7}, 0},    {38, {1, 0, 7}, 0},
        {40, {1, 0, 7}, 0},    {35, {-1, 0, 2}, 0},   {39, {3, 0, 2}, 0},    {44, {1, 0, 4}, 0},
        {11, {1, 0, 4}, 0},    {45, {1, 0, 4}, 0},    {19, {3, 0, 0}, 180},  {20, {3, 0, 0}, 180},
        {12, {2, 0, 0.5f}, 90}, {13, {0, 0, 0.5f}, -90}, {6, {1, 0, 0}, 0},  {43, {1, 0, 0}, 0},
        {41, {1, 0, 0}, 0},    {14, {1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, because travel adds up on the placeholder and a second case
        // would start from the end of the first.
        E06Scene s(E06Motions(), KaVector{1.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(s.form, nullptr);
        ExpectNear(At(s), D3DXVECTOR3(1, 0, 0), 1e-5f, "start");
        // No motion precedes this one, so there is no travel to add yet. The travel of a motion
        // reaches the placeholder when the next motion replaces it.
        s.form->SetMotion(E06MotionAt(c.old), 0);
        ExpectNear(At(s), D3DXVECTOR3(1, 0, 0), 1e-5f, "nothing before the first motion");
        // No frame has run since the old motion was set, yet its full travel is expected: the
        // catch-up does not depend on how far the motion had played.
        s.form->SetMotion(E06MotionAt(6), 0);
        ExpectNear(At(s), c.moved, 1e-4f, "after motion " + std::to_string(c.old));
        const float heading = Heading(s);
        // atan2 can give the half turn of motions 19 and 20 as -180 or as 180. Both are folded to
        // the 180 of the table before the comparison.
        EXPECT_NEAR(std::fabs(heading) == 180.0f ? 180.0f : heading, c.heading, 0.01f) << c.old;
    }
}

TEST(E06Motion, TheTravelIsAddedAlongThePlaceholdersTurn) {
    // Turned a quarter about Y, the run's (0, 0, 8) goes along +x.
    E06Scene s(E06Motions(), KaVector{1.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{0, 0x4000, 0});
    ASSERT_NE(s.form, nullptr);
    ASSERT_NEAR(Heading(s), 90.0f, 0.01f);
    s.form->SetMotion(E06MotionAt(42), 0);
    // Setting the same motion again counts as a replacement too, so the travel is added although
    // old and new are equal.
    s.form->SetMotion(E06MotionAt(42), 0);
    ExpectNear(At(s), D3DXVECTOR3(9, 0, 0), 1e-4f, "turned");
}

TEST(E06Motion, TheFadingCopyLosesTheRootOnlyAfterRootMovingMotions) {
    // `fadingMotion` differs from `old` for 12 and 13 only. These two turn the placeholder by 90
    // degrees when replaced, and the slot that fades out then holds the in-place run in their
    // stead.
    struct Case {
        int32_t old;
        bool filtered;
        int32_t fadingMotion;
    };
    const Case cases[] = {{42, true, 42}, {14, true, 14}, {6, false, 6}, {43, false, 43}, {46, false, 46},
                          {12, false, kE06MotionRunInPlace}, {13, false, kE06MotionRunInPlace}};
    for (const Case& c : cases) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        s.form->SetMotion(E06MotionAt(c.old), 0);
        // The three frames move the old motion off its start. Without them the check for frame 0
        // after motions 12 and 13 could not tell a freshly set in-place run from a slot that was
        // merely carried over.
        s.Frames(3);
        // The 10 asks for a cross fade of that many frames, which puts the old motion into slot 2
        // and the new one into slot 0.
        s.form->SetMotion(E06MotionAt(32), 10);
        const MotionSlot& fading = s.form->GetBaseSlot(2);
        EXPECT_EQ(fading.motion, E06MotionAt(c.fadingMotion)) << c.old;
        if (c.old == 12 || c.old == 13) {
            EXPECT_FLOAT_EQ(fading.frame, 0.0f) << "the in-place run at frame 0";
        }
        // Being filtered does not follow from having travel: motion 14 leaves the placeholder
        // where it was in the replacement test above, yet its fading copy has the filter.
        EXPECT_EQ(fading.allChannelsFilter != nullptr, c.filtered) << c.old;
        if (c.filtered) {
            // The filter answers 0 for channels 0 and 1 and non-zero for 2. Checking both sides of
            // that border catches a filter that drops too little as well as one that drops the
            // whole body.
            EXPECT_EQ(fading.allChannelsFilter(0), 0);
            EXPECT_EQ(fading.allChannelsFilter(1), 0);
            EXPECT_NE(fading.allChannelsFilter(2), 0);
        }
        EXPECT_FLOAT_EQ(fading.speed, 0.0f) << "the old slots are frozen";
        const MotionSlot& now = s.form->GetBaseSlot(0);
        EXPECT_EQ(now.motion, E06MotionAt(32));
        EXPECT_EQ(now.allChannelsFilter, nullptr);
        EXPECT_EQ(now.loop, 0);
        EXPECT_FLOAT_EQ(s.form->GetCrossFadeLength(), 10.0f);
        EXPECT_FALSE(s.form->IsLoopMotion());
    }
}

TEST(E06Motion, TheMoveSpeedAppliesInTheRunningSubstatesOnly) {
    // The two speeds are kept apart because the move speed acts at two moments: on the motion
    // already playing when the procedure is called, and on the next motion when it starts.
    struct Case {
        int32_t substate;
        float startSpeed;  // of the next motion
        float atOnce;      // of the playing one after the speed procedure
    };
    const Case cases[] = {{E06_SUBSTATE_WALKING, 1.0f, 1.0f},
                          {E06_SUBSTATE_RUNING, 2.5f, 2.5f},
                          {E06_SUBSTATE_RUN_ON_ATTACK_LINE, 2.5f, 2.5f},
                          {E06_SUBSTATE_ATTACKING, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        // A motion has to play before the speed procedure runs, otherwise slot 0 would have
        // nothing for `atOnce` to measure.
        s.form->SetMotion(E06MotionAt(6), 0);
        s.Script(("EX_PARAM_NUM = 1 EX_PARAM1 = " + std::to_string(c.substate)).c_str());
        s.form->CallProc(ENEMY_PROC_SET_SUBSTATE);
        EXPECT_EQ(s.form->GetSubstate(), c.substate);
        // Both procedures read EX_PARAM1, so the substate must be set by its own call before the
        // speed overwrites the number.
        s.Script("EX_PARAM1 = 2.5");
        s.form->CallProc(ENEMY_PROC_SET_MOVE_SPEED);
        // The form stores the speed in each of the tested substates. What depends on the substate
        // is whether slot 0 gets it: 2.5 in the two running ones, 1.0 in the walking and attacking
        // ones.
        EXPECT_FLOAT_EQ(s.form->GetMoveSpeed(), 2.5f);
        EXPECT_FLOAT_EQ(s.form->GetBaseSlot(0).speed, c.atOnce) << c.substate;
        s.form->SetMotion(E06MotionAt(43), 0);
        EXPECT_FLOAT_EQ(s.form->GetBaseSlot(0).speed, c.startSpeed) << c.substate;
        s.form->CallProc(ENEMY_PROC_GET_SUBSTATE);
        EXPECT_EQ(GetScriptGlobalInt("RETURN_VALUE"), c.substate);
    }
}

TEST(E06Motion, SubstatesAndSpeedsThatAreNoFiniteNumbersAreRefused) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    // Substate 4 is E06_SUBSTATE_RUNING, the value that the checks below expect to survive each
    // refused number.
    s.Script("EX_PARAM_NUM = 1 EX_PARAM1 = 4");
    s.form->CallProc(ENEMY_PROC_SET_SUBSTATE);
    // The same parameter goes to both procedures, which judge it differently. 1e30 fits no 32-bit
    // integer and is refused as a substate, but it is a finite float and so becomes the move
    // speed. 0/0 and -math.huge are refused by both.
    struct Case {
        const char* params;
        bool finite;  // a finite speed beyond the integers is still a speed
    };
    const Case cases[] = {{"EX_PARAM1 = 1e30", true},
                          {"EX_PARAM1 = -1e30", true},
                          {"EX_PARAM1 = 0/0", false},
                          {"EX_PARAM1 = -math.huge", false}};
    for (const Case& c : cases) {
        // Puts the speed back to 1.5 before each case, so that a 1e30 accepted earlier cannot hide
        // the result of this one.
        s.Script("EX_PARAM1 = 1.5");
        s.form->CallProc(ENEMY_PROC_SET_MOVE_SPEED);
        s.Script(c.params);
        s.form->CallProc(ENEMY_PROC_SET_SUBSTATE);
        EXPECT_EQ(s.form->GetSubstate(), E06_SUBSTATE_RUNING) << c.params;
        s.form->CallProc(ENEMY_PROC_SET_MOVE_SPEED);
        // The speed still being 1.5 must coincide with the number not being finite. For 1e30 the
        // left side is false and so is `!c.finite`; for 0/0 both are true.
        EXPECT_EQ(s.form->GetMoveSpeed() == 1.5f, !c.finite) << c.params;
    }
    // Unknown procedures change nothing.
    s.form->CallProc(ENEMY_PROC_FEIGN_ATTACK_TO_COBOT);
    s.form->CallProc(999);
    EXPECT_EQ(s.form->GetSubstate(), E06_SUBSTATE_RUNING);
}

TEST(E06Motion, TheStateRulesOfTheWaveAndTheImpact) {
    // Where `after` equals `from`, the form refuses the change. The wave gives way to falling down
    // but not to fallen or moving, while the impact gives way to the three states tried here.
    struct Case {
        int32_t from;
        int32_t to;
        int32_t after;
    };
    const Case cases[] = {
        {EFS_EXPLOSION_WAVE, EFS_FALLEN, EFS_EXPLOSION_WAVE},
        {EFS_EXPLOSION_WAVE, EFS_MOVING, EFS_EXPLOSION_WAVE},
        {EFS_EXPLOSION_WAVE, EFS_FALLING_DOWN, EFS_FALLING_DOWN},
        {EFS_IMPACT, EFS_MOVING, EFS_MOVING},
        {EFS_IMPACT, EFS_NONE, EFS_NONE},
        {EFS_IMPACT, EFS_FALLEN, EFS_FALLEN},
        {EFS_MOVING, EFS_ATTACKING, EFS_ATTACKING},
    };
    for (const Case& c : cases) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        std::vector<int32_t> told;
        struct Listener {
            std::vector<int32_t>* told;
            void On(int32_t state) { told->push_back(state); }
        } listener{&told};
        const EnemyForm::StateListener delegate(&listener, &Listener::On);
        // The start state is forced before the listener is attached, so `told` holds nothing but
        // the effect of the SetState under test.
        s.form->ForceState(c.from);
        s.form->AddStateListener(delegate);
        s.form->SetState(c.to);
        EXPECT_EQ(s.form->GetState(), c.after) << c.from << " -> " << c.to;
        // A refused change must stay silent. An accepted one tells the listener once, with the new
        // state.
        EXPECT_EQ(told, c.after == c.from ? std::vector<int32_t>{} : std::vector<int32_t>{c.to});
        // A repeated state is dropped.
        s.form->SetState(c.after);
        EXPECT_EQ(told.size(), c.after == c.from ? 0u : 1u);
        // `listener` and `told` are declared after the scene and so are destroyed before it.
        // Taking the delegate off here keeps the form from holding a pointer to a dead listener
        // while the scene is torn down.
        s.form->RemoveStateListener(delegate);
    }
}

TEST(E06Motion, TheWorldTransformProcedureSetsWhatItsParametersGive) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.Script("EX_PARAM_NUM = 2 EX_PARAM1 = 4 EX_PARAM2 = 5 EX_PARAM3 = 6");
    s.form->CallProc(ENEMY_PROC_SET_WORLD_TRANS);
    ExpectNear(At(s), D3DXVECTOR3(0, 0, 0), 1e-5f, "two parameters change nothing");
    // Only the count is raised. The 4, 5 and 6 of the previous chunk are still set, which shows
    // that EX_PARAM_NUM alone held the procedure back.
    s.Script("EX_PARAM_NUM = 3");
    s.form->CallProc(ENEMY_PROC_SET_WORLD_TRANS);
    ExpectNear(At(s), D3DXVECTOR3(4, 5, 6), 1e-5f, "three");
    EXPECT_NEAR(Heading(s), 0.0f, 0.01f);
    s.Script("EX_PARAM_NUM = 6 EX_PARAM1 = 1 EX_PARAM2 = 2 EX_PARAM3 = 3 EX_PARAM4 = 0 EX_PARAM5 = 90 EX_PARAM6 = 0");
    s.form->CallProc(ENEMY_PROC_SET_WORLD_TRANS);
    ExpectNear(At(s), D3DXVECTOR3(1, 2, 3), 1e-5f, "six");
    EXPECT_NEAR(Heading(s), 90.0f, 0.05f);
    // A number that is no number is refused whole.
    s.Script("EX_PARAM1 = 0/0");
    s.form->CallProc(ENEMY_PROC_SET_WORLD_TRANS);
    ExpectNear(At(s), D3DXVECTOR3(1, 2, 3), 1e-5f, "NaN refused");
    // EX_PARAM1 becomes a valid number again, so the infinite angle is the only reason left for a
    // refusal. The count is still 6 from the chunk above.
    s.Script("EX_PARAM1 = 1 EX_PARAM5 = math.huge");
    s.form->CallProc(ENEMY_PROC_SET_WORLD_TRANS);
    EXPECT_NEAR(Heading(s), 90.0f, 0.05f) << "an infinite angle refused";
}

TEST(E06Motion, TheQueryProceduresAnswerThroughTheirChunks) {
    E06Scene s(E06Motions(), KaVector{2.0f, 0.5f, -3.0f, 1.0f});
    ASSERT_NE(s.form, nullptr);
    s.form->CallProc(ENEMY_PROC_GET_OWNNER_NODE_POS);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE1"), 2.0f);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE2"), 0.5f);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE3"), -3.0f);
    // The camera at (0, 0, 10): from (10, 7, 10) it lies along -x.
    struct Case {
        float x, z;
        float yaw;
    };
    // The expected yaw is atan2(0 - x, 10 - z) in degrees. For (5, 5) that is atan2(-5, 5) = -45.
    // The point lies at height 7 in each case, and the first and third angles must still be 0, so
    // the difference in height gives no pitch.
    const Case cases[] = {{0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, -90.0f}, {-10.0f, 10.0f, 90.0f}, {5.0f, 5.0f, -45.0f}};
    for (const Case& c : cases) {
        s.Script(("EX_PARAM_NUM = 3 EX_PARAM1 = " + std::to_string(c.x) + " EX_PARAM2 = 7 EX_PARAM3 = " +
                  std::to_string(c.z))
                     .c_str());
        s.form->CallProc(ENEMY_PROC_GET_ATTACK_LINE_ROT);
        // The procedure answers with the angles and also stores the point in the form, so both
        // results are checked after the one call.
        EXPECT_EQ(s.form->GetAttackLinePoint(), D3DXVECTOR3(c.x, 7.0f, c.z));
        EXPECT_NEAR(GetScriptGlobalNumber("RETURN_VALUE1"), 0.0f, 1e-3f);
        EXPECT_NEAR(GetScriptGlobalNumber("RETURN_VALUE2"), c.yaw, 1e-3f) << c.x;
        EXPECT_NEAR(GetScriptGlobalNumber("RETURN_VALUE3"), 0.0f, 1e-3f);
    }
    s.form->CallProc(ENEMY_PROC_DISABLE_PERFORM_HURT);
    EXPECT_EQ(s.form->GetHurtMode(), 2);
    EXPECT_FALSE(s.form->ShouldPlayHurt(1.0f));
}

TEST(E06Motion, AnOffsetMoveRunsInThePlaceholdersFrameAndEndsOnTheTarget) {
    struct Case {
        int32_t proc;
        int32_t motion;
    };
    // The two procedures must place the placeholder alike; what differs is the in-place motion
    // played meanwhile.
    const Case cases[] = {{ENEMY_PROC_RUN_OFFSET, kE06MotionRunInPlace}, {ENEMY_PROC_MOVE_OFFSET, kE06MotionWalkInPlace}};
    for (const Case& c : cases) {
        E06Scene s(E06Motions(), KaVector{1.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{0, 0x4000, 0});
        ASSERT_NE(s.form, nullptr);
        // Procedures 1 and 2 read three numbers whatever the count.
        s.Script("EX_PARAM_NUM = 0 EX_PARAM1 = 0 EX_PARAM2 = 1 EX_PARAM3 = 4");
        s.form->CallProc(c.proc);
        EXPECT_EQ(s.form->GetState(), EFS_MOVING);
        EXPECT_EQ(s.form->GetBaseSlot(0).motion, E06MotionAt(c.motion));
        EXPECT_FLOAT_EQ(s.form->GetMoveDuration(), 20.0f);
        const D3DXMATRIX& target = s.form->GetMoveTargetMatrix();
        // The offset (0, 1, 4) is turned with the placeholder: its 4 along z becomes 4 along +x,
        // so (1, 0, 0) leads to (5, 1, 0). The target must be ready before the first frame of the
        // move.
        ExpectNear(D3DXVECTOR3(target._41, target._42, target._43), D3DXVECTOR3(5, 1, 0), 1e-4f, "target");
        s.Frames(10);
        // After 10 of the 20 frames half of the way is done: x = 1 + 4 / 2 = 3 and y = 1 / 2.
        ExpectNear(At(s), D3DXVECTOR3(3, 0.5f, 0), 1e-3f, "halfway");
        EXPECT_NEAR(Heading(s), 90.0f, 0.05f) << "the rotation stays";
        // This brings the total to 21 frames, one past the duration. The tighter tolerance asks
        // for the target itself and not for a last interpolated value close to it.
        s.Frames(11);
        ExpectNear(At(s), D3DXVECTOR3(5, 1, 0), 1e-6f, "exactly on the target");
        EXPECT_EQ(s.form->GetState(), EFS_MOVING) << "the end changes no state";
    }
}

TEST(E06Motion, APoseMoveTakesThreeSixOrEightParameters) {
    // Three parameters give the position, six add the angles, eight add the arc flag and the
    // frames. With a count of 0 the move still lasts its default 20 frames but ends where it
    // began. The motion loops with eight parameters only.
    struct Case {
        int32_t count;
        D3DXVECTOR3 end;
        float heading;
        float frames;
        int32_t loop;
    };
    const Case cases[] = {
        {0, {1, 0, 0}, 0.0f, 20.0f, 0},
        {3, {4, 0, 2}, 0.0f, 20.0f, 0},
        {6, {4, 0, 2}, 90.0f, 20.0f, 0},
        {8, {4, 0, 2}, 90.0f, 30.0f, 1},
    };
    for (const Case& c : cases) {
        E06Scene s(E06Motions(), KaVector{1.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(s.form, nullptr);
        // All eight values are set in each case, so the differences in the results come from
        // EX_PARAM_NUM alone. A count of 3 must ignore the 90 degrees, and a count of 6 the 30
        // frames.
        s.Script(("EX_PARAM_NUM = " + std::to_string(c.count) +
                  " EX_PARAM1 = 4 EX_PARAM2 = 0 EX_PARAM3 = 2 EX_PARAM4 = 0 EX_PARAM5 = 90 EX_PARAM6 = 0 "
                  "EX_PARAM7 = false EX_PARAM8 = 30")
                     .c_str());
        s.form->CallProc(ENEMY_PROC_RUN_TO);
        EXPECT_FLOAT_EQ(s.form->GetMoveDuration(), c.frames) << c.count;
        EXPECT_FALSE(s.form->IsArcMove());
        EXPECT_EQ(s.form->GetBaseSlot(0).loop, c.loop) << c.count;
        s.Frames(static_cast<int32_t>(c.frames) + 1);
        ExpectNear(At(s), c.end, 1e-5f, "count " + std::to_string(c.count));
        EXPECT_NEAR(Heading(s), c.heading, 0.05f) << c.count;
        // With eight parameters and no arc the run keeps looping after the arrival.
        EXPECT_EQ(s.form->GetBaseSlot(0).loop, c.loop) << c.count;
    }
}

TEST(E06Motion, AnArcKeepsToItsCircleAndStopsTheRunWithTheMove) {
    // From the origin facing +z to (5, 0, 5) facing +x: a quarter circle round (5, 0, 0).
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.form->SetMotionLoop(E06MotionAt(6), 0);
    s.Script(PoseParams(5.0f, 0.0f, 5.0f, 90.0f, true, 30.0f).c_str());
    s.form->CallProc(ENEMY_PROC_MOVE_TO);
    ASSERT_TRUE(s.form->IsArcMove());
    // The radius is the chord divided by twice the sine of half the turn. The chord from (0, 0, 0)
    // to (5, 0, 5) is 7.071 long and half the turn is 45 degrees, so 7.071 / 1.414 = 5.
    EXPECT_NEAR(s.form->GetArcRadius(), 5.0f, 1e-4f);
    ExpectNear(s.form->GetArcCentre(), D3DXVECTOR3(5, 0, 0), 1e-4f, "centre");
    ExpectNear(s.form->GetArcTangent(), D3DXVECTOR3(0, 0, 1), 1e-5f, "tangent");
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, E06MotionAt(kE06MotionWalkInPlace));
    EXPECT_EQ(s.form->GetBaseSlot(0).loop, 1);
    D3DXVECTOR3 previous = At(s);
    // Ends at frame 29, because on reaching the target the step to the previous position would no
    // longer be a regular piece of the arc.
    for (int32_t frame = 1; frame < 30; ++frame) {
        s.Frame();
        const D3DXVECTOR3 p = At(s);
        const D3DXVECTOR3 fromCentre = p - D3DXVECTOR3(5, 0, 0);
        EXPECT_NEAR(D3DXVec3Length(&fromCentre), 5.0f, 1e-3f) << frame;
        // The robot faces along its path.
        const D3DXVECTOR3 step = p - previous;
        const float travel = std::atan2(step.x, step.z) * 57.29578f;
        // The arc turns 90 / 30 = 3 degrees a frame. The step is a chord, whose direction lies
        // about half of that behind the heading at its end, hence a tolerance of a few degrees.
        EXPECT_NEAR(Heading(s), travel, 3.5f) << frame;
        previous = p;
        // The 20-frame walk keeps looping while the move outlasts its frames left, then stops.
        if (frame == 5) {
            EXPECT_EQ(s.form->GetBaseSlot(0).loop, 1);
        }
        if (frame == 25) {
            EXPECT_EQ(s.form->GetBaseSlot(0).loop, 0);
        }
    }
    // After 29 frames the turn is 87 degrees, which puts x at 5 - 5 cos 87 = 4.74 and z at 5 sin
    // 87 = 4.99.
    EXPECT_GT(At(s).x, 4.5f) << "near the end of the quarter circle";
    EXPECT_GT(At(s).z, 4.5f);
    s.Frames(2);
    ExpectNear(At(s), D3DXVECTOR3(5, 0, 5), 1e-6f, "exactly on the target");
    EXPECT_NEAR(Heading(s), 90.0f, 0.01f);
    EXPECT_EQ(s.form->GetBaseSlot(0).loop, 0) << "the run ends with the move";
}

TEST(E06Motion, AnArcWithoutAHeadingChangeRunsStraight) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.Script(PoseParams(0.0f, 0.0f, 6.0f, 0.0f, true, 20.0f).c_str());
    s.form->CallProc(ENEMY_PROC_RUN_TO);
    EXPECT_TRUE(s.form->IsArcMove());
    // With no turn the radius formula would divide by the sine of 0. A radius of 0 marks this
    // case: the move still counts as an arc but follows the straight line to the target.
    EXPECT_FLOAT_EQ(s.form->GetArcRadius(), 0.0f) << "no finite circle";
    s.Frames(10);
    const D3DXVECTOR3 p = At(s);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
    ExpectNear(p, D3DXVECTOR3(0, 0, 3), 1e-3f, "halfway along the line");
    s.Frames(11);
    ExpectNear(At(s), D3DXVECTOR3(0, 0, 6), 1e-6f, "on the target");
}

TEST(E06Motion, NoMoveWhileTheEnemyHasNoHitPoints) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.Script("EX_PARAM_NUM = 3 EX_PARAM1 = 0 EX_PARAM2 = 0 EX_PARAM3 = 4");
    s.form->CallProc(ENEMY_PROC_MOVE_OFFSET);
    s.Frames(5);
    const D3DXVECTOR3 at = At(s);
    // Five of the 20 frames cover about 4 x 5 / 20 = 1 unit. The check makes sure the move was
    // under way, otherwise standing still afterwards would prove nothing.
    EXPECT_GT(at.z, 0.5f);
    s.enemy->SetHitPoints(0.0f);
    const float timer = s.form->GetMoveTimer();
    s.Frames(5);
    ExpectNear(At(s), at, 1e-6f, "stopped");
    // The timer has to stand still together with the position. If it ran on, the placeholder would
    // jump ahead once the move was carried on.
    EXPECT_FLOAT_EQ(s.form->GetMoveTimer(), timer);
}

TEST(E06Motion, AMoveOfNoFramesOrBadNumbersIsHandledWithoutNaN) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    // Zero frames: on the target at once.
    s.Script(PoseParams(2.0f, 0.0f, 2.0f, 0.0f, false, 0.0f).c_str());
    s.form->CallProc(ENEMY_PROC_MOVE_TO);
    // One frame must run after the procedure before the position is read. A duration of 0 must not
    // end up as a divisor there.
    s.Frame();
    ExpectNear(At(s), D3DXVECTOR3(2, 0, 2), 1e-6f, "zero frames");
    // A frame count that is no number refuses the procedure.
    s.Script("EX_PARAM8 = 0/0 EX_PARAM1 = 9");
    s.form->CallProc(ENEMY_PROC_MOVE_TO);
    s.Frames(3);
    ExpectNear(At(s), D3DXVECTOR3(2, 0, 2), 1e-6f, "refused");
    EXPECT_FLOAT_EQ(s.form->GetMoveTimer(), 0.0f);
}

}  // namespace e06_motion_test
