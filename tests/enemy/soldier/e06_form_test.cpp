// The E06 soldier form as the factory makes it: construction, its body-part table and queries, its
// own frame with the manual loop, the head aim, the head entity's look and the footsteps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e06_form.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/soldier/e06_scene.h"

using namespace enemy;
using testsupport::E06MotionAt;
using testsupport::E06Motions;
using testsupport::E06Scene;
using testsupport::SoldierMotion;

namespace e06_form_test {

// A unit quaternion holds the cosine of half its angle in w, so w = 0.92388 gives 2 x 22.5 = 45
// degrees. The absolute value folds q and -q, which are the same turn, into one answer between 0
// and 180, and fmin keeps a w rounded to just above 1 from turning acos into NaN.
float TurnAngleDegrees(const D3DXQUATERNION& q) {
    return 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))) * 57.29578f;
}

int32_t Count(const E06Scene& s, int32_t sound) {
    return s.rig.sounds.Count(sound);
}

// No frame is run here, so the values are what construction alone leaves behind. A default that
// changes in the form has to change here as well.
TEST(E06Form, TheFactoryBuildsTheFormInTransformInWithItsFlagsAndHitBodies) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(ENEMY_FORM_TYPE_E06));
    EXPECT_EQ(s.form->GetTypeId(), 5);
    EXPECT_EQ(s.form->GetState(), EFS_TRANSFORM_IN);
    EXPECT_TRUE(s.enemy->IsEnergyWaveDamageable()) << "the soldier flag lets waves damage it";
    EXPECT_FLOAT_EQ(s.form->GetMoveSpeed(), 1.0f);
    EXPECT_EQ(s.form->GetLastHitPart(), -1);
    EXPECT_FLOAT_EQ(s.form->GetAttackInMotionLength(), 0.0f);
    EXPECT_FLOAT_EQ(s.form->GetAttackOutMotionLength(), 0.0f);
    EXPECT_EQ(s.form->GetActionMotion(EFS_MOVING, 0.0f, 0, -1), nullptr);
    // Ten hit bodies: every shaped part, not the eye point.
    std::vector<int32_t> parts;
    // The ids are collected in the container's own order and compared with an ascending list, so
    // this relies on the bodies being walked by rising part id.
    for (const auto& [part, body] : s.form->GetPartBodies()) {
        EXPECT_NE(body, nullptr) << part;
        parts.push_back(part);
    }
    EXPECT_EQ(parts, (std::vector<int32_t>{1, 2, 11, 12, 15, 16, 19, 20, 23, 24}));
    for (int32_t foot = 0; foot < kE06FootCount; ++foot) EXPECT_EQ(s.form->GetFootDownFrames(foot), 0);
}

TEST(E06Form, TheTableIsSharedAndAnswersRecordedRawAndMissingIds) {
    E06Scene a;
    ASSERT_NE(a.form, nullptr);
    EXPECT_TRUE(E06BodyPartTable::IsBuilt());
    const EnemyForm_Humanoid_BodyPart* first = &E06BodyPartTable::Get();
    struct Case {
        int32_t part;
        int32_t node;
        float offset[3];
    };
    // Three kinds of id are covered. Recorded parts give their own node and offset. Ids from
    // 0x10000 to 0x1FFFF carry a node in their low 16 bits, so 0x1001D gives 0x1D = 29 and 0x10024
    // gives 36, without an offset. The rest (0, 4, 0x20000 and -1) fall back to node 0 with no
    // offset.
    const Case cases[] = {
        {2, 12, {0.0f, 0.0f, 0.12f}},   {1, 1, {0.0f, -0.05f, 0.56f}},  {19, 23, {0, 0, 0}},
        {23, 24, {0.0f, -0.15f, 0.0f}}, {20, 30, {0, 0, 0}},            {24, 31, {0.0f, 0.15f, 0.0f}},
        {11, 5, {0, 0, 0}},             {15, 6, {0.0f, -0.17f, 0.0f}},  {12, 14, {0, 0, 0}},
        {16, 15, {0.0f, 0.17f, 0.0f}},  {3, 12, {0.0f, 0.08f, 0.25f}},  {0x1001D, 29, {0, 0, 0}},
        {0x10024, 36, {0, 0, 0}},       {0x1FFFF, 0xFFFF, {0, 0, 0}},   {0, 0, {0, 0, 0}},
        {4, 0, {0, 0, 0}},              {0x20000, 0, {0, 0, 0}},        {-1, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.form->GetBodyPartNode(c.part), c.node) << c.part;
        KaMatrix m;
        a.form->GetBodyPartOffsetMatrix(&m, c.part);
        // Elements 12 to 14 are the translation row of the matrix. The ones on the diagonal below
        // show that the offset moves the part without turning it.
        for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(m.m[12 + i], c.offset[i], 1e-6f) << c.part;
        EXPECT_FLOAT_EQ(m.m[0], 1.0f) << "no turn on part " << c.part;
        EXPECT_FLOAT_EQ(m.m[5], 1.0f) << c.part;
    }
    const BodyPartRecord* head = first->FindPart(2);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->shape, nullptr);
    // Part 3 has a record with a node and an offset but no shape, which is why it answers the
    // queries above and yet is missing from the hit bodies of a new form.
    const BodyPartRecord* eye = first->FindPart(3);
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->shape, nullptr);
    EXPECT_EQ(&E06BodyPartTable::Get(), first) << "every E06 shares one table";
}

// Here -1 resolves to node 12, the same as part 2, whereas the plain node query answers node 0 for
// -1. The two lookups must not be swapped for one another.
TEST(E06Form, TheAttackMarkAnchorIsTheFormWithMinusOneMeaningTheHead) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    for (const auto& [part, node] : std::vector<std::pair<int32_t, int32_t>>{{-1, 12}, {2, 12}, {1, 1}, {16, 15}}) {
        EntityObj* entity = nullptr;
        // The outputs start at values the call should not give back: a null entity, node -5 and a
        // matrix full of sevens. An output left unwritten therefore fails instead of passing by
        // luck.
        int32_t at = -5;
        KaMatrix m;
        KaMatrixFill(&m, 7.0f);
        s.form->GetAttackMarkAnchor(part, &entity, &at, &m);
        EXPECT_EQ(entity, s.form) << part;
        EXPECT_EQ(at, node) << part;
        EXPECT_FLOAT_EQ(m.m[0], 1.0f);
        EXPECT_FLOAT_EQ(m.m[1], 0.0f);
    }
}

TEST(E06Form, TheTransformOperationsSetTheirStates) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    // The form starts in the transform-in state, so going out first is what makes the transform-in
    // check below prove something. No frame runs in between: the calls set the state themselves.
    s.form->TransformOut(0);
    EXPECT_EQ(s.form->GetState(), EFS_TRANSFORM_OUT);
    s.form->TransformIn(0);
    EXPECT_EQ(s.form->GetState(), EFS_TRANSFORM_IN);
    s.form->OnBrokenIntoFragments();
    EXPECT_EQ(s.form->GetState(), EFS_TRANSFORM_DEAD_END);
}

TEST(E06Form, TheManualLoopAddsEachFinishedCycleAndKeepsTheOvershoot) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    ::SceneNode* placeholder = s.Placeholder();
    ASSERT_NE(placeholder, nullptr);
    // Motion 42 is 20 frames long and carries the body 8 units along z in a cycle. The slot plays
    // it once and the form restarts it, which gives the form the moment at which to add the
    // finished cycle to the placeholder.
    s.form->SetMotionLoop(E06MotionAt(42), 0);
    EXPECT_TRUE(s.form->IsLoopMotion());
    EXPECT_EQ(s.form->GetBaseSlot(0).loop, 0) << "the slot itself does not loop";
    EXPECT_NEAR(placeholder->GetWorldMatrix().m[14], 0.0f, 1e-5f) << "nothing played before";
    // Past the end by half a frame: the next frame restarts at the overshoot and steps one frame.
    s.form->SetSlotFrame(0, 20.5f);
    s.Frame();
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, E06MotionAt(42));
    // 20.5 - 20 leaves 0.5, and the frame's own step makes it 1.5. Dropping the overshoot would
    // give 1.0 and let the loop slip a little at the wrap.
    EXPECT_NEAR(s.form->GetBaseSlot(0).frame, 1.5f, 1e-4f);
    EXPECT_NEAR(placeholder->GetWorldMatrix().m[14], 8.0f, 1e-4f) << "one cycle of the run";
    EXPECT_TRUE(s.form->IsLoopMotion());
    // Two more cycles.
    s.Frames(40);
    // From frame 1.5 it takes 20 frames to pass the end and come back to 1.5, so 40 frames add 2 x
    // 8 to the 8 already there.
    EXPECT_NEAR(placeholder->GetWorldMatrix().m[14], 24.0f, 1e-3f);
    // An in-place loop never moves it.
    s.form->SetMotionLoop(E06MotionAt(kE06MotionRunInPlace), 0);
    // The position is read after the switch of motion, so the comparison covers just the frames
    // played by the in-place run.
    const float z = placeholder->GetWorldMatrix().m[14];
    s.Frames(45);
    EXPECT_NEAR(placeholder->GetWorldMatrix().m[14], z, 1e-4f);
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, E06MotionAt(kE06MotionRunInPlace));
}

// Head aim toward the game camera at (0, 0, 10): the neck (node 10) stands at x = 10, so the
// target lies 45 degrees off its front; turned half round it lies 135 degrees off.
TEST(E06Form, TheHeadAimSlerpsTowardTheTargetWithinAQuarterTurn) {
    struct Case {
        int32_t yawUnits;
        bool snap;
        float expectDegrees;
    };
    // The yaw is in units of which 0x8000 make a half turn. The first target lies within the limit
    // and is reached at 45 degrees; the second would need 135 and is held at 90.
    const Case cases[] = {{0, true, 45.0f}, {0x8000, true, 90.0f}};
    for (const Case& c : cases) {
        E06Scene s(E06Motions(), KaVector{0.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{0, c.yawUnits, 0});
        ASSERT_NE(s.form, nullptr);
        s.form->SetAimTarget(1, AimTargetCamera::GetInstance());
        // Snapping puts the weight at 1 at once, so a single frame shows the full turn without the
        // fade-in.
        s.form->SetHeadAim(true, c.snap);
        s.Frame();
        EXPECT_FLOAT_EQ(s.form->GetHeadAimWeight(), 1.0f);
        EXPECT_NEAR(TurnAngleDegrees(s.form->GetHeadAimRotation()), c.expectDegrees, 0.05f) << c.yawUnits;
        // The override on node 10 is that turn.
        KaMatrix neck;
        s.form->GetNodeMatrix(&neck, kE06NeckNode, 0);
        // Element 10 is the cosine between the turned and the unturned Z axis, so its arc cosine
        // is the turn as seen on the skeleton. This ties the stored rotation to the pose that is
        // really used.
        EXPECT_NEAR(std::acos(std::fmin(1.0f, neck.m[10])) * 57.29578f, c.expectDegrees, 0.1f) << c.yawUnits;
    }
}

// A frame first slerps with the current weight and then moves the weight by 0.1. The turn
// therefore lags one step behind: after the second frame the weight reads 0.2, but the rotation
// was made with 0.1, giving 4.5 of the 45 degrees.
TEST(E06Form, TheHeadAimWeightMovesATenthPerFrameAndIdentityAtZero) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.form->SetAimTarget(1, AimTargetCamera::GetInstance());
    s.form->CallProc(ENEMY_PROC_ENABLE_HEAD_ROTATION_BY_CALC_NODE);
    EXPECT_TRUE(s.form->IsHeadAimOn());
    s.Frame();
    // The first frame ran at weight 0.
    EXPECT_NEAR(s.form->GetHeadAimWeight(), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(s.form->GetHeadAimRotation().w, 1.0f);
    s.Frame();
    EXPECT_NEAR(s.form->GetHeadAimWeight(), 0.2f, 1e-6f);
    EXPECT_NEAR(TurnAngleDegrees(s.form->GetHeadAimRotation()), 4.5f, 0.05f) << "a tenth of the way";
    s.Frame();
    // slerp(4.5 degrees, 45, 0.2) = 4.5 + 0.2 x 40.5.
    EXPECT_NEAR(TurnAngleDegrees(s.form->GetHeadAimRotation()), 12.6f, 0.05f);
    // The weight stands at 0.3 here and needs seven more frames to reach 1, where it stops. The
    // remaining frames run at full weight, which closes the gap to the target completely.
    s.Frames(20);
    EXPECT_FLOAT_EQ(s.form->GetHeadAimWeight(), 1.0f);
    EXPECT_NEAR(TurnAngleDegrees(s.form->GetHeadAimRotation()), 45.0f, 0.05f);
    // Switched off: ten frames of fade, then the animated pose only.
    s.form->CallProc(ENEMY_PROC_DISABLE_HEAD_ROTATION_BY_CALC_NODE);
    s.Frames(5);
    EXPECT_NEAR(s.form->GetHeadAimWeight(), 0.5f, 1e-5f);
    EXPECT_GT(TurnAngleDegrees(s.form->GetHeadAimRotation()), 1.0f);
    // Together with the five before, these make eleven frames, one more than the fade takes. The
    // extra frame runs at weight 0 and leaves the exact identity compared below, not merely a very
    // small turn.
    s.Frames(6);
    EXPECT_FLOAT_EQ(s.form->GetHeadAimWeight(), 0.0f);
    const D3DXQUATERNION& q = s.form->GetHeadAimRotation();
    EXPECT_EQ(q, D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f));
    KaMatrix neck;
    s.form->GetNodeMatrix(&neck, kE06NeckNode, 0);
    EXPECT_FLOAT_EQ(neck.m[0], 1.0f) << "no override left on the neck";
    EXPECT_FLOAT_EQ(neck.m[10], 1.0f);
}

// With no target the slerp starts from identity and ends at the turn kept from before, so the
// weight alone decides how much of the old turn is left.
TEST(E06Form, WithoutATargetTheHeadTurnFadesBackByTheWeight) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.form->SetAimTarget(1, AimTargetCamera::GetInstance());
    s.form->SetHeadAim(true, true);
    s.Frame();
    ASSERT_NEAR(TurnAngleDegrees(s.form->GetHeadAimRotation()), 45.0f, 0.05f);
    s.form->SetAimTarget(0, nullptr);
    // Without the snap the weight keeps its value of 1, so losing the target alone does not make
    // the head jump.
    s.form->SetHeadAim(true, false);
    s.Frame();
    // slerp(identity, 45 degrees, 1): the weight is still 1.
    EXPECT_NEAR(TurnAngleDegrees(s.form->GetHeadAimRotation()), 45.0f, 0.05f);
    s.form->SetHeadAim(false, false);
    // The first frame still slerps with weight 1 and then lowers it to 0.9; the second is the one
    // that shows 0.9.
    s.Frame();
    s.Frame();
    // Weight 0.9: 0.9 x 45 degrees.
    EXPECT_NEAR(TurnAngleDegrees(s.form->GetHeadAimRotation()), 40.5f, 0.05f);
}

TEST(E06Form, AFootStepSoundsWhenAFootStopsAfterFiveFastFramesDown) {
    // The foot (node 7) descends at 30 units a second for `frames` frames, then the idle (which
    // moves no foot) takes over.
    struct Case {
        int32_t frames;
        int32_t steps;
    };
    // Four frames lie just below the threshold and five just on it. Twelve show that a longer
    // descent still ends in one step, not one for every five frames.
    const Case cases[] = {{4, 0}, {5, 1}, {12, 1}};
    for (const Case& c : cases) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        // Sounds made while the scene was set up are dropped, so the counts below belong to the
        // foot alone.
        s.rig.sounds.plays.clear();
        s.form->SetMotion(E06MotionAt(testsupport::kE06FootDownMotion), 0);
        for (int32_t i = 0; i < c.frames; ++i) s.Frame();
        EXPECT_EQ(s.form->GetFootDownFrames(0), c.frames) << "one count per fast frame down";
        // Either of the two step sounds may be played, so they are summed. The sum is still zero
        // after twelve frames down, because the step waits for the foot to stop.
        EXPECT_EQ(Count(s, SND_SE_ENVIRONMENT_WALK_E06_01) + Count(s, SND_SE_ENVIRONMENT_WALK_E06_02), 0);
        s.form->SetMotion(E06MotionAt(6), 0);
        s.Frames(3);
        EXPECT_EQ(Count(s, SND_SE_ENVIRONMENT_WALK_E06_01) + Count(s, SND_SE_ENVIRONMENT_WALK_E06_02), c.steps)
            << c.frames;
        // A stop that comes too early leaves the count standing, so the four-frame case still
        // reads 4 after three frames of idle.
        EXPECT_EQ(s.form->GetFootDownFrames(0), c.steps > 0 ? 0 : c.frames) << "a step resets the count";
        for (const auto& [sound, volume] : s.rig.sounds.plays)
            if (sound == SND_SE_ENVIRONMENT_WALK_E06_01 || sound == SND_SE_ENVIRONMENT_WALK_E06_02) {
                EXPECT_FLOAT_EQ(volume, 0.6f);
            }
        // The motion drives the first foot alone; a count on another foot would mean the feet
        // share their tracking.
        for (int32_t foot = 1; foot < kE06FootCount; ++foot) EXPECT_EQ(s.form->GetFootDownFrames(foot), 0);
    }
}

TEST(E06Form, FootstepsRunOnlyInTheStatesFromTransformInToAttackOut) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    // This state lies outside the range, so five fast frames down, enough for a step elsewhere,
    // must not even be counted. The same motion then carries on in the last state of the range,
    // where counting begins.
    s.form->ForceState(EFS_TRANSFORM_OUT);
    s.form->SetMotion(E06MotionAt(testsupport::kE06FootDownMotion), 0);
    s.Frames(5);
    EXPECT_EQ(s.form->GetFootDownFrames(0), 0);
    s.form->ForceState(EFS_ATTACK_OUT);
    s.Frames(3);
    EXPECT_GT(s.form->GetFootDownFrames(0), 0);
}

}  // namespace e06_form_test
