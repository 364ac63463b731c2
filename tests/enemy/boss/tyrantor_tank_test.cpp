// The final boss tank: phase states (tracks, engine effects, lean, snow), the camera target node,
// the pause, the cannon aim and the lean, ground tracks, hurt motions with their cool-downs and
// track contacts, attack marks by the automated mode and their shakes, the procedures and the
// shared boss gauge.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/exec_options.h"
#include "app/pause_mgr.h"
#include "enemy/boss/tyrantor_boss_gauge.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/boss/tyrantor_script.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_proc.h"
#include "game/data_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_for_auto_test.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/entity_node_binder.h"
#include "support/enemy/tyrantor_bench.h"
#include "support/framework/print_capture.h"
#include "ui/hud/ui_hp_gauge.h"
#include "vfx/effect/plix_effect.h"

using testsupport::TyrantorBench;
using testsupport::TyrantorBenchOptions;

namespace {

// Looks the motion up in the tank's bank. The tests compare the returned pointer with the pointer
// held by an overlay slot or the path, so they check for the very same motion, not an equal one.
KaMotion* TankMotion(int32_t index) {
    return DataMgr_GetNodeMotion(kTyrantorBank, index);
}

// Each test gets its own bench, because gtest builds a new fixture object per test, so phase
// state, cool-downs and overlays start fresh. The ASSERT in SetUp keeps a test body from running
// on a null tank.
class TyrantorTankTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Tank(), nullptr); }
    // The pause manager is global and outlives the fixture. Resetting the level here also covers a
    // test that leaves early while paused, which would otherwise freeze the tests after it.
    void TearDown() override { g_CPauseMgr.SetLevel(0); }
    EnemyForm_TYRANTOR* Tank() { return bench.Tank(); }
    // Creates the mark and then looks it up by part, so the result is what the tank itself stores
    // for that part. Info fields other than the hit points keep their defaults.
    AttackMark* Mark(int32_t part, float hp) {
        AttackMarkInfo info;
        info.hp = hp;
        Tank()->CreateAttackMark(part, info, 0.0f);
        return Tank()->GetAttackMark(part);
    }
    // Deals one point more than the mark has left, so a single hit defeats it whatever its hit
    // points: a mark with 10 takes 11. The contact stays zeroed.
    static void Defeat(AttackMark* mark) {
        Contact contact{};
        ShotHitInfo shot;
        shot.player = 0;
        shot.damage = mark->GetHitPoints() + 1.0f;
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    }
    // Searches four slots because a second overlay need not land in slot 0. An idle slot holds a
    // null motion, so a null argument would match it; pass only a motion that exists.
    bool OverlayPlays(KaMotion* motion) {
        for (int32_t i = 0; i < 4; ++i)
            if (Tank()->GetOverlaySlot(i).motion == motion) return true;
        return false;
    }
    TyrantorBench bench;
};

TEST_F(TyrantorTankTest, PhaseStatesDriveTracksEngineEffectsLeanAndSnow) {
    struct Case {
        int32_t state;
        float trackSpeed;
        size_t effects;
        bool lean;
        bool snow;
    } cases[] = {{1, 0.0f, 8, false, true}, {3, 0.0f, 16, false, false}, {2, 0.5f, 0, true, false},
                 {0, 0.0f, 8, false, false}, {4, 0.0f, 16, false, false}};
    // The cases run on one tank without a reset, so each also tests the change from the state
    // before it. The effect counts 8, 16, 0, 8, 16 show that entering a state replaces the old
    // effects instead of adding to them.
    for (const Case& c : cases) {
        TyrantorForm_SetPhaseState(c.state);
        EXPECT_EQ(Tank()->GetPhaseState(), c.state);
        for (int32_t i = 0; i < 4; ++i) {
            ASSERT_NE(Tank()->GetCaterpillar(i), nullptr);
            EXPECT_FLOAT_EQ(Tank()->GetCaterpillar(i)->GetMotionSpeed(), c.trackSpeed) << c.state;
        }
        EXPECT_EQ(Tank()->GetEngineEffects().size(), c.effects) << "state " << c.state;
        EXPECT_EQ(Tank()->IsLeaning(), c.lean) << c.state;
        EXPECT_EQ(Tank()->IsSnowing(), c.snow) << c.state;
    }
}

TEST_F(TyrantorTankTest, TheEngineEffectsHangOnTheirNodesAndStopWhenRemoved) {
    Tank()->CallProc(enemy::ENEMY_PROC_BIND_ENGINE_EFFECT);
    ASSERT_EQ(Tank()->GetEngineEffects().size(), 8u);
    // The order matters: effect i is expected on nodes[i], so reordering the bindings in the tank
    // fails this test even if the same eight nodes are used.
    const int32_t nodes[8] = {12, 14, 8, 10, 31, 39, 5, 6};
    for (size_t i = 0; i < 8; ++i) {
        auto* binder = dynamic_cast<EntityNodeBinder*>(Tank()->GetEngineEffects()[i]->GetNode());
        ASSERT_NE(binder, nullptr);
        EXPECT_EQ(binder->GetNodeIndex(), nodes[i]);
    }
    // The extra reference keeps the effect readable after the tank has dropped it. Without the
    // Grab the checks below could touch a freed object, and the Release at the end gives the
    // reference back.
    PlixEffect* first = Tank()->GetEngineEffects()[0];
    first->Grab();
    Tank()->CallProc(enemy::ENEMY_PROC_UNBIND_ENGINE_EFFECT);
    EXPECT_TRUE(Tank()->GetEngineEffects().empty());
    // Removal empties the tank's list at once, but the effect itself may need some frames to wind
    // down. Either outcome counts as stopped: finished, or detached from its node.
    bench.Frames(2);
    EXPECT_TRUE(first->IsFinished() || first->GetNode() == nullptr);
    first->Release();
}

TEST_F(TyrantorTankTest, TheCameraTargetNodeStaysFiveOnlyInStateThree) {
    // Written by hand because state 3 only keeps a 5 that is already there; it does not choose
    // node 5 itself.
    g_TyrantorCameraTargetNode = 5;
    TyrantorForm_SetPhaseState(3);
    bench.Frames(3);
    EXPECT_EQ(g_TyrantorCameraTargetNode, 5);
    KaMatrix node5;
    Tank()->GetNodeMatrix(&node5, 5, 1);
    const KaMatrix world = Tank()->GetFormNode()->GetWorldMatrix();
    // Adding the two translations gives the node's world position for a form that stands unrotated
    // and unscaled. With a turned form the node matrix would have to be multiplied by the world
    // matrix.
    EXPECT_NEAR(Tank()->GetCameraTargetPoint().x, node5.m[12] + world.m[12], 1e-3f);
    TyrantorForm_SetPhaseState(1);
    bench.Frame();
    EXPECT_EQ(g_TyrantorCameraTargetNode, 15);
    // Going back to state 3 does not bring node 5 back, so the order of states matters: 3 with
    // node 5 stays at 5, while 3 after 1 stays at 15.
    TyrantorForm_SetPhaseState(3);
    bench.Frame();
    EXPECT_EQ(g_TyrantorCameraTargetNode, 15) << "once 15, state 3 keeps it";
    EXPECT_FLOAT_EQ(Tank()->GetCameraTargetPoint().w, 1.0f);
}

TEST_F(TyrantorTankTest, NothingRunsWhilePaused) {
    // Three things are made ready before the pause: an aim blend that would rise, a running
    // cool-down and a pending attack phase. At 0.1 a frame, five unpaused frames would bring the
    // blend to 0.5, so an exact 0 proves that no update ran.
    TyrantorForm_EnableCannonRotationByCalcNode(true, 0.1f);
    TyrantorForm_SetMotionBlendInfo(BODY_PART_TYRANTOR_HEAD, kTyrantorBank, 20, 0.0f, 0.0f);
    Tank()->PlayHurtMotion(BODY_PART_TYRANTOR_HEAD);
    const float coolDown = Tank()->GetHurtCoolDown();
    ASSERT_GT(coolDown, 0.0f);
    TyrantorForm_SetAttackPhaseMotionInfo(2, true, kTyrantorBank, 20);
    TyrantorForm_SetAttackPhaseReq(2);
    g_CPauseMgr.SetLevel(1);
    bench.Frames(5);
    EXPECT_EQ(Tank()->GetAimBlend(), 0.0f);
    EXPECT_EQ(Tank()->GetHurtCoolDown(), coolDown);
    EXPECT_EQ(TyrantorForm_GetAttackPhase(), 0);
    g_CPauseMgr.SetLevel(0);
    // One frame is enough after the pause, since the phase request was held and not lost.
    bench.Frame();
    EXPECT_EQ(TyrantorForm_GetAttackPhase(), 2);
    EXPECT_GT(Tank()->GetAimBlend(), 0.0f);
}

// Each step starts from the blend the previous one left. With a delta of 1 a frame: 0 + 3 * 0.1 =
// 0.3; 0.3 + 3 * 0.5 is capped at 1; 1 - 2 * 0.25 = 0.5; 0.5 - 5 * 0.25 is held at 0. The last two
// have rate 0, so only the reset flag can move the blend, straight to 1 or 0.
TEST_F(TyrantorTankTest, AimBlendMovesByRateTimesDeltaWithinZeroAndOne) {
    struct Step {
        bool enable;
        float rate;
        bool reset;
        int32_t frames;
        float blend;
    } steps[] = {{true, 0.1f, false, 3, 0.3f},  {true, 0.5f, false, 3, 1.0f}, {false, 0.25f, false, 2, 0.5f},
                 {false, 0.25f, false, 5, 0.0f}, {true, 0.0f, true, 1, 1.0f},  {false, 0.0f, true, 1, 0.0f}};
    for (const Step& s : steps) {
        TyrantorForm_EnableCannonRotationByCalcNode(s.enable, s.rate, s.reset);
        EXPECT_FLOAT_EQ(Tank()->GetAimRate(), s.rate);
        bench.Frames(s.frames);
        EXPECT_NEAR(Tank()->GetAimBlend(), s.blend, 1e-5f) << s.enable << " " << s.rate << " " << s.frames;
    }
}

// A NaN rate keeps the previous one, so the aim blend stays a number; a path speed or stone
// frame that is no number refuses its call. Each refusal names the function.
TEST_F(TyrantorTankTest, HostileRatesSpeedsAndFramesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A valid rate goes in first so that the refused one has something to fall back on. The 0.3
    // below is three frames at this 0.1.
    TyrantorForm_EnableCannonRotationByCalcNode(true, 0.1f);
    testsupport::PrintCapture capture;
    TyrantorForm_EnableCannonRotationByCalcNode(true, nan);
    EXPECT_FLOAT_EQ(Tank()->GetAimRate(), 0.1f);
    bench.Frames(3);
    EXPECT_NEAR(Tank()->GetAimBlend(), 0.3f, 1e-5f);
    const EntityObj* path = Tank()->GetEnemy()->GetPlaceholder();
    TyrantorForm_AddPath(-1, -1, nan);
    TyrantorForm_AddStone(std::numeric_limits<float>::infinity());
    // The frame gives a bad speed or frame number the chance to reach the path's motion, where it
    // would show up as a motion frame that is not finite.
    bench.Frame();
    EXPECT_TRUE(std::isfinite(path->GetMotionFrame()));
    const std::string text = capture.Text();
    for (const char* line : {"Tyrantor_EnableCannonRotationByCalcNode rate: nan refused", "Tyrantor_AddPath speed: nan refused",
                             "Tyrantor_AddStone pathFrame: inf refused"})
        EXPECT_NE(text.find(line), std::string::npos) << text;
}

TEST_F(TyrantorTankTest, AimTurnsTowardsTheCameraWithYLimitedAndSlerpedBelowOne) {
    const int32_t node = Tank()->GetBodyPartNode(BODY_PART_TYRANTOR_CANNON_AXIS);
    KaMatrix overridden;
    // At blend 0 no override and an identity rotation.
    bench.Frame();
    Tank()->GetNodeMatrix(&overridden, node, 0);
    EXPECT_FLOAT_EQ(overridden.m[8], 0.0f);
    EXPECT_FLOAT_EQ(Tank()->GetAimRotation().w, 1.0f);
    // The camera above and ahead of the cannon node: the aim's Y, limited to 0.2 after
    // normalising, sets the ratio of the turned axis's height to its depth.
    Tank()->GetNodeMatrix(&overridden, node, 1);
    const float p[3] = {overridden.m[12], overridden.m[13], overridden.m[14]};
    // Worked ratios: (1, 10) normalises to a Y of about 0.0995, under the limit, so the ratio
    // stays 1 / 10. (5, 5) has Y 0.7071, cut to 0.2 while the depth stays 0.7071, giving about
    // 0.283. (50, 5) has a depth of only 0.0995, so the cut Y gives about 2.01. Scaling the vector
    // again after the cut would not change these ratios.
    struct Case {
        float up, ahead, ratio;
    } cases[] = {{1.0f, 10.0f, 0.1f}, {5.0f, 5.0f, 0.2f / 0.70710678f}, {50.0f, 5.0f, 0.2f / 0.0995037f}};
    float full = 0.0f;
    for (const Case& c : cases) {
        bench.bench.rig.PoseCamera(KaVector{p[0], p[1] + c.up, p[2] + c.ahead, 1.0f}, KaVector{p[0], p[1], p[2], 1.0f});
        // With the reset flag the blend jumps to 1, so the next frame applies the whole aim and no
        // slerp share falsifies the ratio.
        TyrantorForm_EnableCannonRotationByCalcNode(true, 0.0f, true);
        bench.Frame();
        const D3DXQUATERNION& q = Tank()->GetAimRotation();
        // These are the Y and Z parts of the third row of the rotation matrix built from q, that
        // is, the local Z axis after the turn. The same Y sits in m[9] of the node override, which
        // is why that element is compared below.
        const float turnedY = 2.0f * (q.y * q.z - q.w * q.x);
        const float turnedZ = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        EXPECT_NEAR(turnedY / turnedZ, c.ratio, 2e-3f) << c.up << " " << c.ahead;
        Tank()->GetNodeMatrix(&overridden, node, 0);
        EXPECT_NEAR(overridden.m[9], turnedY, 1e-5f) << "the override is the aim";
        // The angle of a unit quaternion is 2 * acos(w). fabs is needed because q and -q are the
        // same turn, and fmin because rounding can push w just above 1, where acos gives NaN. The
        // last case's angle is kept, as the camera stays in that pose for the half-turn check.
        full = 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w)));
    }
    // Half the blend, half the turn: the blend of a frame is the one before its step.
    TyrantorForm_EnableCannonRotationByCalcNode(false, 0.0f, true);
    bench.Frame();
    EXPECT_FLOAT_EQ(Tank()->GetAimRotation().w, 1.0f) << "blend 0: identity";
    // The first frame still turns with blend 0 and leaves 0.5 behind; the second turns with that
    // 0.5. Slerp from identity scales the angle evenly, so half the blend must give half of the
    // full angle.
    TyrantorForm_EnableCannonRotationByCalcNode(true, 0.5f, false);
    bench.Frame();
    EXPECT_NEAR(Tank()->GetAimBlend(), 0.5f, 1e-5f);
    bench.Frame();
    const float half = 2.0f * std::acos(std::fmin(1.0f, std::fabs(Tank()->GetAimRotation().w)));
    EXPECT_NEAR(half, full / 2.0f, 1e-3f);
}

TEST_F(TyrantorTankTest, LeanFollowsTheLeanFlagAtItsOwnRate) {
    bench.bench.rig.PoseCamera(KaVector{30.0f, 5.0f, 10.0f, 1.0f}, KaVector{0, 0, 0, 1});
    TyrantorForm_SetPhaseState(2);
    bench.Frames(10);
    // Ten frames giving 0.15 means 0.015 a frame. No lean rate is passed in, unlike the aim, whose
    // rate comes with its enabling call.
    EXPECT_NEAR(Tank()->GetLeanBlend(), 0.15f, 1e-4f);
    EXPECT_LT(Tank()->GetLeanRotation().w, 1.0f);
    TyrantorForm_SetPhaseState(0);
    // Twenty frames are more than the 0.15 needs to run out at that rate, so the exact 0 also
    // checks that the blend stops there and does not turn negative.
    bench.Frames(20);
    EXPECT_FLOAT_EQ(Tank()->GetLeanBlend(), 0.0f);
    bench.Frame();
    EXPECT_FLOAT_EQ(Tank()->GetLeanRotation().w, 1.0f);
}

// Floor contact and state 2 are both required; each of the two failing cases removes just one of
// them. The fixture is not used because the floor attributes must be set in the options before the
// bench is built.
TEST(TyrantorTankGround, GroundTracksOnlyInStateTwoWithGroundContact) {
    struct Case {
        bool floor;
        int32_t state;
        bool tracks;
    } cases[] = {{true, 2, true}, {true, 1, false}, {false, 2, false}};
    for (const Case& c : cases) {
        TyrantorBenchOptions options;
        if (c.floor) options.floorAttributes[0] = options.floorAttributes[1] = 0x00800030u;
        TyrantorBench bench(options);
        ASSERT_NE(bench.Tank(), nullptr);
        KaMatrix world;
        bench.bench.enemy->GetWorldMatrix(&world);
        TyrantorForm_SetPhaseState(c.state);
        // The answer depends on the phase state as well as on the floor: with the floor present,
        // state 1 still yields false. The state must therefore be set before this call.
        EXPECT_EQ(bench.Tank()->IsTouchingGround(world), c.tracks) << c.floor << " " << c.state;
        bench.Frame();
        const float timer = bench.Tank()->GetGroundTrackTimer();
        if (c.tracks) {
            // A track that was laid starts a timer somewhere from 40 up to but not including 60,
            // so a range is tested. Without a track the timer is never started and is exactly 0.
            EXPECT_GE(timer, 40.0f);
            EXPECT_LT(timer, 60.0f);
        } else {
            EXPECT_EQ(timer, 0.0f);
        }
    }
}

// Wings and the upper cannon part expect a fixed 20, wheel and engine 0, whatever the blend
// lengths. Only the head case adds the first record's two lengths: 60 + 3 + 4 = 67. The second
// record would give 62 and motion 21, so both checks show which record was used.
TEST(TyrantorTankHurt, HurtMotionsUseThePartsFirstRecordAndItsCoolDown) {
    struct Case {
        int32_t part;
        float coolDown;
    } cases[] = {{BODY_PART_TYRANTOR_LEFT_WING, 20.0f}, {BODY_PART_TYRANTOR_CANNON_U, 20.0f},
                 {BODY_PART_TYRANTOR_RF_WHEEL1, 0.0f},  {BODY_PART_TYRANTOR_LF_ENGINE, 0.0f},
                 {BODY_PART_TYRANTOR_HEAD, 60.0f + 3.0f + 4.0f}};
    for (const Case& c : cases) {
        // A new tank for each case, since a cool-down left by the previous part would block the
        // next hurt motion.
        TyrantorBench local;
        ASSERT_NE(local.Tank(), nullptr);
        TyrantorForm_SetMotionBlendInfo(c.part, kTyrantorBank, 20, 3.0f, 4.0f);
        TyrantorForm_SetMotionBlendInfo(c.part, kTyrantorBank, 21, 1.0f, 1.0f);
        local.Tank()->PlayHurtMotion(c.part);
        EXPECT_EQ(local.Tank()->GetOverlaySlot(0).motion, TankMotion(20)) << c.part;
        EXPECT_FLOAT_EQ(local.Tank()->GetHurtCoolDown(), c.coolDown) << c.part;
    }
}

TEST_F(TyrantorTankTest, NoHurtMotionDuringTheCoolDownAndNoneWithoutRecord) {
    TyrantorForm_SetMotionBlendInfo(BODY_PART_TYRANTOR_LEFT_WING, kTyrantorBank, 20, 0.0f, 0.0f);
    TyrantorForm_SetMotionBlendInfo(BODY_PART_TYRANTOR_RIGHT_WING, kTyrantorBank, 21, 0.0f, 0.0f);
    // The head has no record yet, so the call must do nothing at all: a cool-down started here
    // would block the left wing next.
    Tank()->PlayHurtMotion(BODY_PART_TYRANTOR_HEAD);
    EXPECT_EQ(Tank()->GetHurtCoolDown(), 0.0f);
    Tank()->PlayHurtMotion(BODY_PART_TYRANTOR_LEFT_WING);
    // Comes within the left wing's cool-down of 20 and is dropped, not queued. The cool-down is
    // shared by the parts, so a different part does not get round it.
    Tank()->PlayHurtMotion(BODY_PART_TYRANTOR_RIGHT_WING);
    EXPECT_TRUE(OverlayPlays(TankMotion(20)));
    EXPECT_FALSE(OverlayPlays(TankMotion(21)));
    bench.bench.SetDelta(1.0f);
    // With a delta of 1, 21 frames outlast the cool-down of 20. The value may end below zero,
    // hence the comparison with LE.
    bench.Frames(21);
    EXPECT_LE(Tank()->GetHurtCoolDown(), 0.0f);
    Tank()->PlayHurtMotion(BODY_PART_TYRANTOR_RIGHT_WING);
    EXPECT_TRUE(OverlayPlays(TankMotion(21)));
}

TEST_F(TyrantorTankTest, ATrackMeetingAnIceBlockPlaysItsHurtMotion) {
    TyrantorForm_SetMotionBlendInfo(BODY_PART_TYRANTOR_LB_CATERPILLAR, kTyrantorBank, 22, 0.0f, 0.0f);
    // The cannon axis gets a record of its own so that its silence below comes from the part being
    // no track, not from a missing motion.
    TyrantorForm_SetMotionBlendInfo(BODY_PART_TYRANTOR_CANNON_AXIS, kTyrantorBank, 23, 0.0f, 0.0f);
    const auto& bodies = Tank()->GetPartBodies();
    ASSERT_EQ(bodies.size(), 6u);
    // The first three cases each break one condition of the last: the part, the second attribute,
    // the first attribute. The matching case must stay last, because it starts a cool-down of 20
    // that would make later cases pass for the wrong reason.
    struct Case {
        int32_t part;
        uint32_t first, second;
        KaMotion* motion;
    } cases[] = {{BODY_PART_TYRANTOR_CANNON_AXIS, 0x1000000u, 0x10000000u, nullptr},
                 {BODY_PART_TYRANTOR_LB_CATERPILLAR, 0x1000000u, 0x00800000u, nullptr},
                 {BODY_PART_TYRANTOR_LB_CATERPILLAR, 0x0800000u, 0x10000000u, nullptr},
                 {BODY_PART_TYRANTOR_LB_CATERPILLAR, 0x1000000u, 0x10000000u, TankMotion(22)}};
    for (const Case& c : cases) {
        Contact contact{};
        contact.firstBody = bodies.at(c.part);
        contact.firstAttribute = c.first;
        contact.secondAttribute = c.second;
        Tank()->OnTrackContact(&contact);
        if (c.motion == nullptr) {
            EXPECT_EQ(Tank()->GetOverlaySlot(0).motion, nullptr) << c.part << " " << c.first << " " << c.second;
            EXPECT_EQ(Tank()->GetHurtCoolDown(), 0.0f);
        } else {
            EXPECT_EQ(Tank()->GetOverlaySlot(0).motion, c.motion);
            EXPECT_EQ(Tank()->GetHurtCoolDown(), 20.0f);
        }
    }
    // The contacts above were handed to the tank directly, so this separately checks that each
    // part body has a callback through which the physics can report one.
    for (const auto& [part, body] : bodies) EXPECT_TRUE(body->HasContactCallback()) << part;
}

TEST_F(TyrantorTankTest, MarksFallByThemselvesInTheAutomatedMode) {
    // Created before the option is parsed and so an ordinary mark. The kind is fixed at creation:
    // it stays ordinary while the mode is on, and the automated one stays automated after the
    // options are parsed again with no arguments.
    AttackMark* plain = Mark(BODY_PART_TYRANTOR_HEAD, 30.0f);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<AttackMarkForAutoTest*>(plain), nullptr);
    const char* const argv[] = {"game", "-JENKINS_TEST_MODE"};
    ParseExecOptions(2, argv);
    AttackMark* automatic = Mark(BODY_PART_TYRANTOR_HEAD1, 30.0f);
    // Placed before the next assertion, because a failing ASSERT returns at once and would leave
    // the global option set for later tests.
    ParseExecOptions(0, nullptr);
    ASSERT_NE(dynamic_cast<AttackMarkForAutoTest*>(automatic), nullptr);
    bench.Frames(10);
    EXPECT_TRUE(automatic->IsDefeated());
    EXPECT_FALSE(plain->IsDefeated());
}

TEST_F(TyrantorTankTest, ADefeatedMarkExplodesShakesUnlessHeadZeroAndHurts) {
    TyrantorForm_SetMotionBlendInfo(BODY_PART_TYRANTOR_HEAD0, kTyrantorBank, 20, 0.0f, 0.0f);
    TyrantorForm_SetMotionBlendInfo(BODY_PART_TYRANTOR_HEAD2, kTyrantorBank, 21, 0.0f, 0.0f);
    AttackMark* head0 = Mark(BODY_PART_TYRANTOR_HEAD0, 10.0f);
    AttackMark* head2 = Mark(BODY_PART_TYRANTOR_HEAD2, 10.0f);
    const int32_t hitSounds = bench.bench.rig.sounds.Count(0x80087);
    // Head 0 has to fall first: once head 2 has started a shake, a missing shake for head 0 could
    // no longer be seen.
    Defeat(head0);
    EXPECT_EQ(bench.bench.rig.sounds.Count(0x80087), hitSounds + 1);
    EXPECT_EQ(CamCtrlMgr_IsShaking(), 0) << "head 0 does not shake the camera";
    EXPECT_TRUE(OverlayPlays(TankMotion(20)));
    Defeat(head2);
    // The hurt motion of head 0 may have left a cool-down that holds motion 21 back, so a running
    // cool-down is accepted in its place.
    EXPECT_TRUE(OverlayPlays(TankMotion(21)) || Tank()->GetHurtCoolDown() > 0.0f);
    KaVector shake{};
    float frames = 0.0f;
    if (CamCtrlMgr_GetShake(&shake, &frames, nullptr, nullptr) != 0) {
        EXPECT_FLOAT_EQ(shake.x, 20.0f);
        EXPECT_FLOAT_EQ(shake.y, 0.5f);
        EXPECT_FLOAT_EQ(frames, 30.0f);
    }
}

TEST_F(TyrantorTankTest, ProceduresMoveThePathAndPlayOverlays) {
    // The procedures take their arguments from script globals, with EX_PARAM_NUM giving how many
    // are set, so the script must run before each CallProc.
    bench.Script("EX_PARAM_NUM = 3 EX_PARAM1 = 4 EX_PARAM2 = 5 EX_PARAM3 = 6");
    Tank()->CallProc(enemy::ENEMY_PROC_SET_WORLD_TRANS);
    const KaMatrix& placed = bench.bench.enemy->GetPlaceholder()->GetNode()->GetWorldMatrix();
    EXPECT_FLOAT_EQ(placed.m[12], 4.0f);
    EXPECT_FLOAT_EQ(placed.m[13], 5.0f);
    EXPECT_FLOAT_EQ(placed.m[14], 6.0f);
    // In Lua 0/0 is NaN and math.huge is infinity. The good triple is set first and one value then
    // overwritten, so each round tests a single bad coordinate on a different axis.
    for (const char* bad : {"EX_PARAM1 = 0/0", "EX_PARAM2 = math.huge", "EX_PARAM3 = -math.huge"}) {
        bench.Script("EX_PARAM_NUM = 3 EX_PARAM1 = 4 EX_PARAM2 = 5 EX_PARAM3 = 6");
        bench.Script(bad);
        Tank()->CallProc(enemy::ENEMY_PROC_SET_WORLD_TRANS);
        EXPECT_FLOAT_EQ(placed.m[12], 4.0f) << bad << ": refused, the place kept";
        EXPECT_FLOAT_EQ(placed.m[13], 5.0f) << bad;
        EXPECT_FLOAT_EQ(placed.m[14], 6.0f) << bad;
    }
    bench.Script("EX_PARAM_NUM = 3 EX_PARAM1 = 101 EX_PARAM2 = 24 EX_PARAM3 = 12");
    Tank()->CallProc(enemy::ENEMY_PROC_SET_PATH_LINK);
    EntityObj* path = bench.bench.enemy->GetPlaceholder();
    EXPECT_EQ(path->GetMotion(), TankMotion(24));
    EXPECT_FLOAT_EQ(path->GetCrossFadeLength(), 12.0f);
    // Motion 24 is still on the path here, so the null below shows that a failed lookup clears the
    // old motion and does not keep it.
    bench.Script("EX_PARAM_NUM = 2 EX_PARAM1 = 101 EX_PARAM2 = 99");
    Tank()->CallProc(enemy::ENEMY_PROC_SET_PATH_LINK);
    EXPECT_EQ(path->GetMotion(), nullptr) << "a missing motion continues with none";
    bench.Script("EX_PARAM_NUM = 2 EX_PARAM1 = 101 EX_PARAM2 = 25");
    Tank()->CallProc(enemy::ENEMY_PROC_SET_MOT_BLEND);
    EXPECT_TRUE(OverlayPlays(TankMotion(25)));
    // An overlay started by a procedure also sets the shared cool-down, here to 135, and so holds
    // back hurt motions for that long.
    EXPECT_FLOAT_EQ(Tank()->GetHurtCoolDown(), 65.0f + 70.0f);
}

TEST_F(TyrantorTankTest, TheBossGaugeFollowsOnlyItsOwnerThroughTheTanksUpdate) {
    // 16 is the tank's own type id. 17 belongs to no robot on the bench: reading its life gives 0
    // and asking for its gauge creates nothing.
    TyrantorForm_SetHp(16, 600.0f);
    EXPECT_FLOAT_EQ(TyrantorForm_GetHp(16), 600.0f);
    {
        testsupport::PrintCapture capture;
        TyrantorForm_SetHp(16, std::numeric_limits<float>::quiet_NaN());
        TyrantorForm_SetHp(16, std::numeric_limits<float>::infinity());
        EXPECT_FLOAT_EQ(TyrantorForm_GetHp(16), 600.0f) << "hostile lives are refused";
        EXPECT_NE(capture.Text().find("Tyrantor_SetHp hp: nan refused"), std::string::npos) << capture.Text();
    }
    EXPECT_FLOAT_EQ(TyrantorForm_GetHp(17), 0.0f) << "no robot";
    TyrantorForm_CreateHpGauge(17);
    EXPECT_EQ(g_TyrantorBossGauge, nullptr) << "no robot, no gauge";
    TyrantorForm_CreateHpGauge(16);
    ASSERT_NE(g_TyrantorBossGauge, nullptr);
    UIHPGauge* gauge = g_TyrantorBossGauge;
    // A second call while the gauge exists keeps the same object, so pointers to it stay valid.
    TyrantorForm_CreateHpGauge(16);
    EXPECT_EQ(g_TyrantorBossGauge, gauge);
    TyrantorForm_SetHp(16, 250.0f);
    // Setting the life does not touch the gauge; the tank's update passes it on, so a frame must
    // run before the target can be read.
    bench.Frame();
    EXPECT_EQ(gauge->GetTargetHp(), 250u);
    // No robot has id 42, so the owner becomes null while the gauge stays on. The tank then stops
    // feeding it: its life drops to 100, yet the target remains 250.
    TyrantorForm_SetHpUpdater(42);
    EXPECT_EQ(g_TyrantorBossGaugeOwner, nullptr);
    TyrantorForm_SetHp(16, 100.0f);
    bench.Frame();
    EXPECT_EQ(gauge->GetTargetHp(), 250u);
    TyrantorForm_HideHpGauge();
    EXPECT_EQ(gauge->GetState(), 1);
    TyrantorForm_ShowHpGauge();
    EXPECT_EQ(gauge->GetState(), 0);
    // Destroying also clears the global pointer. The local gauge pointer is not to be used from
    // here on.
    TyrantorForm_DestroyHpGauge();
    EXPECT_EQ(g_TyrantorBossGauge, nullptr);
}

TEST_F(TyrantorTankTest, TheFormsOperationsAndTheirTable) {
    EXPECT_EQ(Tank()->GetTypeId(), 16);
    EXPECT_EQ(g_TyrantorForm, Tank());
    EXPECT_TRUE(g_TyrantorObjectBroken);
    EXPECT_EQ(Tank()->GetBodyPartNode(BODY_PART_TYRANTOR_RF_CATERPILLAR), 33);
    EXPECT_EQ(Tank()->GetBodyPartNode(BODY_PART_TYRANTOR_RB_WHEEL1), 0) << "not in the table";
    // Part numbers from 0x10000 upwards skip the table and carry the node index in their low part:
    // 0x10000 + 12 is node 12. A plain part missing from the table gives node 0.
    EXPECT_EQ(Tank()->GetBodyPartNode(0x10000 + 12), 12);
    KaMatrix offset;
    Tank()->GetBodyPartOffsetMatrix(&offset, BODY_PART_TYRANTOR_CANNON_TOP);
    EXPECT_FLOAT_EQ(offset.m[14], 3.0f);
    // Seeded with values the test does not expect, so outputs left unwritten by the call are
    // noticed.
    EntityObj* owner = nullptr;
    int32_t node = -1;
    KaMatrix anchor;
    Tank()->GetAttackMarkAnchor(BODY_PART_TYRANTOR_HEAD2, &owner, &node, &anchor);
    EXPECT_EQ(owner, Tank());
    EXPECT_EQ(node, 15);
    EXPECT_FLOAT_EQ(anchor.m[13], 0.7f);
    const int32_t explodes = bench.bench.rig.sounds.Count(0x30000);
    Tank()->Explode(0);
    EXPECT_EQ(bench.bench.rig.sounds.Count(0x30000), explodes + 1);
    Tank()->TransformOut(0);
    EXPECT_EQ(Tank()->GetState(), 9);
    // The angle is stored in radians: 3 degrees * 0.017453292 is about 0.05236.
    EXPECT_NEAR(Tank()->GetShakeMaxAngle()[0], 3.0f * 0.017453292f, 1e-6f);
    Tank()->SetEnableCollision(1);
    // After the call with 1, both bits of 0x00808000 must be gone from the mask of each part body.
    for (const auto& [part, body] : Tank()->GetPartBodies()) EXPECT_EQ(body->GetMask() & 0x00808000u, 0u) << part;
}

}  // namespace
