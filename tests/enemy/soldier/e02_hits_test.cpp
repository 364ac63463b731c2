// The rider's hurt reactions, accepted damage, defeat, knock-back fall, ragdoll and fade-out, and
// the procedures it answers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e02_form.h"
#include "game/achievement_enums.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/soldier/e02_scene.h"

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

using namespace enemy;
using testsupport::E02MotionAt;
using testsupport::E02Scene;
using testsupport::E02SceneOptions;

namespace {

// A contact on the rider's hit volume of `part`, at `side` along the volume's X axis, with the
// normal along world X.
Contact ContactOn(EnemyForm_E02& form, int32_t part, float side, float normalX) {
    Contact contact{};
    // Works only for parts that have a body; at() throws for the anchors 3 and 4.
    RigidBody* body = form.GetPartBodies().at(part);
    const D3DXMATRIX m = body->GetWorldMatrix();
    contact.secondBody = body;
    // Row 4 of the matrix is the volume's position and row 1 its X axis in the world. A side of
    // 0.2 therefore puts the point 0.2 along that axis, however the volume is turned.
    contact.point = D3DXVECTOR3(m._41 + m._11 * side, m._42 + m._12 * side, m._43 + m._13 * side);
    contact.normal = D3DXVECTOR3(normalX, 0.0f, 0.0f);
    return contact;
}

// A rider standing far right of the world origin, so that the direction to any of its bodies is
// nearly +X.
E02SceneOptions FarRight() {
    E02SceneOptions options;
    // Both keys hold the same place, so the rider stands still for the 600 frames. With x at 40
    // and z at -10 the X part of the direction is four times the Z part.
    options.path = {testsupport::PathKey{0, {40.0f, 0.0f, -10.0f}, {0, 0, 0}},
                    testsupport::PathKey{600, {40.0f, 0.0f, -10.0f}, {0, 0, 0}}};
    return options;
}


}  // namespace

TEST(E02Hits, HurtKindFromTheHitPointAndNormalPerPart) {
    E02Scene scene(FarRight());
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    const struct {
        int32_t part;
        float side;
        float normalX;
        int32_t kind;
    } cases[] = {
        {23, 0.2f, 1.0f, 4},   {23, -0.2f, 1.0f, 3}, {23, 0.2f, -1.0f, 2}, {0, -0.2f, -1.0f, 1},
        {1, 0.2f, 1.0f, 4},    {19, -0.2f, -1.0f, 1}, {11, -0.2f, 1.0f, 4}, {15, 0.2f, -1.0f, 2},
        {12, 0.2f, 1.0f, 3},   {16, -0.2f, -1.0f, 1}, {2, 0.2f, 1.0f, 0},
    };
    for (const auto& c : cases) {
        const Contact contact = ContactOn(*form, c.part, c.side, c.normalX);
        EXPECT_EQ(EnemyForm_E02::HurtKindOfHit(c.part, contact), c.kind)
            << "part " << c.part << " side " << c.side << " normal " << c.normalX;
    }
}

TEST(E02Hits, ShotsHurtOnlyRidingOrInTheReadyStanceOnTheFirstPathPhase) {
    const struct {
        const char* what;
        int32_t state;
        int32_t ready;
        int32_t pathPhase;
        bool hurts;
    } cases[] = {
        {"riding", EFS_MOVING, 0, 1, true},
        {"ready stance", EFS_ATTACKING, 1, 1, true},
        {"swinging", EFS_ATTACKING, 0, 1, false},
        {"turning in", EFS_ATTACK_IN, 0, 1, false},
        {"charge near its end", EFS_MOVING, 0, 2, false},
        {"after a returning charge", EFS_ATTACKING, 1, 3, false},
    };
    for (const auto& c : cases) {
        // Each case needs a new scene, because a hurt leaves the rider injured and in another
        // motion.
        E02Scene scene(FarRight());
        testsupport::E02Probe* form = scene.probe;
        ASSERT_NE(form, nullptr);
        form->ForceState(c.state);
        form->m_AttackReady = c.ready;
        form->SetPathPhase(c.pathPhase);
        // Kept so that a refused hurt can be shown to leave the running motion alone.
        KaMotion* before = form->GetMotion();
        form->OnShot(0, ContactOn(*form, 23, 0.2f, 1.0f), nullptr);
        // The part is recorded in every case, including those where the rider shrugs the shot off.
        EXPECT_EQ(form->GetLastShotPart(), 23) << c.what;
        EXPECT_EQ(form->IsInjured(), c.hurts) << c.what;
        if (!c.hurts) {
            EXPECT_EQ(form->GetMotion(), before) << c.what;
            continue;
        }
        // The same contact gives different reactions: riding, it is sorted by side and normal into
        // kind 4, while in the ready stance it ends as kind 3 with the motion for a hit from
        // behind.
        const int32_t motion = c.state == EFS_MOVING ? e02_motion::kRideHurt2TopRight : e02_motion::kStanceHurtBehind;
        EXPECT_EQ(form->GetMotion(), E02MotionAt(motion)) << c.what;
        EXPECT_EQ(form->GetHurtKind(), c.state == EFS_MOVING ? 4 : 3) << c.what;
    }
}

TEST(E02Hits, ADeadRiderRecordsNoShotAndOtherKindsGoStraightToTheBase) {
    E02Scene scene(FarRight());
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    // The first argument is the kind of hit. Kind 2 must not reach the rider's own handling, so
    // neither the part nor an injury is recorded although the rider is alive.
    form->OnShot(2, ContactOn(*form, 1, 0.2f, 1.0f), nullptr);
    EXPECT_EQ(form->GetLastShotPart(), -1);
    EXPECT_FALSE(form->IsInjured());
    // The same contact with kind 0 would be recorded on a living rider, so it is the zero hit
    // points that stop it here.
    scene.enemy->SetHitPoints(0.0f);
    form->OnShot(0, ContactOn(*form, 1, 0.2f, 1.0f), nullptr);
    EXPECT_EQ(form->GetLastShotPart(), -1);
    EXPECT_FALSE(form->IsInjured());
}

TEST(E02Hits, PowerUpFourOnTheHeadDealsTheFullHitPoints) {
    const struct {
        int32_t powerUp;
        int32_t part;
        bool full;
    } cases[] = {{4, 2, true}, {4, 1, false}, {3, 2, false}};
    for (const auto& c : cases) {
        E02Scene scene(FarRight());
        EnemyForm_E02* form = scene.form;
        ASSERT_NE(form, nullptr);
        // 250 differs from both the shot's damage of 1 and the usual 100 hit points, so the result
        // shows where the number came from.
        scene.enemy->SetMaxHitPoints(250.0f);
        scene.side.powerUp[0] = c.powerUp;
        // The queries are a global setting. The test puts in its own, which report the power-up
        // for player 0, and sets the rig's back right after the shot.
        PlayerMgr_SetQueries(&scene.side);
        ShotRecord shot;
        shot.player = 0;
        shot.damage = 1.0f;
        form->OnShot(0, ContactOn(*form, c.part, 0.0f, 1.0f), &shot);
        PlayerMgr_SetQueries(&scene.rig.damage);
        // The damage is changed in the caller's shot record. It needs both power-up 4 and part 2;
        // with either one missing the 1 stays.
        EXPECT_FLOAT_EQ(shot.damage, c.full ? 250.0f : 1.0f) << c.powerUp << " on " << c.part;
    }
}

TEST(E02Hits, DamageCountsOnlyWhileAttackingAndDoesNotReenter) {
    const struct {
        int32_t state;
        int32_t type;
        bool counts;
    } cases[] = {{EFS_MOVING, 0, false},     {EFS_ATTACKING, 0, true},  {EFS_MOVING, 2, true},
                 {EFS_ATTACK_IN, 4, true},   {EFS_MOVING, 10, true},    {EFS_ATTACK_OUT, 3, false}};
    for (const auto& c : cases) {
        E02Scene scene;
        testsupport::E02Probe* form = scene.probe;
        ASSERT_NE(form, nullptr);
        form->ForceState(c.state);
        form->m_AttackType = c.type;
        // Ten points taken once leave 90. Applied a second time by the nested call they would
        // leave 80.
        form->OnDamaged(10.0f);
        // The enemy's own damage hook calls OnDamaged again; the guard stops it there.
        EXPECT_FLOAT_EQ(scene.enemy->GetHitPoints(), c.counts ? 90.0f : 100.0f) << c.state << " " << c.type;
    }
}

TEST(E02Hits, DefeatRaisesTheEventRemovesTheMarksAndFalls) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    AttackMarkInfo info;
    info.type = 1;
    info.hp = 10.0f;
    // Two marks under different numbers, 0 and 2, so that removing just one of them would not be
    // enough.
    form->CreateAttackMark(0, info, 0.0f);
    form->CreateAttackMark(2, info, 0.0f);
    ASSERT_EQ(form->GetAttackMarks().size(), 2u);
    const float dir[3] = {1.0f, 0.0f, 0.0f};
    // Must succeed, or the later check that no explosion hits are left would pass without anything
    // having been cleared.
    ASSERT_TRUE(scene.enemy->RegisterExplosionHit(dir, 0, 10.0f, 5));
    form->OnDefeated();
    EXPECT_EQ(scene.events.Count(game::ACHIEVEMENT_MSG_KILL_ONE_E02), 1);
    EXPECT_TRUE(form->GetAttackMarks().empty());
    EXPECT_EQ(form->GetState(), EFS_FALLING_DOWN);
    EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kDeathRun));
    EXPECT_FALSE(scene.enemy->HasExplosionHits());
    EXPECT_FLOAT_EQ(form->GetFadeTimer(), 120.0f);
    // The upward start speed is 3 when the script sets no
    // ENEMY_E02_EXPLODE_INIT_VERTICAL_VELOCITY, as here.
    EXPECT_FLOAT_EQ(form->GetFallVelocity()[1], 3.0f);
}

TEST(E02Hits, ProceduresTenAndSixtyThreeOnly) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    // A procedure that the rider doesn't answer goes first, while the overlay slot and the ground
    // clamp are still untouched and any effect would show.
    form->CallProc(ENEMY_PROC_WITHDRAW);
    EXPECT_EQ(form->GetOverlaySlot(0).motion, nullptr);
    EXPECT_FALSE(form->IsGroundClampOff());
    form->CallProc(ENEMY_PROC_LANDING_SHAKE);
    // The shake goes into an overlay slot and plays once, so it lies over the base motion and
    // doesn't replace it.
    const MotionSlot& shake = form->GetOverlaySlot(0);
    EXPECT_EQ(shake.motion, E02MotionAt(e02_motion::kTouchdown));
    EXPECT_FLOAT_EQ(shake.fadeIn, 2.0f);
    EXPECT_FLOAT_EQ(shake.fadeOut, 5.0f);
    EXPECT_EQ(shake.loop, 0);
    EXPECT_EQ(scene.rig.sounds.Count(SND_SE_ENVIRONMENT_TOUCHDOWN_E02), 1);
    form->CallProc(ENEMY_PROC_DISABLE_FALLING_DOWN_LOWER_BOUND);
    EXPECT_TRUE(form->IsGroundClampOff());
}

TEST(E02Hits, KnockBackFollowsTheForwardAxisAndTheSpeed) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    // The length of (3, 0, 4) is 5. The knock-back takes only this length and points it along the
    // enemy's forward axis, giving (0, 0, 5) rather than the velocity itself.
    scene.enemy->SetFixSpeed(1, KaVector{3.0f, 0.0f, 4.0f, 1.0f});
    form->Explode(0);
    // The path runs unturned: forward is +Z of the enemy, kept level.
    EXPECT_NEAR(form->GetExplodeVelocity()[0], 0.0f, 1e-5f);
    EXPECT_NEAR(form->GetExplodeVelocity()[1], 0.0f, 1e-5f);
    EXPECT_NEAR(form->GetExplodeVelocity()[2], 5.0f, 1e-5f);
    EXPECT_EQ(scene.rig.sounds.Count(SND_SE_ENEMYDIE_DIE_BOOM), 1);
}

TEST(E02Hits, FallAddsGravityAndStopsAtTheGroundUnlessProcedureSixtyThree) {
    for (bool clampOff : {false, true}) {
        E02Scene scene;
        EnemyForm_E02* form = scene.form;
        ASSERT_NE(form, nullptr);
        // Set before Explode, which takes the start speed. The 500 frames keep the ragdoll from
        // starting within the 12 updates watched here.
        scene.Script("ENEMY_E02_EXPLODE_INIT_VERTICAL_VELOCITY = 1 ENEMY_E02_FALLING_DOWN_TOTAL_FRAME_BEFORE_RAGDOLL = 500");
        if (clampOff) form->CallProc(ENEMY_PROC_DISABLE_FALLING_DOWN_LOWER_BOUND);
        // Standing still, the rider gets no knock-back, and only the vertical part is left.
        scene.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        form->Explode(0);
        float vy = 1.0f, y = form->GetNode()->GetPosition().y;
        for (int32_t k = 0; k < 12; ++k) {
            scene.Frame();
            // Speed changes first and then moves the rider. From 1 it loses a third per update:
            // 0.667, 0.333, 0, -0.333 and so on. Starting at height 0 the rider is back there
            // after the fifth update and would go below in the sixth, where the clamp begins to
            // hold.
            vy -= 20.0f / 60.0f;
            y += vy / 60.0f;
            if (!clampOff && y < 0.0f) y = 0.0f;
            // The clamp holds only the height. The fall speed keeps growing underneath it.
            EXPECT_NEAR(form->GetFallVelocity()[1], vy, 1e-4f) << k;
            EXPECT_NEAR(form->GetNode()->GetPosition().y, y, 1e-4f) << k;
        }
        EXPECT_EQ(form->GetNode()->GetPosition().y < 0.0f, clampOff);
    }
}

TEST(E02Hits, RagdollBuildsSevenJointsInTheirSlotsAndAFreeWheel) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    scene.Script("ENEMY_E02_FALLING_DOWN_TOTAL_FRAME_BEFORE_RAGDOLL = 0");
    form->Explode(0);
    // Explode only enters the falling state; the change to fallen needs an update, even with a
    // delay of 0.
    EXPECT_EQ(form->GetState(), EFS_FALLING_DOWN);
    scene.Frame();
    EXPECT_EQ(form->GetState(), EFS_FALLEN) << "frame key 0: on the first behaviour update";
    ASSERT_TRUE(form->IsRagdollEnabled());
    const auto& bodies = form->GetRagdollBodies();
    EXPECT_EQ(bodies.size(), 9u);
    for (const auto& [part, body] : bodies) {
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(body->GetLibraryBody()->getFriction(), 0.7f) << part;
    }
    // When the ragdoll takes over, the living rider's hit volumes get an empty mask.
    for (const auto& [part, hitVolume] : form->GetPartBodies()) EXPECT_EQ(hitVolume->GetMask(), 0u) << part;
    const struct {
        int32_t slot;
        int32_t a, b;
        bool breaks;
    } joints[] = {{0, 0, 1, true}, {1, 1, 2, true}, {2, 0, 19, false}, {6, 1, 11, true},
                  {7, 11, 15, false}, {8, 1, 12, true}, {9, 12, 16, false}};
    std::set<int32_t> used;
    for (const auto& j : joints) {
        btTypedConstraint* joint = form->GetRagdollJoint(j.slot);
        ASSERT_NE(joint, nullptr) << j.slot;
        used.insert(j.slot);
        EXPECT_EQ(&joint->getRigidBodyA(), bodies.at(j.a)->GetLibraryBody()) << j.slot;
        EXPECT_EQ(&joint->getRigidBodyB(), bodies.at(j.b)->GetLibraryBody()) << j.slot;
        if (j.breaks) {
            EXPECT_FLOAT_EQ(joint->getBreakingImpulseThreshold(), 1500.0f) << j.slot;
        } else {
            // Bullet's default threshold is the largest float, so a value this high means that no
            // limit was set.
            EXPECT_GT(joint->getBreakingImpulseThreshold(), 1e30f) << j.slot;
        }
        // Seven joints tie eight of the nine bodies together. The ninth, the wheel, may be on
        // neither end of a joint, so that it rolls away by itself.
        const btRigidBody* wheel = bodies.at(kE02PartWheel)->GetLibraryBody();
        EXPECT_NE(&joint->getRigidBodyA(), wheel);
        EXPECT_NE(&joint->getRigidBodyB(), wheel);
    }
    for (int32_t slot = 0; slot < kE02JointSlots; ++slot)
        if (used.count(slot) == 0) {
            EXPECT_EQ(form->GetRagdollJoint(slot), nullptr) << slot;
        }
    // A second switch-on builds nothing more.
    RigidBody* pelvis = form->FindRagdollBody(0);
    form->SetRagdollEnabled(true);
    EXPECT_EQ(form->GetRagdollBodies().size(), 9u);
    EXPECT_EQ(form->FindRagdollBody(0), pelvis);
    // Part 3 has no shape and so no ragdoll body; the lookup gives null.
    EXPECT_EQ(form->FindRagdollBody(3), nullptr);
}

TEST(E02Hits, TheFallStartsTheRagdollWhenTheDeathMotionEnds) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    form->Explode(0);
    const float length = testsupport::E02SceneMotionLength(e02_motion::kDeathRun);
    // The delay lies far beyond the cap of 100 updates below, so only the end of the death motion
    // can start the ragdoll.
    scene.Script("ENEMY_E02_FALLING_DOWN_TOTAL_FRAME_BEFORE_RAGDOLL = 1000");
    int32_t updates = 0;
    while (form->GetState() == EFS_FALLING_DOWN && updates < 100) {
        scene.Frame();
        ++updates;
    }
    EXPECT_EQ(form->GetState(), EFS_FALLEN);
    // One update more than the motion's length, give or take one for the rounding of its last
    // frame.
    EXPECT_NEAR(static_cast<float>(updates), length + 1.0f, 1.0f);
    EXPECT_TRUE(form->IsRagdollEnabled());
}

TEST(E02Hits, FallenRiderDarkensFadesChangesTheMaskOnceAndLeaves) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    scene.Script("ENEMY_E02_FALLING_DOWN_TOTAL_FRAME_BEFORE_RAGDOLL = 0");
    form->Explode(0);
    scene.Frame();
    ASSERT_EQ(form->GetState(), EFS_FALLEN);
    ASSERT_FLOAT_EQ(form->GetFadeTimer(), 120.0f);
    RigidBody* hitVolume = form->GetPartBodies().at(1);
    RigidBody* ragdoll = form->FindRagdollBody(1);
    ASSERT_NE(ragdoll, nullptr);
    // Remembered from before the fade. It is compared at the end to show that the ragdoll did not
    // start with the faded mask.
    const uint32_t ragdollMask = ragdoll->GetMask();
    int32_t maskChanges = 0;
    uint32_t lastMask = hitVolume->GetMask();
    bool finished = false;
    for (int32_t k = 1; k <= 125 && !finished; ++k) {
        scene.Frame();
        finished = scene.enemy->IsFinished();
        // Leaves before anything more is read from the form, which may be gone once the enemy is
        // finished.
        if (finished) break;
        const float t = form->GetFadeTimer();
        EXPECT_FLOAT_EQ(t, 120.0f - static_cast<float>(k));
        if (t >= 60.0f) {
            // The colour falls evenly during the first half of the fade: 0 at 120, -2 at 90 and -4
            // at 60.
            const float dark = -4.0f * (1.0f - (t - 60.0f) / 60.0f);
            EXPECT_NEAR(form->GetColor()[0], dark, 1e-4f) << t;
        } else {
            // In the second half the alpha is t / 60. At 30 it is exactly 0.5, so 29 is the first
            // value below one half.
            EXPECT_NEAR(form->GetAlpha(), t / 60.0f, 1e-5f) << t;
        }
        if (hitVolume->GetMask() != lastMask) {
            ++maskChanges;
            lastMask = hitVolume->GetMask();
            EXPECT_FLOAT_EQ(t, 29.0f) << "the update where the alpha drops below one half";
            EXPECT_EQ(lastMask, 0x808000u);
            EXPECT_EQ(ragdoll->GetMask(), 0x808000u);
        }
        if (t == 20.0f) {
            // A later change of the mask is not undone: the switch happens once.
            hitVolume->SetCollisionCategories(hitVolume->GetGroup(), 0x1u);
            // Takes over the test's own change so that it isn't counted. If the form set its mask
            // again on a later update, the count would become 2.
            lastMask = 0x1u;
        }
    }
    EXPECT_EQ(maskChanges, 1);
    EXPECT_NE(ragdollMask, 0x808000u);
    EXPECT_TRUE(finished) << "removed when the fade ends";
}
