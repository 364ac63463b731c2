// The soldiers' motion table, the speed classes with their hysteresis and the attack motion
// lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_motion_select.h"
#include "scene/entity/motion_slot.h"
#include "support/enemy/soldier/soldier_scene.h"

using namespace enemy;
using testsupport::SoldierMotionAt;
using testsupport::SoldierScene;

namespace {

// Checks how a soldier's motion is picked, first in the plain functions and then through the form.
// The first two tests feed rows of numbers straight into E01MotionIndex and E01SpeedClass and need
// no scene. The last two build a SoldierScene, where the form takes the pose from the enemy and
// the class from its speed, and turns the table's index into a motion of the bank, or nullptr when
// there is none. Within such a test one soldier serves all the checks, so a pose or speed set on
// one line still holds on the lines after it.
constexpr int32_t kNone = kE01NoMotion;

// Rows are filled by position and all five columns are int32_t, so two swapped columns still
// compile. The first four stand in the argument order of E01MotionIndex, and the expected index
// comes last.
struct MotionCase {
    int32_t kind, speedClass, pose, aim, motion;
};

// The rows sit mostly on the edges of the table. With EFS_ATTACK_IN, class 0 and pose 0, aim -1
// answers like aim 0 (25), aims 2 and 4 share 26, aims 7 and 8 share 29, and -2 and 9 fall outside
// and give kNone. Pose 8 goes with pose 3 when moving (105) but not in transform in, where it
// gives 103 against 104.
TEST(E01MotionSelect, OneTableOverKindPoseSpeedClassAndAim) {
    const MotionCase cases[] = {
        // Transform in.
        {EFS_TRANSFORM_IN, 0, 3, -1, 104},
        {EFS_TRANSFORM_IN, 2, 3, -1, 104},
        {EFS_TRANSFORM_IN, 1, 0, -1, 103},
        {EFS_TRANSFORM_IN, 0, 8, -1, 103},
        {EFS_TRANSFORM_IN, 0, -1, -1, 103},
        {EFS_TRANSFORM_IN, 0, 0, -1, 185},
        {EFS_TRANSFORM_IN, 0, 1, -1, 185},
        {EFS_TRANSFORM_IN, 0, 2, -1, 183},
        // Moving: the aim variant does not matter.
        {EFS_MOVING, 0, 3, -1, 105},
        {EFS_MOVING, 3, 8, -1, 105},
        {EFS_MOVING, 0, 0, 9, 192},
        {EFS_MOVING, 0, 1, -1, 192},
        {EFS_MOVING, 0, 2, -1, 238},
        {EFS_MOVING, 0, 7, -1, 42},
        {EFS_MOVING, 0, 6, -1, 147},
        {EFS_MOVING, 0, -1, -1, 147},
        {EFS_MOVING, 1, 0, -1, 210},
        {EFS_MOVING, 2, 0, -1, 147},
        {EFS_MOVING, 3, 0, -1, 119},
        // Attack in: the stand rows by pose, then walk, run and sprint; none crouching.
        {EFS_ATTACK_IN, 0, 0, -1, 25},
        {EFS_ATTACK_IN, 0, 0, 0, 25},
        {EFS_ATTACK_IN, 0, 0, 1, 27},
        {EFS_ATTACK_IN, 0, 0, 2, 26},
        {EFS_ATTACK_IN, 0, 0, 4, 26},
        {EFS_ATTACK_IN, 0, 0, 5, 30},
        {EFS_ATTACK_IN, 0, 0, 6, 28},
        {EFS_ATTACK_IN, 0, 0, 7, 29},
        {EFS_ATTACK_IN, 0, 0, 8, 29},
        {EFS_ATTACK_IN, 0, 0, 9, kNone},
        {EFS_ATTACK_IN, 0, 0, -2, kNone},
        {EFS_ATTACK_IN, 0, 1, 1, 194},
        {EFS_ATTACK_IN, 0, 2, 6, 91},
        {EFS_ATTACK_IN, 0, 5, 5, 157},
        {EFS_ATTACK_IN, 1, 0, 3, 74},
        {EFS_ATTACK_IN, 2, 1, 0, 156},
        {EFS_ATTACK_IN, 3, 2, 8, 131},
        {EFS_ATTACK_IN, 0, 3, 0, kNone},
        {EFS_ATTACK_IN, 2, 8, 0, kNone},
        // Attacking: crouch by aim, cover crouch one motion, stand columns by pose, then by class.
        {EFS_ATTACKING, 0, 3, 0, 108},
        {EFS_ATTACKING, 2, 3, 1, 107},
        {EFS_ATTACKING, 0, 3, 3, 106},
        {EFS_ATTACKING, 0, 3, 5, 109},
        {EFS_ATTACKING, 0, 3, 6, 110},
        {EFS_ATTACKING, 0, 3, 7, 111},
        {EFS_ATTACKING, 0, 3, 9, kNone},
        {EFS_ATTACKING, 1, 8, 0, 51},
        {EFS_ATTACKING, 0, 8, 8, 51},
        {EFS_ATTACKING, 0, 8, 9, kNone},
        {EFS_ATTACKING, 0, 0, -1, 19},
        {EFS_ATTACKING, 0, 0, 6, 22},
        {EFS_ATTACKING, 0, 1, 2, 203},
        {EFS_ATTACKING, 0, 2, 5, 163},
        {EFS_ATTACKING, 0, 6, 7, 41},
        {EFS_ATTACKING, 0, 7, 1, 42},
        {EFS_ATTACKING, 0, 4, 0, 150},
        {EFS_ATTACKING, 0, -1, 8, 153},
        {EFS_ATTACKING, 1, 0, 0, 214},
        {EFS_ATTACKING, 1, 6, 7, 217},
        {EFS_ATTACKING, 2, 0, 4, 148},
        {EFS_ATTACKING, 3, 1, 5, 123},
        {EFS_ATTACKING, 0, 0, 9, kNone},
        // Attack out.
        {EFS_ATTACK_OUT, 0, 3, -1, kNone},
        {EFS_ATTACK_OUT, 1, 8, -1, kNone},
        {EFS_ATTACK_OUT, 0, 0, -1, 86},
        {EFS_ATTACK_OUT, 0, 1, -1, 86},
        {EFS_ATTACK_OUT, 0, 2, -1, 90},
        {EFS_ATTACK_OUT, 0, -1, -1, 146},
        {EFS_ATTACK_OUT, 0, 5, 9, 146},
        {EFS_ATTACK_OUT, 1, 0, -1, 211},
        {EFS_ATTACK_OUT, 2, 0, -1, 146},
        {EFS_ATTACK_OUT, 3, 0, -1, 112},
        // Transform out.
        {EFS_TRANSFORM_OUT, 0, 3, -1, kNone},
        {EFS_TRANSFORM_OUT, 2, 8, -1, kNone},
        {EFS_TRANSFORM_OUT, 1, 0, -1, 145},
        {EFS_TRANSFORM_OUT, 0, -1, -1, 145},
        {EFS_TRANSFORM_OUT, 0, 0, -1, kNone},
        {EFS_TRANSFORM_OUT, 0, 1, -1, kNone},
        {EFS_TRANSFORM_OUT, 0, 2, -1, 184},
        {EFS_TRANSFORM_OUT, 0, 7, -1, 145},
        // Broken into fragments, and the kinds without a motion here (falling down has its pickers).
        {EFS_TRANSFORM_DEAD, 3, 3, 9, 182},
        {EFS_FALLING_DOWN, 0, 0, -1, kNone},
        {EFS_FALLEN, 0, 0, -1, kNone},
        {EFS_TRANSFORM_OUT_END, 0, 0, -1, kNone},
        {EFS_NONE, 0, 0, -1, kNone},
        {EFS_IMPACT, 0, 0, -1, kNone},
        {-4, 0, 0, -1, kNone},
        {1000, 0, 0, -1, kNone},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // inputs are what identifies the failing row.
    for (const MotionCase& c : cases)
        EXPECT_EQ(E01MotionIndex(c.kind, c.speedClass, c.pose, c.aim), c.motion)
            << "kind " << c.kind << " class " << c.speedClass << " pose " << c.pose << " aim " << c.aim;
}

// A class is left at a lower speed than the one that enters it. At 10.0 a stored class 1 stays 1
// and a stored 2 stays 2; going up needs more than 11.111112, going down less than about 9.75.
// Between classes 2 and 3 the two bounds lie near 23.6 and 20.9.
TEST(E01MotionSelect, SpeedClassesHaveHysteresisAtEachThreshold) {
    // The stored class is written first here, while E01SpeedClass takes the speed first; the loop
    // below swaps them.
    struct Case {
        int32_t stored;
        float speed;
        int32_t result;
    };
    // NaN fails every ordered comparison, so its result hangs on how the thresholds are tested;
    // the rows want class 0 from stored classes 1 and 3. A stored class outside 0 to 3, such as 4
    // or -1, also answers 0 even at speed 50.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0, 0.0f, 0},       {0, 0.00005f, 0}, {0, 0.0002f, 1},  {1, 10.0f, 1},  {2, 10.0f, 2},
        {1, 11.111112f, 1}, {1, 11.2f, 2},    {0, 30.0f, 2},    {2, 9.7f, 1},   {2, 9.75f, 2},
        {2, 23.6f, 2},      {2, 23.62f, 3},   {2, 0.00005f, 0}, {3, 20.9f, 3},  {3, 20.8f, 2},
        {3, 1.0f, 2},       {3, 0.00005f, 0}, {4, 50.0f, 0},    {-1, 50.0f, 0}, {1, nan, 0},
        {3, nan, 0},        {2, inf, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(E01SpeedClass(c.speed, c.stored), c.result) << c.stored << " " << c.speed;
}

TEST(E01MotionSelect, TheFormReadsItsVelocityAndPoseAndTheBank) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    // Standing: pose 1 from the enemy, or the pose asked for; the direction changes nothing.
    EXPECT_EQ(s.form->GetActionMotion(EFS_MOVING, -1.0f, -1, -1), SoldierMotionAt(192));
    // The last argument is the pose and overrides the enemy's own; -1 there means the enemy's pose
    // is used.
    EXPECT_EQ(s.form->GetActionMotion(EFS_MOVING, 2.5f, -1, 2), SoldierMotionAt(238));
    EXPECT_EQ(s.form->GetActionMotion(EFS_TRANSFORM_IN, -1.0f, -1, 2), SoldierMotionAt(183));
    s.enemy->SetPose(2);
    EXPECT_EQ(s.form->GetActionMotion(EFS_TRANSFORM_OUT, -1.0f, -1, -1), SoldierMotionAt(184));
    // With -1 on the enemy as well, no pose is set and the default rows apply.
    s.enemy->SetPose(-1);
    // 15.0 is above the bound for entering class 2 and below the one for class 3. Motion 147 is
    // also the answer for standing with pose -1, which is why the class is checked on its own
    // first.
    s.SetSpeed(15.0f);
    EXPECT_EQ(s.form->GetSpeedClass(), 2) << "from the stored class 0";
    EXPECT_EQ(s.form->GetActionMotion(EFS_MOVING, -1.0f, -1, -1), SoldierMotionAt(147));
    EXPECT_EQ(s.form->GetActionMotion(EFS_ATTACKING, -1.0f, 0, -1), SoldierMotionAt(150));
    // Aim 9 has no entry in the attacking rows, so the index is kNone and the form answers
    // nullptr.
    EXPECT_EQ(s.form->GetActionMotion(EFS_ATTACKING, -1.0f, 9, -1), nullptr);
    EXPECT_EQ(s.form->GetActionMotion(EFS_FALLING_DOWN, -1.0f, -1, -1), nullptr);
    // A motion the bank lacks (90, standing in pose 2) is none.
    s.SetSpeed(0.0f);
    // The speed has to be back at 0 first, because the pose picks the attack-out motion only at
    // class 0. Here the table does have an answer, 90, and the nullptr comes from the bank.
    EXPECT_EQ(s.form->GetActionMotion(EFS_ATTACK_OUT, -1.0f, -1, 2), nullptr);
}

// Both lengths are taken from the transform-out motion of the current pose. Pose 5 has no row of
// its own and falls to the default 145, so 20 + 14.5 = 34.5; where the table gives kNone the
// length is 0.
TEST(E01MotionSelect, AttackInAndOutLengthsAreTheTransformOutLengthOrZero) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    struct Case {
        int32_t pose;
        float length;
    };
    // The default motions last 20 + index / 10 frames: 184 and 145; none for poses 0, 1, 3, 8.
    const Case cases[] = {{2, 38.4f}, {5, 34.5f}, {0, 0.0f}, {1, 0.0f}, {3, 0.0f}, {8, 0.0f}};
    for (const Case& c : cases) {
        s.enemy->SetPose(c.pose);
        EXPECT_NEAR(s.form->GetAttackInMotionLength(), c.length, 1e-4f) << c.pose;
        // The two getters must agree exactly, while the check above allows for rounding in the
        // decimal lengths.
        EXPECT_EQ(s.form->GetAttackOutMotionLength(), s.form->GetAttackInMotionLength()) << c.pose;
    }
}

}  // namespace
