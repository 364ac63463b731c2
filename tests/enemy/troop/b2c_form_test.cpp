// The B2C troop tank: its parts and weapon, the sub-state requests, the shot reaction and the two
// HP blasts, the muzzle-mark lock, the attack and its fire volume, and its death: burning, the
// burst into fragments and the enemy carrying on as a B2R robot.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/troop/b2c_enums.h"
#include "enemy/troop/b2c_form.h"
#include "enemy/troop/b2r_form.h"
#include "enemy/troop/ground_effect_generator_b2c.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "enemy/weapon/cannon_thudd.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark_info.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/troop/troop_bench.h"

using namespace enemy;
using testsupport::BenchShot;
using testsupport::FormBench;
using testsupport::TroopBenchOptions;

namespace {

// Drives a B2C troop tank on a test bench through construction, script requests, hits, attack and
// death, and reads the outcome from the form, the enemy that owns it, the recorded sounds and the
// scene tree. Requests travel through script globals, shots through the bench's Fire, and time
// passes only by Frame calls, so the frame counts are part of what is tested. On death the enemy
// switches to a B2R form while the tank form lingers hidden for a while, which is why tests still
// read the tank pointer after the switch. The tuning text below supplies the times, distances and
// volumes that the expected numbers come from.
constexpr const char* kB2CTuning =
    "ENEMY_B2C_INJURED_SHAKE_TIME = 30 ENEMY_B2C_INJURED_SHAKE_CD_TIME = 20 ENEMY_B2C_INJURED_SHAKE_X_ANGLE "
    "= 10 "
    "ENEMY_B2C_INJURED_SHAKE_Y_ANGLE = 10 ENEMY_B2C_INJURED_SHAKE_Z_ANGLE = 10 ENEMY_B2C_INJURED_SHAKE_SPEED "
    "= 1 "
    "ENEMY_B2C_TRANFORM_DEAD_FRAME = 5 ENEMY_B2C_TO_CAMERA_DISTANCE_NEAR = 20 "
    "ENEMY_B2C_TO_CAMERA_DISTANCE_MIDDLE = 40 ENEMY_B2C_TO_CAMERA_DISTANCE_FAR = 60 "
    "ENEMY_B2C_FIRE_SE_VOLUM_NEAR = 0.9 ENEMY_B2C_FIRE_SE_VOLUM_MIDDLE = 0.6 ENEMY_B2C_FIRE_SE_VOLUM_FAR = "
    "0.3 "
    "ENEMY_B2C_BREAKING_IMPSULE_MAX_POWER = 8 ENEMY_B2C_BREAKING_IMPSULE_MIN_POWER = 4";

// Gives null when the bench's form is of another type, so each test asserts on the result first.
// Tests fetch it once at the start, because after the burst the enemy's current form is no longer
// this one.
EnemyForm_B2C* B2COf(FormBench& bench) {
    return dynamic_cast<EnemyForm_B2C*>(bench.form);
}

// EnemyCallProc(ENEMY_PROC_SET_SUBSTATE) with EX_PARAM1 = substate and the further parameters.
void B2CRequest(FormBench& bench, int32_t substate, const std::vector<double>& more, int32_t count = -1) {
    SetScriptGlobalNumber("EX_PARAM1", substate);
    // The substate takes EX_PARAM1, so the further values start at EX_PARAM2.
    for (size_t i = 0; i < more.size(); ++i)
        SetScriptGlobalNumber(("EX_PARAM" + std::to_string(i + 2)).c_str(), more[i]);
    // The count includes the substate itself: two further values make 3. A count of 0 or more
    // replaces it, which lets a test announce fewer parameters than it has written.
    SetScriptGlobalNumber("EX_PARAM_NUM", count >= 0 ? count : static_cast<int32_t>(more.size() + 1));
    bench.form->CallProc(6);
}

int32_t CountFragments() {
    int32_t count = 0;
    // Walks the scene depth first with its own stack. A dead node is dropped together with
    // everything below it, so pieces already on their way out are not counted.
    std::vector<SceneNode*> stack{SceneMgr_GetRootNode()};
    while (!stack.empty()) {
        SceneNode* node = stack.back();
        stack.pop_back();
        if (node == nullptr || node->IsDead()) continue;
        // The cast gives null for any other kind of object, so only burst pieces are counted and
        // have their life, fade times, mask and mass checked.
        if (auto* piece = dynamic_cast<FragmentCollsion*>(node->GetObject())) {
            ++count;
            // Counted down once already in the burst's frame.
            EXPECT_NEAR(piece->m_Life, 60.0f, 1.0f);
            EXPECT_EQ(piece->m_DarkenTime, 30.0f);
            EXPECT_EQ(piece->m_FadeTime, 30.0f);
            EXPECT_EQ(piece->GetBody()->GetMask(), 0x808000u);
            // Bullet stores the inverse mass, so a piece of mass 50 is read back as 1 / 0.02.
            EXPECT_FLOAT_EQ(1.0f / piece->GetBody()->GetLibraryBody()->getInvMass(), 50.0f);
        }
        node->ForEachLinkedChild([&stack](SceneNode* child) { stack.push_back(child); });
    }
    return count;
}

TEST(B2CForm, PartsWeaponAndSmokeAtConstruction) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, kB2CTuning));
    EnemyForm_B2C* form = B2COf(bench);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTypeId(), 56);
    EXPECT_EQ(form->GetState(), EFS_NONE);
    EXPECT_TRUE(bench.enemy->IsEnergyWaveDamageable());
    EXPECT_NE(dynamic_cast<Cannon_Thudd*>(form->GetWeapon()), nullptr);
    ASSERT_NE(form->GetGroundSmoke(), nullptr);
    std::vector<int32_t> parts;
    for (const auto& [part, body] : form->GetPartBodies()) {
        parts.push_back(part);
        // The live tank's parts have neither of the two bits that make up the fragments' whole
        // mask.
        EXPECT_EQ(body->GetMask() & 0x808000u, 0u);
    }
    // The ids are compared in the order the container yields them, so this also requires ascending
    // order.
    EXPECT_EQ(parts, (std::vector<int32_t>{203, 204, 205, 206}));
    EXPECT_EQ(form->GetBodyPartNode(BODY_PART_THUDD_TANK_MUZZLE), 4);
    EXPECT_EQ(form->GetBodyPartNode(BODY_PART_THUDD_TANK_TIRE_RIGHT_BEHIND), 29);
    // Before any hit the kind is 2, not the 1 of a missile; the missile question and the explosion
    // wave both depend on this starting value.
    EXPECT_EQ(form->GetLastShotKind(), 2);
    // The tuning gives degrees and the form keeps radians: 10 degrees is about 0.1745.
    EXPECT_FLOAT_EQ(form->GetShakeMaxAngles()[0], 10.0f * 0.017453292f);
}

TEST(B2CForm, SubStatesWithTheirParameterNeeds) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, kB2CTuning));
    EnemyForm_B2C* form = B2COf(bench);
    ASSERT_NE(form, nullptr);
    // Too few parameters change nothing.
    B2CRequest(bench, B2C_SUBSTATE_CANNON_ANGLE, {100}, 1);
    EXPECT_EQ(form->GetCannonStartAngle(), 0);
    // One parameter short: seven values and the substate make 8, while the request accepted
    // further down has eight values and so a count of 9.
    B2CRequest(bench, B2C_SUBSTATE_EMIT_BULLET_EFFECT, {3, 5, 0, 0, 0, 0, 0}, 8);
    EXPECT_EQ(form->GetBulletLineCount(), 0);
    // The barbette turns at once: 100 degrees is 100 x 65536 / 360 = 18204 units, cut by the
    // integer division.
    B2CRequest(bench, B2C_SUBSTATE_CANNON_ANGLE, {100});
    EXPECT_EQ(form->GetCannonStartAngle(), 100);
    KaMatrix identity, want, got;
    KaMatrixIdentity(&identity);
    KaMatrixRotateYAng(&want, &identity, 18204);
    form->GetNodeMatrix(&got, form->GetBodyPartNode(BODY_PART_THUDD_TANK_CANNON_BARBETTE_DOWN), 0);
    // Compared for exact equality, so the barbette's angle has to be the same whole number of
    // units; 18205 would not pass.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << i;
    // This request only stores the turning time. Aiming starts with the separate begin request, so
    // a script has to send both.
    B2CRequest(bench, B2C_SUBSTATE_CANNON_ROTATE_FRAME, {45});
    EXPECT_EQ(form->GetCannonRotateTime(), 45.0f);
    EXPECT_FALSE(form->IsCannonAiming());
    B2CRequest(bench, B2C_SUBSTATE_CANNON_ROTATE_BEGIN, {});
    EXPECT_TRUE(form->IsCannonAiming());

    struct Track {
        int32_t substate;
        bool on, left, right;
    };
    // The rows run on one form and each starts from the state the last one left. The tracks are
    // switched off between left and right, so the right-hand row shows that side alone; the common
    // flag is on as soon as one side is.
    const Track tracks[] = {{B2C_SUBSTATE_ENABLE_TRACK_LEFT, true, true, false},
                            {B2C_SUBSTATE_DISABLE_TRACK, false, false, false},
                            {B2C_SUBSTATE_ENABLE_TRACK_RIGHT, true, false, true},
                            {B2C_SUBSTATE_ENABLE_TRACK, true, true, true},
                            {B2C_SUBSTATE_DISABLE_TRACK, false, false, false}};
    for (const Track& t : tracks) {
        B2CRequest(bench, t.substate, {});
        EXPECT_EQ(form->AreTracksOn(), t.on) << t.substate;
        EXPECT_EQ(form->IsLeftTrackOn(), t.left) << t.substate;
        EXPECT_EQ(form->IsRightTrackOn(), t.right) << t.substate;
    }
    B2CRequest(bench, B2C_SUBSTATE_EMIT_BULLET_EFFECT, {3, 5, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(form->GetBulletLineCount(), 3);

    // Other procedure codes are ignored.
    SetScriptGlobalNumber("EX_PARAM1", B2C_SUBSTATE_CANNON_ANGLE);
    SetScriptGlobalNumber("EX_PARAM2", 10);
    SetScriptGlobalNumber("EX_PARAM_NUM", 2);
    // The globals hold a complete, valid angle request for 10 degrees, so the unchanged 100 is due
    // to the procedure code alone.
    form->CallProc(5);
    EXPECT_EQ(form->GetCannonStartAngle(), 100);
}

TEST(B2CForm, MissileQuestionIsFalseBeforeAnyShotAndFollowsTheLastShotKind) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, kB2CTuning));
    EnemyForm_B2C* form = B2COf(bench);
    ASSERT_NE(form, nullptr);
    // A stale value that is neither true nor false shows whether the form really writes its
    // answer. The nil check below then rules out a missing value being taken for false.
    SetScriptGlobalNumber("RETURN_VALUE", 7);
    B2CRequest(bench, B2C_SUBSTATE_IS_KILLED_BY_MISSILE, {});
    EXPECT_FALSE(GetScriptGlobalBool("RETURN_VALUE"));
    EXPECT_FALSE(IsScriptGlobalNil("RETURN_VALUE"));
    ShotRecord missile = BenchShot(0, 1.0f);
    // Mode 1 marks the shot as a missile, and the form remembers that as its last shot kind until
    // a later shot changes it.
    missile.mode = 1;
    ASSERT_TRUE(bench.Fire(0.0f, 1.1f, missile, static_cast<E_RAYCAST_TYPE>(0)));
    EXPECT_EQ(form->GetLastShotKind(), 1);
    B2CRequest(bench, B2C_SUBSTATE_IS_KILLED_BY_MISSILE, {});
    EXPECT_TRUE(GetScriptGlobalBool("RETURN_VALUE"));
    // Shots of other modes (cannon hits, type 1) leave the kind alone.
    ASSERT_TRUE(bench.Fire(0.0f, 1.1f, BenchShot(0, 1.0f), static_cast<E_RAYCAST_TYPE>(1)));
    EXPECT_EQ(form->GetLastShotKind(), 1);
}

TEST(B2CForm, CannonWeaponHitsSpawnAJumpBulletAndStartTheInjuredShake) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, kB2CTuning));
    EnemyForm_B2C* form = B2COf(bench);
    ASSERT_NE(form, nullptr);
    // An ordinary gun: no jump bullet, no shake.
    ASSERT_TRUE(bench.Fire(0.0f, 1.1f, BenchShot(0, 1.0f), static_cast<E_RAYCAST_TYPE>(0)));
    EXPECT_TRUE(bench.side.jumpBullets.empty());
    EXPECT_FALSE(form->IsInjuredShakeStarted());
    // Makes player 1's weapon the kind that the form treats as a cannon. The shots below come from
    // player 1, while player 0's gun above keeps its ordinary kind.
    bench.side.weaponKind[1] = 4;
    ASSERT_TRUE(bench.Fire(0.5f, 1.1f, BenchShot(1, 1.0f), static_cast<E_RAYCAST_TYPE>(0)));
    ASSERT_EQ(bench.side.jumpBullets.size(), 1u);
    EXPECT_EQ(bench.side.jumpBullets[0].player, 1);
    EXPECT_FLOAT_EQ(bench.side.jumpBullets[0].direction[2], -1.0f);
    EXPECT_EQ(bench.side.jumpBullets[0].point[3], 1.0f);
    EXPECT_TRUE(form->IsInjuredShakeStarted());
    // A first hit starts two separate counters: the window of 20 frames in which no new shake may
    // begin, and the shake itself, which lasts 30.
    EXPECT_EQ(form->GetInjuredShakeWindow(), 20.0f);
    EXPECT_EQ(form->GetShakeTimeLeft(), 30.0f);
    // Within the window a further hit only spawns its bullet.
    bench.Frames(3);
    // Read after the three frames and just before the hit, so an unchanged value means that the
    // hit did not restart the shake.
    const float left = form->GetShakeTimeLeft();
    ASSERT_TRUE(bench.Fire(0.5f, 1.1f, BenchShot(1, 1.0f), static_cast<E_RAYCAST_TYPE>(0)));
    EXPECT_EQ(bench.side.jumpBullets.size(), 2u);
    EXPECT_EQ(form->GetShakeTimeLeft(), left);
    // After the window, a rate of 100 always shakes again.
    SetScriptGlobalNumber("ENEMY_B2C_INJURED_SHAKE_RATE", 100);
    // Together with the three frames above that makes 23, past the window of 20. The shake's 30
    // frames are not over yet, so the full 30 read below shows a restart.
    bench.Frames(20);
    ASSERT_LE(form->GetInjuredShakeWindow(), 0.0f);
    ASSERT_TRUE(bench.Fire(0.5f, 1.1f, BenchShot(1, 1.0f), static_cast<E_RAYCAST_TYPE>(0)));
    EXPECT_EQ(form->GetShakeTimeLeft(), 30.0f);
}

TEST(B2CForm, TheTwoHpBlastsPlayOnceEachAndBothInOneShot) {
    // The damages are fired in order at one fresh tank, and the blasts are due when its HP falls
    // past 60 and past 30 percent. A total damage of 10 leaves 90 percent and sets off neither.
    struct Case {
        std::vector<float> damages;
        int32_t blastSes;
    };
    const Case cases[] = {
        {{30.0f, 45.0f, 5.0f}, 2},   // 70 % to 25 %: both in the same shot, then none
        {{45.0f, 10.0f, 30.0f}, 2},  // 55 %, 45 %, 15 %: one each
        {{10.0f}, 0},
    };
    for (const Case& c : cases) {
        FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, kB2CTuning));
        EnemyForm_B2C* form = B2COf(bench);
        ASSERT_NE(form, nullptr);
        for (float damage : c.damages)
            ASSERT_TRUE(bench.Fire(0.0f, 1.1f, BenchShot(0, damage), static_cast<E_RAYCAST_TYPE>(0)));
        // Both blasts use the same sound, so the count alone cannot tell them apart; the two flags
        // below, named by their percentage, do that.
        EXPECT_EQ(bench.rig.sounds.Count(0x30023), c.blastSes) << c.damages.size();
        EXPECT_EQ(form->IsBlastDone(30), c.blastSes == 2);
        EXPECT_EQ(form->IsBlastDone(60), c.blastSes == 2);
    }
}

TEST(B2CForm, AMarkOnTheMuzzleForItsLimitLocksTheCannonForGood) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, kB2CTuning));
    EnemyForm_B2C* form = B2COf(bench);
    ASSERT_NE(form, nullptr);
    AttackMarkInfo info;
    // Far longer than the 180 frames the lock needs, so the mark cannot run out first.
    info.timeLimit = 100000.0f;
    form->CreateAttackMark(BODY_PART_THUDD_TANK_MUZZLE, info, 0.0f);
    ASSERT_TRUE(form->IsAttackMarkExist(BODY_PART_THUDD_TANK_MUZZLE));
    // The time grows to the limit of 180 real-time frames; the frame after it locks.
    int32_t frames = 0;
    // The cap ends the loop if the cannon never locks, and the expectation after it then fails
    // instead of the test hanging.
    while (!form->IsCannonLocked() && frames < 400) {
        bench.Frame();
        ++frames;
    }
    EXPECT_TRUE(form->IsCannonLocked());
    EXPECT_NEAR(frames, 181, 1);
    EXPECT_FLOAT_EQ(form->GetMuzzleMarkTime(), 180.0f);
    // Once set, the lock must not depend on the mark any more, so the cannon stays locked with the
    // mark gone and time passing.
    form->RemoveAttackMark(BODY_PART_THUDD_TANK_MUZZLE);
    bench.Frames(5);
    EXPECT_TRUE(form->IsCannonLocked());
}

TEST(B2CForm, AttackFiresOnlyWithFlagZeroAndGradesTheFireVolume) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, kB2CTuning));
    EnemyForm_B2C* form = B2COf(bench);
    ASSERT_NE(form, nullptr);
    // A flag other than zero must not fire, so the first call leaves no sound and the count after
    // the second one is exactly 1.
    form->Attack(1);
    EXPECT_EQ(bench.rig.sounds.Count(0x10008), 0);
    form->Attack(0);
    ASSERT_EQ(bench.rig.sounds.Count(0x10008), 1);
    // The camera is 10 away: the near grade.
    EXPECT_NEAR(form->GetCameraDistance(), 10.0f, 1e-4f);
    // The volume is checked inside the loop, so without this flag a missing sound would skip the
    // check and still pass.
    bool found = false;
    for (const auto& [sound, volume] : bench.rig.sounds.plays)
        if (sound == 0x10008) {
            EXPECT_FLOAT_EQ(volume, 0.9f);
            found = true;
        }
    EXPECT_TRUE(found);
    struct Grade {
        float distance, volume;
    };
    // Each distance limit belongs to the nearer grade: 20 is still near, 40 still middle and 60
    // still far. Just beyond the last limit, at 60.01, the volume drops to 0.
    const Grade grades[] = {{0.0f, 0.9f},  {20.0f, 0.9f}, {20.5f, 0.6f},  {40.0f, 0.6f},
                            {59.0f, 0.3f}, {60.0f, 0.3f}, {60.01f, 0.0f}, {500.0f, 0.0f}};
    for (const Grade& g : grades) EXPECT_FLOAT_EQ(form->FireSeVolume(g.distance), g.volume) << g.distance;
}

TEST(B2CForm, ExplosionWaveBurstsAtOnceUnlessTheLastShotWasAMissile) {
    for (const int32_t lastKind : {2, 1}) {
        FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, kB2CTuning));
        EnemyForm_B2C* form = B2COf(bench);
        ASSERT_NE(form, nullptr);
        // Kind 2 is what a fresh tank starts with, so just the missile case needs a shot.
        if (lastKind == 1) {
            ShotRecord missile = BenchShot(0, 1.0f);
            missile.mode = 1;
            ASSERT_TRUE(bench.Fire(0.0f, 1.1f, missile, static_cast<E_RAYCAST_TYPE>(0)));
        }
        form->Explode(0);
        // Explode has already started the normal dead time, and the forced state replaces it.
        // Without a missile the wave bursts the tank on the next frame, skipping the wait.
        form->ForceState(EFS_EXPLOSION_WAVE);
        bench.Frame();
        if (lastKind == 2) {
            EXPECT_EQ(bench.enemy->GetTypeId(), ENEMY_FORM_TYPE_B2R);
            EXPECT_EQ(form->GetState(), EFS_TRANSFORM_DEAD_END);
        } else {
            EXPECT_EQ(bench.enemy->GetTypeId(), ENEMY_FORM_TYPE_B2C);
            // One frame and six more make seven, the same wait as the ordinary death with a dead
            // time of 5.
            bench.Frames(6);
            EXPECT_EQ(bench.enemy->GetTypeId(), ENEMY_FORM_TYPE_B2R);
        }
    }
}

TEST(B2CForm, BurstAfterTheDeadTimeIntoElevenFragmentsWhileTheEnemyGoesOnAsB2R) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, kB2CTuning));
    EnemyForm_B2C* form = B2COf(bench);
    ASSERT_NE(form, nullptr);
    form->Explode(0);
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_DEAD);
    EXPECT_EQ(form->GetDeadTimer(), 5.0f);
    // Dead time 5: the burst comes with the seventh update (timer 5, 4, ..., 0, then below 0).
    bench.Frames(6);
    EXPECT_EQ(bench.enemy->GetForm(), form);
    EXPECT_EQ(CountFragments(), 0);
    bench.Frame();
    EXPECT_EQ(bench.enemy->GetTypeId(), ENEMY_FORM_TYPE_B2R);
    // The new form does not start out standing: it is already in its own dead state when the enemy
    // changes over.
    auto* robot = dynamic_cast<EnemyForm_B2R*>(bench.enemy->GetForm());
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->GetState(), EFS_TRANSFORM_DEAD);
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_DEAD_END);
    EXPECT_EQ(form->IsVisible(), 0);
    EXPECT_EQ(form->GetColor()[0], -4.0f);
    EXPECT_EQ(CountFragments(), kB2CFragmentCount);
    // The hidden tank stays around for a few frames, so its hit volumes are taken out of all
    // contacts and out of the simulation at the moment of the burst.
    for (const auto& [part, body] : form->GetPartBodies()) {
        EXPECT_EQ(body->GetMask(), 0u);
        EXPECT_EQ(body->GetLibraryBody()->getActivationState(), DISABLE_SIMULATION);
    }
    // Either of the two blast sounds will do, so the check adds up both counts.
    EXPECT_GE(bench.rig.sounds.Count(0x30022) + bench.rig.sounds.Count(0x30023), 1);
    // The hidden tank form is let go once its state ends; the robot goes limp after frame 3.
    bench.Frames(10);
    // The enemy has let go of the tank form by now, so the form pointer must not be read from here
    // on.
    EXPECT_EQ(bench.enemy->GetPreviousForm(), nullptr);
    EXPECT_TRUE(robot->IsRagdollOn());
}

TEST(B2CForm, ZeroDeadTimeBurstsOnTheSecondFrame) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, "ENEMY_B2C_TRANFORM_DEAD_FRAME = 0"));
    EnemyForm_B2C* form = B2COf(bench);
    ASSERT_NE(form, nullptr);
    form->Explode(0);
    // A dead time of N bursts on frame N + 2: 5 gave seven frames, and 0 gives two, because the
    // timer has to drop below 0 and not just reach it.
    bench.Frame();
    EXPECT_EQ(bench.enemy->GetTypeId(), ENEMY_FORM_TYPE_B2C);
    bench.Frame();
    EXPECT_EQ(bench.enemy->GetTypeId(), ENEMY_FORM_TYPE_B2R);
    // The colour of a zero dead time is black too.
    EXPECT_EQ(form->GetColor()[0], -4.0f);
}

TEST(B2CForm, FallenTankDarkensThenFadesAndIsRemoved) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C, kB2CTuning));
    EnemyForm_B2C* form = B2COf(bench);
    ASSERT_NE(form, nullptr);
    // Skips the fall itself: the first frame moves on to the fallen state and sets its timer to
    // 120.
    form->ForceState(EFS_FALLING_DOWN);
    bench.Frame();
    ASSERT_EQ(form->GetState(), EFS_FALLEN);
    EXPECT_EQ(form->GetDeadTimer(), 120.0f);
    bench.Frames(30);  // timer 90: half dark
    // The first 60 frames darken towards -4, the value of a fully black tank, so 30 of them give
    // -2. The last 60 lower the alpha, which is 30 / 60 = 0.5 with 30 left.
    EXPECT_FLOAT_EQ(form->GetColor()[0], -2.0f);
    bench.Frames(60);  // timer 30: half faded
    EXPECT_FLOAT_EQ(form->GetAlpha(), 0.5f);
    // The timer is now at 1 and the enemy still exists; the next frame takes it to 0 and finishes
    // it.
    bench.Frames(29);
    EXPECT_FALSE(bench.enemy->IsFinished());
    bench.Frame();
    EXPECT_TRUE(bench.enemy->IsFinished());
}

}  // namespace
