// The E05's jump attack: the attack entry, the flight along its camera-space curve placed through
// the level camera frame (with and without a reference path), the damageable frame and jump cue,
// the flight's end, the strike, the attack-out variants with their landing dust, the direct
// attack, and the footstep and drilling cues.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e05_form.h"
#include "game/script_globals.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "support/enemy/soldier/e05_bench.h"
#include "support/enemy/weapon_rig.h"
#include "support/game/bank_fixture.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;
using testsupport::E05Bench;
using testsupport::E05BenchOptions;
using testsupport::E05Motion;
using testsupport::FormBenchBank;
using testsupport::RecordingDamage;
using testsupport::RecordingSounds;

namespace {

// World z of the bench camera's eye. Camera-space and world points differ only by this amount
// along z, so the curve end at camera z -3.5 is expected at world z 6.5 throughout.
constexpr float kEyeZ = 10.0f;
constexpr int32_t kPathBank = 30;

// Attack-in motions of 20 frames, attacking motions of 40, attack-out motions of 30 with node 7
// dropping 3 below the root, the direct attack of 100.
E05BenchOptions AttackOptions() {
    // Motions 26 to 28, which the flights play, are not set here, so their 20 frames come from the
    // default options.
    E05BenchOptions options;
    for (int32_t m : {29, 30, 31}) options.motions[m] = E05Motion{2, 40.0f, 1.0f, 0};
    // Covers the attack-out motions that the variants pick: 37, 34 and 40.
    for (int32_t m = 33; m <= 41; ++m) options.motions[m] = E05Motion{7, 30.0f, -3.0f, 1};
    options.motions[44] = E05Motion{2, 100.0f, 1.0f, 0};
    return options;
}

// The cubic Hermite curve of the flight at s.
D3DXVECTOR3 Hermite(const D3DXVECTOR3& p0, const D3DXVECTOR3& m0, const D3DXVECTOR3& p1, const D3DXVECTOR3& m1,
                    float s) {
    // The weights give p0 at s 0 and p1 at s 1. The tangents are per whole curve, not per frame,
    // so they need no scaling by the flight time. At s 0.5 the weights are 0.5 for both points,
    // 0.125 for m0 and -0.125 for m1.
    const float s2 = s * s, s3 = s2 * s;
    return p0 * (2 * s3 - 3 * s2 + 1) + m0 * (s3 - 2 * s2 + s) + p1 * (3 * s2 - 2 * s3) + m1 * (s3 - s2);
}

// A camera-space point of this camera (at (0, 0, 10) looking down -z, level) in the world.
D3DXVECTOR3 CameraToWorld(const D3DXVECTOR3& p) {
    // A plain shift is enough because this camera's axes line up with the world's; a turned or
    // tilted camera would need its rotation here too.
    return D3DXVECTOR3(p.x, p.y, kEyeZ + p.z);
}

// Uses EXPECT for each axis, so one wrong coordinate does not hide the others. A tolerance of 0
// asks for exact equality, which suits constants but not computed positions.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Frames until the form leaves `state` (at most `limit`); the number run.
int32_t RunWhile(E05Bench& bench, int32_t state, int32_t limit) {
    int32_t frames = 0;
    // The form is fetched again on every pass because it can vanish during a frame, and the limit
    // keeps a state that never ends from hanging the test. The frame that leaves the state is
    // counted, and a result equal to the limit may mean a timeout, so callers check the state
    // afterwards.
    while (bench.Form() != nullptr && bench.Form()->GetState() == state && frames < limit) {
        bench.Frame();
        ++frames;
    }
    return frames;
}

}  // namespace

// Covers how the variant is read: no parameter gives 1, 2.9 is cut to 2, parameters after the
// first are ignored, and the direct attack stays at 1 although the script passes 2.
TEST(E05Attack, AttackStartsTheFlightFromTheScriptVariantWithItsStretchedMotion) {
    struct Row {
        int32_t kind;
        std::vector<double> params;
        int32_t state, variant, motion;
        float remaining, speed;
        bool onGround;
    };
    // The flight speed stretches the 20-frame motion over the 80 frames of flight: 20 / 80 = 0.25.
    // The direct attack has no flight, so its 100-frame motion runs at speed 1 and gives the time
    // itself.
    const Row rows[] = {
        {19, {}, EFS_ATTACK_IN, 1, 27, 80.0f, 0.25f, false},
        {20, {2.9}, EFS_ATTACK_IN, 2, 28, 80.0f, 0.25f, false},
        {21, {3.0, 7.0}, EFS_ATTACK_IN, 3, 26, 80.0f, 0.25f, false},
        // The direct attack keeps its variant and the ground, its time is its motion.
        {22, {2.0}, EFS_ATTACKING, 1, 44, 100.0f, 1.0f, true},
    };
    for (const Row& row : rows) {
        E05Bench bench(AttackOptions());
        EnemyForm_E05* form = bench.Form();
        ASSERT_NE(form, nullptr);
        // The guard is raised first so that the later check proves the attack lowered it.
        bench.Proc(ENEMY_PROC_SET_GUARD_STATE, {1});
        ASSERT_TRUE(form->IsGuarding());
        // Must come before Attack, which reads the variant from these parameters.
        testsupport::SetExParams(row.params);
        form->Attack(row.kind);
        EXPECT_EQ(form->GetState(), row.state) << row.kind;
        EXPECT_EQ(form->GetAttackOutVariant(), row.variant) << row.kind;
        EXPECT_EQ(form->GetBaseSlot(0).motion, E05Bench::Motion(row.motion)) << row.kind;
        EXPECT_FLOAT_EQ(form->GetRemainingTime(), row.remaining) << row.kind;
        // Remaining and total time start equal, so the progress along the curve, 1 - remaining /
        // total, starts at 0.
        EXPECT_FLOAT_EQ(form->GetTotalTime(), row.remaining) << row.kind;
        EXPECT_FLOAT_EQ(form->GetBaseSlot(0).speed, row.speed) << row.kind;
        EXPECT_EQ(form->IsOnGround(), row.onGround) << row.kind;
        EXPECT_FALSE(form->IsGuarding()) << row.kind;
        // The enemy stands at the world origin, 10 in front of the eye, hence camera z -10.
        ExpectNear(form->GetCurveStart(), D3DXVECTOR3(0.0f, 0.0f, -kEyeZ), 1e-4f, "the origin in camera space");
        ExpectNear(form->GetCurveEnd(), D3DXVECTOR3(0.0f, -0.8f, -3.5f), 0.0f, "below and in front");
    }
}

TEST(E05Attack, FlightFollowsTheCurveThroughTheLevelCameraFrameAndStrikesOnce) {
    E05Bench bench(AttackOptions());
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    RecordingSounds sounds;
    RecordingDamage damage;
    // Starts the enemy undamageable, so that only the flight itself can make the later check true.
    bench.bench.enemy->SetKillable(0);
    form->Attack(19);
    const D3DXVECTOR3 start = form->GetCurveStart(), end = form->GetCurveEnd();
    bool damageableBeforeFrame5 = false;
    for (int32_t frame = 1; frame <= 40; ++frame) {
        // Read before the next frame runs, together with the killable flag, so both describe the
        // same moment. At speed 0.25 the motion needs about 20 flight frames to reach frame 5.
        const float motionFrame = form->GetMotionFrame();
        if (motionFrame < 5.0f && bench.bench.enemy->IsKillable()) damageableBeforeFrame5 = true;
        bench.Frame();
        ASSERT_EQ(form->GetState(), EFS_ATTACK_IN) << frame;
        const float s = 1.0f - form->GetRemainingTime() / form->GetTotalTime();
        EXPECT_NEAR(s, frame / 80.0f, 1e-4f);
        // The start tangent lifts the enemy and the end tangent brings it in along z. At frame 40,
        // s is 0.5: y is 0.125 * 5 - 0.5 * 0.8 = 0.225 and camera z is -5 - 1.75 - 0.375 = -7.125,
        // which is world z 2.875.
        const D3DXVECTOR3 want = CameraToWorld(Hermite(start, {0, 5, 0}, end, {0, 0, 3}, s));
        ExpectNear(bench.WorldPosition(), want, 1e-3f, "on the curve");
    }
    EXPECT_FALSE(damageableBeforeFrame5);
    EXPECT_TRUE(bench.bench.enemy->IsKillable()) << "damageable from frame 5 of the attack-in motion";
    // After 40 frames at speed 0.25 the motion is only near frame 10; the cue at 15 falls about 60
    // frames into the flight.
    EXPECT_EQ(sounds.Count(SND_SE_ENEMYATTACK_JUMPATTACK_E05), 0) << "frame 15 not reached yet";
    // The rest of the flight, then the curve end.
    const int32_t rest = RunWhile(bench, EFS_ATTACK_IN, 100);
    // Forty more frames bring the time to exactly 0, which does not yet end the flight; the
    // forty-first takes it below.
    EXPECT_EQ(rest, 41) << "80 frames, ended once the time runs below 0";
    EXPECT_EQ(form->GetState(), EFS_ATTACKING);
    EXPECT_EQ(sounds.Count(SND_SE_ENEMYATTACK_JUMPATTACK_E05), 1) << "once per flight";
    EXPECT_EQ(sounds.Count(SND_SE_ENEMYATTACK_ATTACK_E05), 1);
    // On the last frame the unclamped progress would be 81 / 80, and the end tangent would carry
    // the enemy about 0.04 too far along z. The tight tolerance therefore requires the position to
    // stop at the curve end.
    ExpectNear(bench.WorldPosition(), D3DXVECTOR3(0.0f, -0.8f, 6.5f), 1e-3f, "the curve end");
    EXPECT_EQ(form->GetBaseSlot(0).motion, E05Bench::Motion(30));
    EXPECT_FLOAT_EQ(form->GetBaseSlot(0).speed, 1.0f);
    // The strike: once, at frame 6 of the attacking motion, "Pow" truncated, the fixed point.
    EXPECT_TRUE(damage.calls.empty());
    // Stops at the first recorded strike so that the motion frame can be read while it still shows
    // when the strike fell; 40 frames is the whole attacking motion.
    int32_t frames = 0;
    while (damage.calls.empty() && frames < 40) {
        bench.Frame();
        ++frames;
    }
    ASSERT_EQ(damage.calls.size(), 1u);
    EXPECT_GE(form->GetMotionFrame(), 6.0f);
    // The upper bound leaves room for one frame step past the strike frame at speed 1.
    EXPECT_LT(form->GetMotionFrame(), 7.5f);
    const auto& call = damage.calls[0];
    // Either player may be the target, so the test does not fix which.
    EXPECT_TRUE(call.player == 0 || call.player == 1);
    EXPECT_EQ(call.attacker, 4);
    EXPECT_EQ(call.source, 6);
    EXPECT_EQ(call.damage, 7);
    EXPECT_FLOAT_EQ(call.position[0], 640.0f);
    EXPECT_FLOAT_EQ(call.position[1], 300.0f);
    EXPECT_DOUBLE_EQ(GetScriptGlobalNumber("IGNORED"), 30.0);
    // Plays out the rest of the attacking motion, since a repeated strike would show only in the
    // frames after the first.
    RunWhile(bench, EFS_ATTACKING, 60);
    EXPECT_EQ(damage.calls.size(), 1u) << "one strike per attack";
    EXPECT_EQ(form->GetState(), EFS_ATTACK_OUT);
}

// The flight has two possible ends, its time and its motion. Here the motion finishes long before
// the 80 frames do, and the enemy must still arrive at the curve end.
TEST(E05Attack, FlightEndsAtTheMotionsEndAndPlacesTheEnemyAtTheCurveEnd) {
    E05Bench bench(AttackOptions());
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    form->Attack(20);
    // Must follow Attack, which sets the speed to 0.25 and would overwrite an earlier value. At
    // speed 2 the 20 frames last 10, and the limit below allows one frame more.
    form->SetMotionSpeed(2.0f);
    const int32_t frames = RunWhile(bench, EFS_ATTACK_IN, 100);
    EXPECT_LE(frames, 11) << "the 20-frame motion at speed 2";
    EXPECT_EQ(form->GetState(), EFS_ATTACKING);
    // Some 70 of the 80 frames were still left, so a 0 here means the early end clears the time
    // instead of leaving it to run on.
    EXPECT_FLOAT_EQ(form->GetRemainingTime(), 0.0f);
    ExpectNear(bench.WorldPosition(), D3DXVECTOR3(0.0f, -0.8f, 6.5f), 1e-3f, "in one step");
}

// These script timings leave a flight time of 0, the case in which both the motion speed and the
// progress would divide by zero.
TEST(E05Attack, NoFlightTimeKeepsTheMotionSpeedAndEndsOnTheFirstStepEvenAtZeroDelta) {
    E05BenchOptions options = AttackOptions();
    options.script = "ENEMY_ST1_E05 = { AtkTiming = { [3] = { 40, 40 } }, Pow = { [3] = { 7, 7 } } }";
    E05Bench bench(options);
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    form->Attack(19);
    EXPECT_FLOAT_EQ(form->GetRemainingTime(), 0.0f);
    // The usual stretch, motion length over flight time, would be 20 / 0 here.
    EXPECT_FLOAT_EQ(form->GetBaseSlot(0).speed, 1.0f) << "no speed of inf or below 0";
    FrameTimer_Get()->m_DeltaFrames = 0.0f;
    // Steps the behaviour directly with no time passing, so the flight can end only because it has
    // no length. Progress computed as 1 - 0 / 0 would be NaN and would place the enemy nowhere.
    form->UpdateBehaviour();
    EXPECT_EQ(form->GetState(), EFS_ATTACKING);
    ExpectNear(bench.WorldPosition(), D3DXVECTOR3(0.0f, -0.8f, 6.5f), 1e-3f, "at the curve end");
}

// The two path keys are identical, so the path adds a constant position and a constant turn, 16384
// being a quarter of a 65536-step circle. A wrong final position or facing then comes from the
// placement and not from path movement.
TEST(E05Attack, PlacementTurnsThePathsForwardOntoTheCameraFramesLevelForward) {
    E05BenchOptions options = AttackOptions();
    // The enemy's path faces along x (a quarter turn about y) and stands still at (3, 0, -4).
    options.path = {{0, {3.0f, 0.0f, -4.0f}, {0, 16384, 0}}, {100, {3.0f, 0.0f, -4.0f}, {0, 16384, 0}}};
    E05Bench bench(options);
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    bench.bench.StartPath();
    bench.Frame();
    // Confirms that the path really drives the enemy before the attack; otherwise the curve end
    // would be reached without having to cancel anything.
    ExpectNear(bench.WorldPosition(), D3DXVECTOR3(3.0f, 0.0f, -4.0f), 1e-3f, "on the path");
    form->Attack(19);
    RunWhile(bench, EFS_ATTACK_IN, 100);
    ASSERT_EQ(form->GetState(), EFS_ATTACKING);
    // The placeholder node makes up for the path's own position.
    ExpectNear(bench.WorldPosition(), D3DXVECTOR3(0.0f, -0.8f, 6.5f), 1e-3f, "the curve end");
    KaMatrix path;
    EntityObj* placeholder = bench.bench.enemy->GetPlaceholder();
    placeholder->GetMotionNodeMatrix(&path, placeholder->GetMotion(), placeholder->GetMotionFrame(), 0);
    // Elements 8 to 10 are the third row, the path's own z axis in world terms. The w of 0 marks
    // it as a direction, which translation must not affect.
    const KaVector z{path.m[8], path.m[9], path.m[10], 0.0f};
    ASSERT_NEAR(std::fabs(z.x), 1.0f, 1e-3f) << "the path faces along x";
    // The form node's turn takes the path's forward onto the level forward (0, 0, 1) of this camera.
    const KaMatrix& turn = form->GetFormNode()->GetLocalMatrix();
    // Multiplies the direction as a row vector by the upper 3x3 part of the turn; the translation
    // in elements 12 to 14 is left out on purpose.
    const D3DXVECTOR3 turned(z.x * turn.m[0] + z.y * turn.m[4] + z.z * turn.m[8],
                             z.x * turn.m[1] + z.y * turn.m[5] + z.z * turn.m[9],
                             z.x * turn.m[2] + z.y * turn.m[6] + z.z * turn.m[10]);
    ExpectNear(turned, D3DXVECTOR3(0.0f, 0.0f, 1.0f), 2e-3f, "onto the level forward");
}

TEST(E05Attack, WithAReferencePathTheFlightMovesThePlaceholderAndTheOffset) {
    E05BenchOptions options = AttackOptions();
    options.banks.push_back(FormBenchBank{
        kPathBank, {testsupport::BankEntry("KMOT", testsupport::MakePathMotion({{0, {2.0f, 0.0f, 0.0f}, {0, 0, 0}},
                                                                           {100, {2.0f, 0.0f, 10.0f}, {0, 0, 0}}}))}});
    E05Bench bench(options);
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    // The path covers 10 units of z in 100 frames, 0.1 a frame. Starting at frame 10, where z is
    // 1.0, one bench frame brings it to the 1.1 checked below.
    bench.Proc(ENEMY_PROC_SET_REFER_PATH, {kPathBank, 0, 10, 1});
    ASSERT_NE(form->GetReferenceEntity(), nullptr);
    bench.Frame();
    ExpectNear(bench.WorldPosition(), D3DXVECTOR3(2.0f, 0.0f, 1.1f), 1e-3f, "on the reference path");
    form->Attack(19);
    // The curve starts from the enemy's current place on the path, not from the origin: camera z
    // is 1.1 - 10 = -8.9.
    ExpectNear(form->GetCurveStart(), D3DXVECTOR3(2.0f, 0.0f, 1.1f - kEyeZ), 1e-3f, "from where it stands");
    RunWhile(bench, EFS_ATTACK_IN, 100);
    ASSERT_EQ(form->GetState(), EFS_ATTACKING);
    ExpectNear(bench.WorldPosition(), D3DXVECTOR3(0.0f, -0.8f, 6.5f), 1e-3f, "the curve end");
    // The offset carries the path position at its frame onto the curve end.
    const float pathZ = std::fmin(form->GetReferencePathFrame(), 100.0f) / 10.0f;
    // The offset is the curve end minus the path position: 0 - 2 in x, -0.8 - 0 in y and 6.5 -
    // pathZ in z. At path frame 50, for example, z would be 6.5 - 5 = 1.5. The wider z tolerance
    // allows the path to have moved one frame, 0.1, since the offset was set.
    const KaVector& offset = form->GetReferenceOffset();
    EXPECT_NEAR(offset.x, -2.0f, 1e-3f);
    EXPECT_NEAR(offset.y, -0.8f, 1e-3f);
    EXPECT_NEAR(offset.z, 6.5f - pathZ, 0.11f);
}

TEST(E05Attack, AttackOutVariantsLandRemoveOrEndInSubState18) {
    struct Row {
        int32_t variant;
        bool removed;
        D3DXVECTOR3 dropEnd;
    };
    // Every drop starts at the curve end (0, -0.8, 6.5). Variant 2 ends on the ground point at -2
    // and variant 1 goes 2 below it, while variant 3 rises by 2 and moves 6 along z, past the eye
    // at z 10.
    const Row rows[] = {
        {1, false, D3DXVECTOR3(0.0f, -4.0f, 6.5f)},
        {2, true, D3DXVECTOR3(0.0f, -2.0f, 6.5f)},
        {3, true, D3DXVECTOR3(0.0f, 1.2f, 12.5f)},
    };
    for (const Row& row : rows) {
        E05Bench bench(AttackOptions());
        EnemyForm_E05* form = bench.Form();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(bench.Ground(testsupport::kE05DustGround, 0.0f, -2.0f));
        // The floor has to exist before this placement, from which the form takes its ground
        // point; the check below stops the test if it was not found.
        bench.Proc(ENEMY_PROC_SET_WORLD_TRANS, {0, 0, 0});
        ASSERT_FLOAT_EQ(form->GetGroundPoint().y, -2.0f);
        testsupport::SetExParams({static_cast<double>(row.variant)});
        form->Attack(19);
        RunWhile(bench, EFS_ATTACK_IN, 100);
        RunWhile(bench, EFS_ATTACKING, 100);
        ASSERT_EQ(form->GetState(), EFS_ATTACK_OUT) << row.variant;
        EXPECT_EQ(form->GetBaseSlot(0).motion, E05Bench::Motion(row.variant == 1 ? 37 : (row.variant == 2 ? 34 : 40)));
        EXPECT_FLOAT_EQ(form->GetBaseSlot(0).speed, 0.9f);
        EXPECT_FLOAT_EQ(form->GetTotalTime(), 30.0f);
        ExpectNear(form->GetDropStart(), D3DXVECTOR3(0.0f, -0.8f, 6.5f), 1e-3f, "from the curve end");
        ExpectNear(form->GetDropEnd(), row.dropEnd, 1e-3f, "toward the drop end");
        if (row.variant == 2) {
            EXPECT_FLOAT_EQ(bench.bench.enemy->GetPlaceholder()->GetMotionSpeed(), 0.0f);
        }
        // Other effects may already hang under the root, so the landing is judged by growth over
        // this count and by the height of the dust.
        const size_t before = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
        // 30 frames of drop; the motion at 0.9 ends a few frames later.
        for (int32_t i = 0; i < 31; ++i) bench.Frame();
        // The drop is over after 30 frames, but the 30-frame motion at speed 0.9 needs about 33.3,
        // so at 31 frames even a form that will be removed can still be read.
        ExpectNear(bench.WorldPosition(), row.dropEnd, 1e-3f, "at the drop end");
        // The leap back stays above the ground.
        EXPECT_EQ(form->IsOnGround(), row.variant != 3) << row.variant;
        if (row.variant != 3) {
            // The landing raised two dust effects at the ground, once.
            const auto after = testsupport::EffectsUnder(SceneMgr_GetRootNode());
            int32_t dust = 0;
            for (PlixEffect* effect : after) {
                const KaMatrix& at = effect->GetNode()->GetWorldMatrix();
                // Element 13 is the world y. The dust sits 0.5 and 0.8 above the ground at -2, and
                // matching those heights keeps unrelated effects out of the count.
                if (std::fabs(at.m[13] + 1.5f) < 1e-3f || std::fabs(at.m[13] + 1.2f) < 1e-3f) ++dust;
            }
            EXPECT_EQ(dust, 2) << row.variant;
            EXPECT_GE(after.size(), before + 2);
        }
        // Keep IsFinished ahead of the form's state in the loop condition below: the short circuit
        // is what stops a form that is gone from being read.
        Enemy* enemy = bench.bench.enemy;
        // A removed enemy's form goes with its scene subtree: only the enemy is read then.
        for (int32_t i = 0; i < 20 && !enemy->IsFinished() && form->GetState() == EFS_ATTACK_OUT; ++i) bench.Frame();
        EXPECT_EQ(enemy->IsFinished(), row.removed) << row.variant;
        if (!row.removed) {
            EXPECT_EQ(form->GetState(), EFS_MOVING) << row.variant;
            EXPECT_EQ(form->GetSubState(), 18);
            EXPECT_EQ(form->GetBaseSlot(0).motion, E05Bench::Motion(kE05WalkMotion));
            EXPECT_EQ(form->GetBaseSlot(0).loop, 1);
            EXPECT_FLOAT_EQ(form->GetBaseSlot(0).speed, 3.0f);
        }
    }
}

TEST(E05Attack, DirectAttackStrikesAtFrame87AndReturnsToMoving) {
    // Both passes attack in the same way; only the guard raised after the strike decides which
    // motion follows the attack.
    for (const bool guard : {false, true}) {
        E05Bench bench(AttackOptions());
        EnemyForm_E05* form = bench.Form();
        ASSERT_NE(form, nullptr);
        RecordingDamage damage;
        form->Attack(kE05AttackDirect);
        // Stops one frame short of the 100-frame motion, so a missing strike fails the count below
        // instead of looping on.
        while (damage.calls.empty() && form->GetState() == EFS_ATTACKING && form->GetMotionFrame() < 99.0f)
            bench.Frame();
        ASSERT_EQ(damage.calls.size(), 1u);
        EXPECT_GE(form->GetMotionFrame(), 87.0f);
        EXPECT_LT(form->GetMotionFrame(), 88.5f);
        EXPECT_EQ(damage.calls[0].source, 9);
        // Raised only now because Attack lowers the guard; set any earlier, it would be lost.
        if (guard) bench.Proc(ENEMY_PROC_SET_GUARD_STATE, {1});
        RunWhile(bench, EFS_ATTACKING, 30);
        EXPECT_EQ(form->GetState(), EFS_MOVING);
        EXPECT_EQ(damage.calls.size(), 1u);
        // The strike mark is cleared on the return to moving, so it does not carry over into the
        // next attack.
        EXPECT_FALSE(form->IsAttackHitDone());
        EXPECT_EQ(form->GetBaseSlot(0).motion, E05Bench::Motion(guard ? kE05GuardAfterAttackMotion : kE05WalkMotion));
        EXPECT_EQ(form->GetBaseSlot(0).loop, guard ? 0 : 1);
        EXPECT_FALSE(bench.bench.enemy->IsFinished());
    }
}

TEST(E05Attack, FootstepAndDrillingCuesEveryTenFramesBySubState) {
    struct Row {
        std::vector<double> subStates;
        int32_t feet, drilling;
    };
    // Twenty-one frames at one cue every ten hold three cues. Each row checks both counts, so a
    // sub-state that gives one kind of cue must stay silent in the other.
    const Row rows[] = {
        {{4}, 3, 0}, {{14}, 3, 0}, {{6}, 3, 0}, {{0}, 0, 0}, {{18}, 0, 0},
        {{7}, 0, 3}, {{1}, 0, 3},
        // 17 shows the model but keeps it hidden for the cues.
        {{7, 17}, 0, 3},
    };
    for (const Row& row : rows) {
        E05Bench bench;
        ASSERT_NE(bench.Form(), nullptr);
        // Applied in order on one form, because the last row depends on the hidden state that 7
        // leaves behind when 17 follows.
        for (const double s : row.subStates) bench.Proc(ENEMY_PROC_SET_SUBSTATE, {s});
        // Created after the sub-state commands, so only sounds from the 21 frames are counted.
        RecordingSounds sounds;
        bench.Frames(21);
        EXPECT_EQ(sounds.Count(SND_SE_ENVIRONMENT_FEET_E05), row.feet) << row.subStates.back();
        EXPECT_EQ(sounds.Count(SND_SE_ENVIRONMENT_DRILLING_E05), row.drilling) << row.subStates.back();
    }
}
