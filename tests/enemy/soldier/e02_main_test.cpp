// The rider's per-frame pose: the lean into the path's banking, the lean motions by the turn, the
// forward tilt by speed, the head turned toward its aim target and the wheel spun by distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e02_form.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/enemy/soldier/e02_scene.h"

using namespace enemy;
using testsupport::E02MotionAt;
using testsupport::E02Scene;
using testsupport::E02SceneOptions;

namespace {

E02SceneOptions BankedPath(float bank) {
    E02SceneOptions options;
    // The bank is the only thing that varies; the path itself stays straight, so no turning mixes
    // into the lean.
    options.path = testsupport::E02StraightPath(-20.0f, 30.0f, bank);
    return options;
}


const KaNodeOverride& Override(const EnemyForm_E02& form, int32_t node) {
    // Refers to the form's own stored override, so it shows whatever the last update wrote for
    // that node.
    return form.GetNodeOverrides()[node];
}

}  // namespace

TEST(E02Main, LeanStepsTowardThePathBankAndBackInTheTransforms) {
    E02Scene scene(BankedPath(0.5f));
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    const float bank = form->PathBankAngle();
    EXPECT_NEAR(std::fabs(bank), 0.5f, 1e-3f);
    float roll = form->GetRollAngle();
    EXPECT_NEAR(std::fabs(roll), 0.05f, 1e-5f) << "the scene's first frame leaned once";
    // Starts at 1 because the scene has already run one frame, in which the first step of 0.05 was
    // taken.
    int32_t updates = 1;
    while (std::fabs(roll - bank) > 1e-6f && updates < 50) {
        scene.Frame();
        ++updates;
        const float now = form->GetRollAngle();
        // No update may move the roll by more than one step, in either direction.
        EXPECT_LE(std::fabs(now - roll), 0.05f + 1e-6f);
        roll = now;
    }
    EXPECT_EQ(updates, 10) << "0.5 at 0.05 per update";
    EXPECT_FLOAT_EQ(roll, bank);
    KaMatrix identity, want;
    KaMatrixIdentity(&identity);
    // Node 0 carries the lean, turned about Z by the negative of the roll angle.
    KaMatrixRotateZ(&want, &identity, -roll);
    for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(Override(*form, 0).matrix.m[i], want.m[i], 1e-5f) << i;
    EXPECT_EQ(Override(*form, 0).type, 0);
    // In both transform states the target is upright instead of the path's bank. The first frame
    // goes from 0.5 to 0.45, the next twelve are more than the nine still needed, and ten frames
    // of moving restore the full lean for the next state.
    for (int32_t state : {EFS_TRANSFORM_IN, EFS_TRANSFORM_OUT}) {
        form->ForceState(state);
        scene.Frame();
        EXPECT_NEAR(std::fabs(form->GetRollAngle()), std::fabs(bank) - 0.05f, 1e-5f) << state;
        scene.Frames(12);
        EXPECT_FLOAT_EQ(form->GetRollAngle(), 0.0f) << state;
        form->ForceState(EFS_MOVING);
        scene.Frames(10);
        EXPECT_FLOAT_EQ(form->GetRollAngle(), bank);
    }
}

TEST(E02Main, SteerBlendWeightsAreNotClamped) {
    const struct {
        int32_t state;
        int32_t ready;
        float turn;
        int32_t lean;  // -1: no blend
        // Full is the turn at which the lean motion weighs 1. A turn of 1.5 over 0.7854 gives
        // about 1.91, which leaves -0.91 for the base motion; both are kept as they come out.
        float full;
    } cases[] = {
        {EFS_MOVING, 0, 1.5f, e02_motion::kRideLeanLeft, 0.7854f},
        {EFS_MOVING, 0, -0.3f, e02_motion::kRideLeanRight, 0.7854f},
        {EFS_ATTACKING, 1, 2.0f, e02_motion::kStanceLeanLeft, 1.3f},
        {EFS_ATTACKING, 1, -0.5f, e02_motion::kStanceLeanRight, 1.3f},
        {EFS_ATTACKING, 0, 0.5f, -1, 1.0f},
        {EFS_ATTACK_IN, 1, 0.5f, -1, 1.0f},
    };
    for (const auto& c : cases) {
        E02Scene scene;
        testsupport::E02Probe* form = scene.probe;
        ASSERT_NE(form, nullptr);
        // A motion that the blend doesn't use, so a case without a blend can be recognised by its
        // still being there.
        form->PlayMotion(E02MotionAt(e02_motion::kTurnOut));
        form->ForceState(c.state);
        form->m_AttackReady = c.ready;
        // The lean motion has to take over frame 7 from the first slot. Both then run in step,
        // which blending two loops of one movement needs.
        form->SetSlotFrame(0, 7.0f);
        form->UpdateSteerBlend(c.turn);
        if (c.lean < 0) {
            EXPECT_EQ(form->GetBaseSlot(0).motion, E02MotionAt(e02_motion::kTurnOut)) << c.state;
            EXPECT_EQ(form->GetBaseSlot(1).motion, nullptr) << c.state;
            continue;
        }
        const float e = std::fabs(c.turn / c.full);
        const int32_t base = c.state == EFS_MOVING ? e02_motion::kRide : e02_motion::kStance;
        EXPECT_EQ(form->GetBaseSlot(0).motion, E02MotionAt(base)) << c.turn;
        EXPECT_NEAR(form->GetBaseSlot(0).weight, 1.0f - e, 1e-5f) << c.turn;
        EXPECT_EQ(form->GetBaseSlot(0).loop, 1);
        EXPECT_EQ(form->GetBaseSlot(1).motion, E02MotionAt(c.lean)) << c.turn;
        EXPECT_NEAR(form->GetBaseSlot(1).weight, e, 1e-5f) << c.turn;
        EXPECT_FLOAT_EQ(form->GetBaseSlot(1).frame, 7.0f);
        EXPECT_EQ(form->GetBaseSlot(1).loop, 1);
    }
}

TEST(E02Main, ForwardTiltBySpeedClampedByTheMaximumsSign) {
    const struct {
        float max;
        float speed;
        float tilt;
    } cases[] = {{0.3f, 0.0f, 0.0f},    {0.3f, 1.5f, 0.0f},    {0.3f, 5.6f, 0.06f},
                 {0.3f, 100.0f, 0.3f},  {-0.3f, 5.6f, -0.06f}, {-0.3f, 100.0f, -0.3f}};
    for (const auto& c : cases) {
        E02Scene scene;
        testsupport::E02Probe* form = scene.probe;
        ASSERT_NE(form, nullptr);
        form->m_SlopeMax = c.max;
        scene.enemy->SetFixSpeed(1, KaVector{c.speed, 0.0f, 0.0f, 1.0f});
        form->UpdateSlope();
        const KaMatrix& m = Override(*form, form->GetBodyPartNode(kE02PartPelvis)).matrix;
        EXPECT_NEAR(m.m[5], std::cos(c.tilt), 1e-3f) << c.max << " " << c.speed;
        EXPECT_NEAR(std::fabs(m.m[6]), std::fabs(std::sin(c.tilt)), 1e-3f) << c.max << " " << c.speed;
        // The turn comes with a lift of 0.4 * (1 - cos), taken along the tilted Y axis. At 0.3
        // that is about 0.018.
        const float lift = 0.4f - 0.4f * std::cos(c.tilt);
        EXPECT_NEAR(m.m[13], lift * m.m[5], 1e-4f);
        EXPECT_NEAR(m.m[14], lift * m.m[6], 1e-4f);
        // Stays 1 because the tilt turns about X alone.
        EXPECT_FLOAT_EQ(m.m[0], 1.0f);
    }
}

TEST(E02Main, TheTiltRunsOnlyInTheStanceOfAJumpPose) {
    for (int32_t pose : {ENEMY_POSE_JUMP, ENEMY_POSE_JUMP_TR}) {
        E02Scene scene;
        testsupport::E02Probe* form = scene.probe;
        ASSERT_NE(form, nullptr);
        form->ForceState(EFS_ATTACKING);
        form->m_AttackReady = 1;
        scene.enemy->SetPose(pose);
        // Fast enough to reach the full tilt of 0.3, whose cosine of 0.955 is clearly apart from
        // the 1 of an untilted pelvis.
        scene.enemy->SetFixSpeed(1, KaVector{100.0f, 0.0f, 0.0f, 1.0f});
        scene.Frame();
        const KaMatrix& m = Override(*form, form->GetBodyPartNode(kE02PartPelvis)).matrix;
        EXPECT_EQ(std::fabs(m.m[5] - std::cos(0.3f)) < 1e-3f, pose == ENEMY_POSE_JUMP) << pose;
    }
}

TEST(E02Main, HeadAimRampsInOutAndKeepsTheLastTurn) {
    E02Scene scene(testsupport::E02StandingAt(6.0f));
    testsupport::E02Probe* form = scene.probe;
    ASSERT_NE(form, nullptr);
    form->ForceState(EFS_ATTACKING);
    scene.enemy->SetAimAtPlayer(1);
    ASSERT_NE(form->GetAimTarget(), nullptr);
    form->m_AimEnabled = 1;
    // A negative ramp means that it is over, so this call gives the whole angle, against which the
    // ramped one is measured.
    form->m_AimRampIn = -1.0f;
    form->UpdateHeadAim();
    const float full = form->GetAimAngle();
    // An angle near zero would make the comparison of a fifteenth of it below worthless.
    EXPECT_GT(std::fabs(full), 0.05f) << "the camera lies off the rider's forward axis";
    form->m_AimRampIn = 15.0f;
    form->UpdateHeadAim();
    // The counter drops first and is used afterwards: 15 becomes 14 and the factor is 1 - 14 / 15,
    // one fifteenth.
    EXPECT_FLOAT_EQ(form->GetAimRampIn(), 14.0f);
    EXPECT_NEAR(form->GetAimAngle(), full / 15.0f, 1e-4f);
    // Without a target the kept angle shrinks by the ramp factor.
    form->SetAimTarget(0, nullptr);
    form->m_AimAngle = 0.6f;
    form->m_AimRampIn = 6.0f;
    form->UpdateHeadAim();
    // The counter goes from 6 to 5, so the factor is two thirds and 0.6 becomes 0.4.
    EXPECT_NEAR(form->GetAimAngle(), 0.6f * (1.0f - 5.0f / 15.0f), 1e-5f);
    // Ramp-out: the turn falls with the frames left, then the last override stays.
    form->m_AimEnabled = 0;
    form->m_AimAngle = 0.6f;
    form->m_AimRampOut = 15.0f;
    form->UpdateHeadAim();
    KaMatrix identity, want;
    KaMatrixIdentity(&identity);
    // Ramping out also counts down first: 14 / 15 of 0.6 is 0.56.
    KaMatrixRotateY(&want, &identity, 0.6f * 14.0f / 15.0f);
    for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(Override(*form, kE02HeadAimNode).matrix.m[i], want.m[i], 1e-5f);
    // Half a frame goes below zero in this call, so the override is not written again and the
    // matrix from the call before has to be still there.
    form->m_AimRampOut = 0.5f;
    form->UpdateHeadAim();
    EXPECT_LT(form->GetAimRampOut(), 0.0f);
    for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(Override(*form, kE02HeadAimNode).matrix.m[i], want.m[i], 1e-5f);
    // Outside the attack states nothing runs.
    form->ForceState(EFS_MOVING);
    form->m_AimRampOut = 10.0f;
    form->UpdateHeadAim();
    // The counter has not moved, which shows that the whole update is skipped while moving.
    EXPECT_FLOAT_EQ(form->GetAimRampOut(), 10.0f);
}

TEST(E02Main, WheelSpinsByDistanceOverRadiusModulo65535) {
    E02Scene scene(testsupport::E02StandingAt(0.0f));
    testsupport::E02Probe* form = scene.probe;
    ASSERT_NE(form, nullptr);
    scene.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    // The scene's first frame may already have turned the wheel, so the count starts again from
    // zero.
    form->m_WheelAngle = 0;
    scene.Frames(3);
    EXPECT_EQ(form->GetWheelAngle(), 0) << "a standing rider keeps its wheel";
    // 48 units per second on a wheel of 0.8: one radian per frame, 10430 angle units.
    scene.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, -48.0f, 1.0f});
    // Each frame adds a whole 10430, with the fraction dropped. After 62580 the sum is 73010, and
    // taking off 65535 leaves 7475; a wrap at 65536 would give 7474.
    const int32_t want[] = {10430, 20860, 31290, 41720, 52150, 62580, 7475, 17905};
    for (int32_t expected : want) {
        scene.Frame();
        EXPECT_EQ(form->GetWheelAngle(), expected);
    }
    KaMatrix identity, spin;
    KaMatrixIdentity(&identity);
    KaMatrixRotateXAng(&spin, &identity, 17905);
    // The wheel node holds a plain turn about X by the last angle, built anew from the total and
    // not added to the old matrix.
    for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(Override(*form, kE02WheelNode).matrix.m[i], spin.m[i], 1e-5f);
}

// The bank meant here is the loaded data of kE02Bank, not the banking of the path.
TEST(E02Main, TheRiderLeavesOnceItsBankIsGone) {
    E02Scene scene;
    ASSERT_NE(scene.form, nullptr);
    scene.Frame();
    EXPECT_FALSE(scene.enemy->IsFinished());
    const float roll = scene.form->GetRollAngle();
    // Freed by force: the rider's own model still holds the bank.
    const int32_t forced = static_cast<int32_t>(static_cast<uint32_t>(kE02Bank) | 1u << 28);
    // Repeats the job for as long as it answers 2, with a cap of 1000 steps so that a job which
    // never ends fails the check below instead of hanging.
    for (int32_t step = 0; step < 1000 && DataMgr_Step(JOB_BANK_FREE, forced) == 2; ++step) {
    }
    ASSERT_FALSE(DataMgr_IsBankLoaded(kE02Bank));
    // Called directly, so that what follows is the work of this one update and not of a whole
    // scene frame.
    scene.form->Main();
    EXPECT_TRUE(scene.enemy->IsFinished());
    EXPECT_FLOAT_EQ(scene.form->GetRollAngle(), roll) << "nothing else ran";
}
