// The E06 shot and defeated: the flinch overlays behind their gates, double damage while
// attacking, the wounded voice, the power-up head kill, the three defeat paths, the blast and the
// death states.
#include <gtest/gtest.h>

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e06_form.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "enemy/troop/unrotatable_plix_effect.h"
#include "render/compositor/water_wave_technique.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "sound/sound_ids.h"
#include "support/enemy/soldier/e06_scene.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;
using testsupport::E06MotionAt;
using testsupport::E06Motions;
using testsupport::E06Scene;
using testsupport::SoldierMotion;

namespace e06_hits_test {

// A contact on the part's hit body, `side` along the body's X axis from its centre.
Contact ContactOn(const E06Scene& s, int32_t part, float side = 0.0f) {
    Contact contact{};
    const auto found = s.form->GetPartBodies().find(part);
    EXPECT_NE(found, s.form->GetPartBodies().end()) << part;
    // An unknown part fails the expectation above, but that does not leave the helper. Returning
    // the zeroed contact here keeps the end iterator from being dereferenced.
    if (found == s.form->GetPartBodies().end()) return contact;
    RigidBody* body = found->second;
    const D3DXMATRIX m = body->GetWorldMatrix();
    // The fourth row of the matrix is the body's position and the first row its X axis, so a side
    // of 0.1 lands 0.1 along that axis, whichever way the body is turned.
    contact.point = D3DXVECTOR3(m._41 + side * m._11, m._42 + side * m._12, m._43 + side * m._13);
    contact.secondBody = body;
    return contact;
}

// The direction is stored as given and is not normalised; the flinch test passes (0.5, 0, -1) and
// expects those same numbers back. By default the shot flies along -Z.
ShotRecord Shot(float damage, float dx = 0.0f, float dy = 0.0f, float dz = -1.0f) {
    ShotRecord shot;
    shot.player = 0;
    shot.damage = damage;
    shot.direction[0] = dx;
    shot.direction[1] = dy;
    shot.direction[2] = dz;
    return shot;
}

// A slot counts as in use while it holds a motion, so overlays from earlier hits are included
// until they are released.
int32_t Overlays(const E06Scene& s) {
    int32_t count = 0;
    for (int32_t i = 0; i < EntityObj::kSlotCount; ++i)
        if (s.form->GetOverlaySlot(i).motion != nullptr) ++count;
    return count;
}

int32_t Started(const E06Scene& s, int32_t effect) {
    const std::string line = "start " + std::to_string(effect);
    // The cast is there because the effect log is reached through a non-const scene; nothing is
    // changed. Whole lines are compared, so "start 97" does not match "start 970".
    const auto& lines = const_cast<E06Scene&>(s).rig.Effects().Log().lines;
    return static_cast<int32_t>(std::count(lines.begin(), lines.end(), line));
}

// Any of the three wounded sounds may be played, so their sum tells how often the voice was heard.
int32_t Voices(const E06Scene& s) {
    return s.rig.sounds.Count(SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_01) +
           s.rig.sounds.Count(SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_02) +
           s.rig.sounds.Count(SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_03);
}

TEST(E06Hits, EachPartFlinchesWithItsOverlayOnTheUpperBody) {
    struct Case {
        int32_t part;
        float side;
        int32_t motion;  // -1: none
    };
    // The head takes motion 14. Among the limbs the odd part ids take 16 and the even ones 15.
    // Part 1 has no side of its own, so the place of the contact along the body's X axis decides:
    // +0.1 gives 16 and -0.1 gives 15.
    const Case cases[] = {{2, 0.0f, 14},  {11, 0.0f, 16}, {15, 0.0f, 16}, {19, 0.0f, 16}, {23, 0.0f, 16},
                          {12, 0.0f, 15}, {16, 0.0f, 15}, {20, 0.0f, 15}, {24, 0.0f, 15}, {1, 0.1f, 16},
                          {1, -0.1f, 15}};
    for (const Case& c : cases) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        // The reaction time of a new form is 0, so frame 100 is well past the 30-frame gate and
        // the flinch is free to start.
        s.game.frames = 100;
        ShotRecord shot = Shot(1.0f, 0.5f, 0.0f, -1.0f);
        s.form->OnShot(0, ContactOn(s, c.part, c.side), &shot);
        EXPECT_EQ(s.form->GetLastHitPart(), c.part);
        EXPECT_EQ(s.form->GetLastHitKind(), 0);
        EXPECT_EQ(s.form->GetLastShotDirection(), D3DXVECTOR3(0.5f, 0.0f, -1.0f));
        EXPECT_FLOAT_EQ(s.form->GetLastReactionTime(), 100.0f);
        ASSERT_EQ(Overlays(s), 1) << c.part;
        const MotionSlot& overlay = s.form->GetOverlaySlot(0);
        EXPECT_EQ(overlay.motion, E06MotionAt(c.motion)) << c.part << " " << c.side;
        EXPECT_FLOAT_EQ(overlay.fadeIn, 0.0f);
        EXPECT_FLOAT_EQ(overlay.fadeOut, 18.0f);
        EXPECT_EQ(overlay.mode, 2);
        ASSERT_NE(overlay.allChannelsFilter, nullptr);
        // Both edges of the filter are probed: nodes 2 and 18 pass, their neighbours 1 and 19 do
        // not. Widening the range would let the flinch disturb nodes that belong to the motion
        // underneath.
        EXPECT_EQ(overlay.allChannelsFilter(1), 0);
        EXPECT_NE(overlay.allChannelsFilter(2), 0);
        EXPECT_NE(overlay.allChannelsFilter(18), 0);
        EXPECT_EQ(overlay.allChannelsFilter(19), 0);
    }
}

// The gate compares the frame counter with the last reaction: 20 - 0 and 120 - 100 are too soon,
// while 100 - 0 and 131 - 100 = 31 pass. Hit part, kind and direction are stored on both sides of
// the gate, but the reaction time moves only when the gate opens.
TEST(E06Hits, ReactionsWaitThirtyFramesAndThePartsAndShotsStillUpdate) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.game.frames = 20;  // within 30 frames of the start: no reaction yet
    ShotRecord shot = Shot(1.0f);
    s.form->OnShot(0, ContactOn(s, 2), &shot);
    EXPECT_EQ(Overlays(s), 0);
    EXPECT_FLOAT_EQ(s.form->GetLastReactionTime(), 0.0f);
    s.game.frames = 100;
    s.form->OnShot(0, ContactOn(s, 2), &shot);
    EXPECT_EQ(Overlays(s), 1);
    s.game.frames = 120;
    ShotRecord second = Shot(1.0f, 1.0f, 0.0f, 0.0f);
    s.form->OnShot(1, ContactOn(s, 16), &second);
    EXPECT_EQ(Overlays(s), 1) << "20 frames later: no second reaction";
    EXPECT_EQ(s.form->GetLastHitPart(), 16);
    EXPECT_EQ(s.form->GetLastHitKind(), 1);
    EXPECT_EQ(s.form->GetLastShotDirection(), D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(s.form->GetLastReactionTime(), 100.0f);
    s.game.frames = 131;
    s.form->OnShot(0, ContactOn(s, 16), &second);
    // No frame has run since the first flinch, so it still holds slot 0 and the new one goes into
    // slot 1 beside it.
    EXPECT_EQ(Overlays(s), 2);
    EXPECT_EQ(s.form->GetOverlaySlot(1).motion, E06MotionAt(15));
    // A part with no reaction still restarts the gate.
    s.game.frames = 200;
    s.form->PlayHitReaction(0);
    EXPECT_FLOAT_EQ(s.form->GetLastReactionTime(), 200.0f);
    EXPECT_EQ(Overlays(s), 2);
    // Kinds above 1 record nothing.
    s.form->OnShot(3, ContactOn(s, 2), &shot);
    // Part 16 is left from the shot at frame 131; the later head hit of kind 3 did not replace it.
    EXPECT_EQ(s.form->GetLastHitPart(), 16);
    // Without a shot record the direction is zero.
    s.form->OnShot(0, ContactOn(s, 11), nullptr);
    // The direction before this shot was (1, 0, 0), so the zero shows that a null record clears
    // the old value instead of keeping it.
    EXPECT_EQ(s.form->GetLastShotDirection(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST(E06Hits, NoReactionWhileAttackingOrWithHurtsSwitchedOff) {
    for (bool attacking : {true, false}) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        // Frame 100 opens the 30-frame gate, so the missing overlay can be put down to the state
        // or the switch and not to the timing. The hit part is stored all the same.
        s.game.frames = 100;
        if (attacking)
            s.form->ForceState(EFS_ATTACKING);
        else
            s.form->CallProc(ENEMY_PROC_DISABLE_PERFORM_HURT);
        ShotRecord shot = Shot(1.0f);
        s.form->OnShot(0, ContactOn(s, 2), &shot);
        EXPECT_EQ(Overlays(s), 0) << attacking;
        EXPECT_EQ(s.form->GetLastHitPart(), 2);
    }
}

TEST(E06Hits, DamageCountsTwiceWhileAttackingAndNoMore) {
    struct Case {
        int32_t state;
        float hp;
    };
    // From 100 hit points, a damage of 10 leaves 100 - 20 = 80 while attacking and 90 otherwise.
    // Attack-in is listed to show that the doubling does not begin with the wind-up.
    const Case cases[] = {{EFS_ATTACKING, 80.0f}, {EFS_MOVING, 90.0f}, {EFS_ATTACK_IN, 90.0f}};
    for (const Case& c : cases) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        s.form->ForceState(c.state);
        s.enemy->ApplyDamage(10.0f);
        EXPECT_FLOAT_EQ(s.enemy->GetHitPoints(), c.hp) << c.state;
    }
}

TEST(E06Hits, TheWoundedVoicePlaysOncePerFormEvenAfterDeath) {
    struct Case {
        bool killable;
        bool dead;
        int32_t kind;
        int32_t voices;
    };
    // Being dead already does not silence the voice, and kind 4 sets it off too, although kinds
    // above 1 leave the last hit untouched. An enemy that cannot be killed stays silent and its
    // played flag stays clear.
    const Case cases[] = {{true, false, 0, 1}, {true, true, 0, 1}, {true, false, 4, 1}, {false, false, 0, 0}};
    for (const Case& c : cases) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        s.enemy->SetKillable(c.killable ? 1 : 0);
        if (c.dead) s.enemy->SetHitPoints(0.0f);
        s.rig.sounds.plays.clear();
        for (int32_t i = 0; i < 3; ++i) {
            // Zero damage keeps the shots from changing the hit points, so whether the enemy is
            // dead depends on the case alone. Three shots are fired to catch a voice that repeats.
            ShotRecord shot = Shot(0.0f);
            s.form->OnShot(c.kind, ContactOn(s, 19), &shot);
        }
        EXPECT_EQ(Voices(s), c.voices) << c.killable << c.dead << c.kind;
        EXPECT_EQ(s.form->IsWoundVoicePlayed(), c.voices > 0);
        for (const auto& [sound, volume] : s.rig.sounds.plays)
            if (sound >= SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_01 && sound <= SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_03) {
                EXPECT_FLOAT_EQ(volume, 1.0f);
            }
    }
}

TEST(E06Hits, APowerUpHeadShotKillsAndLeavesTheLaserSightOnTheHead) {
    struct Case {
        int32_t part;
        int32_t weapon;
        bool kills;
    };
    // Both conditions must hold: the hit is on part 2 and the shooter's power-up weapon is 4. The
    // other two cases break one condition each.
    const Case cases[] = {{2, 4, true}, {1, 4, false}, {2, 3, false}};
    for (const Case& c : cases) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        s.side.powerUp[0] = c.weapon;
        ShotRecord shot = Shot(1.0f);
        s.form->OnShot(0, ContactOn(s, c.part), &shot);
        // The kill works by raising the damage inside the caller's shot record from 1 to 100, so
        // whoever reads the record after OnShot sees the higher value.
        EXPECT_FLOAT_EQ(shot.damage, c.kills ? 100.0f : 1.0f) << c.part << " " << c.weapon;
        EXPECT_EQ(s.form->IsLaserSightKill(), c.kills);
        if (!c.kills) continue;
        EXPECT_LE(s.enemy->GetHitPoints(), 0.0f);
        PlixEffect* sight = s.form->GetLaserSightEffect();
        ASSERT_NE(sight, nullptr) << "the explosion attaches it";
        EXPECT_EQ(Started(s, 97), 1);
        s.Frame();
        ::SceneNode* node = sight->GetNode();
        ASSERT_NE(node, nullptr);
        KaMatrix head;
        s.form->GetBodyPartWorldMatrix(2, &head);
        KaMatrix world;
        s.enemy->GetWorldMatrix(&world);
        const KaMatrix& local = node->GetLocalMatrix();
        // The head's matrix is relative to the enemy, so the enemy's position is added. Adding
        // plain translations is enough only while the enemy itself is not turned; otherwise the
        // head offset would have to be rotated first.
        EXPECT_NEAR(local.m[12], head.m[12] + world.m[12], 1e-4f);
        EXPECT_NEAR(local.m[13], head.m[13] + world.m[13], 1e-4f);
        EXPECT_NEAR(local.m[14], head.m[14] + world.m[14], 1e-4f);
    }
}

TEST(E06Hits, TheExplosionBlastsUnrotatedWithLightAndRippleAndSnapsTheHeadAimOff) {
    struct Case {
        int32_t stage;
        int32_t scene;
        int32_t waveReaction;
        float volume;
    };
    // Stage 1 with scene 0 is the one quiet combination at 0.25; changing either number gives
    // 0.42. The last case clears the wave reaction, which drops the blast and the ripple but
    // leaves the sound.
    const Case cases[] = {{1, 0, 1, 0.25f}, {1, 1, 1, 0.42f}, {0, 0, 1, 0.42f}, {2, 0, 0, 0.42f}};
    for (const Case& c : cases) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        s.game.stage = c.stage;
        s.game.scene = c.scene;
        s.form->SetWaveReaction(c.waveReaction);
        s.form->SetHeadAim(true, true);
        std::vector<WaterWaveAddCall> ripples;
        // The recorder keeps a pointer to this local vector. It is unhooked right after the
        // explosion, before the first ASSERT that could leave the test early and let the pointer
        // outlive the vector.
        WaterWave_RecordAddsForTest(&ripples);
        s.rig.sounds.plays.clear();
        s.form->Explode(0);
        WaterWave_RecordAddsForTest(nullptr);
        EXPECT_FALSE(s.form->IsHeadAimOn());
        // Switching the aim off normally fades over ten frames. Here the weight must be 0 at once,
        // with no frame run.
        EXPECT_FLOAT_EQ(s.form->GetHeadAimWeight(), 0.0f);
        EXPECT_EQ(s.form->GetState(), EFS_FALLING_DOWN);
        ASSERT_EQ(s.rig.sounds.Count(SND_SE_ENEMYDIE_DIE_BOOM), 1);
        for (const auto& [sound, volume] : s.rig.sounds.plays)
            if (sound == SND_SE_ENEMYDIE_DIE_BOOM) {
                EXPECT_FLOAT_EQ(volume, c.volume) << c.stage << c.scene;
            }
        EXPECT_EQ(Started(s, 232), c.waveReaction) << "the blast only with the explosion-effect flag";
        EXPECT_EQ(ripples.size(), static_cast<size_t>(c.waveReaction));
        UnrotatablePlixEffect* blast = nullptr;
        for (PlixEffect* effect : testsupport::EffectsUnder(SceneMgr_GetRootNode()))
            if (auto* unrotated = dynamic_cast<UnrotatablePlixEffect*>(effect)) blast = unrotated;
        EXPECT_EQ(blast != nullptr, c.waveReaction != 0);
        // Without the flag there is no blast and no recorded ripple, so the checks below would
        // read through a null pointer and an empty vector.
        if (c.waveReaction == 0) continue;
        // On the spine (node 1 at x = 2), with the small blast light in the key's colour.
        EXPECT_NEAR(blast->GetNode()->GetWorldMatrix().m[12], 2.0f, 1e-4f);
        EXPECT_EQ(blast->GetBlastLight().type, 1);
        EXPECT_FLOAT_EQ(blast->GetBlastLight().total, 10.0f);
        EXPECT_FLOAT_EQ(blast->GetBlastLight().falloffStart, 1.0f);
        EXPECT_FLOAT_EQ(blast->GetBlastLight().falloffEnd, 2.0f);
        EXPECT_EQ(blast->m_AutoRemove, 1);
        // The spine (node 1) sits at x = 2; the camera at (0, 0, 10): d = sqrt(104) of the range 20.
        EXPECT_NEAR(ripples[0].x, 2.0f, 1e-4f);
        const float t = std::sqrt(104.0f) / 20.0f;
        // The end phase runs from 5 close to the camera down to 1 at the range limit. With t =
        // 10.198 / 20 = 0.510 this is 5 x 0.490 + 0.510, about 2.96.
        EXPECT_NEAR(ripples[0].endPhase, 5.0f * (1.0f - t) + 1.0f * t, 1e-3f);
        EXPECT_FLOAT_EQ(ripples[0].startSpeed, 0.01f);
    }
}

// This path splits the death in two: the flinch, the explosion and the falling state come from
// OnDefeated itself, while the ragdoll waits for the death timer to run out.
TEST(E06Hits, DefeatedInMidJumpTheHeadWoundPlaysAndTheRagdollFollowsFiveFramesLater) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.form->SetMotionLoop(E06MotionAt(7), 0);
    s.enemy->SetHitPoints(0.0f);
    s.form->OnDefeated();
    EXPECT_EQ(Overlays(s), 1);
    // Motion 14 is the flinch a head hit gives, played here although no shot was recorded.
    EXPECT_EQ(s.form->GetOverlaySlot(0).motion, E06MotionAt(14));
    EXPECT_FALSE(s.form->IsLoopMotion());
    EXPECT_TRUE(s.form->IsDefeatImpulse());
    EXPECT_EQ(Started(s, 232), 1) << "the explosion at once";
    EXPECT_EQ(s.form->GetState(), EFS_FALLING_DOWN);
    EXPECT_FLOAT_EQ(s.form->GetDeathTimer(), 5.0f);
    // The timer loses one a frame, so after four frames it holds 1 and the body is still animated.
    // The fifth frame brings it to 0, turns the ragdoll on and loads the 80 frames of the fallen
    // state.
    s.Frames(4);
    EXPECT_FALSE(s.form->IsRagdollOn());
    s.Frame();
    EXPECT_TRUE(s.form->IsRagdollOn());
    EXPECT_EQ(s.form->GetState(), EFS_FALLEN);
    EXPECT_FLOAT_EQ(s.form->GetDeathTimer(), 80.0f);
}

TEST(E06Hits, DefeatedWithItsBackToTheCameraItCollapsesAtOnce) {
    // The half turn points its back at the camera, and the running motion set below keeps the
    // mid-jump path from being taken instead.
    E06Scene s(E06Motions(), KaVector{0.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{0, 0x8000, 0});
    ASSERT_NE(s.form, nullptr);
    s.form->SetMotionLoop(E06MotionAt(42), 0);
    s.enemy->SetHitPoints(0.0f);
    s.form->OnDefeated();
    // No frame has run since OnDefeated: ragdoll, fallen state and its timer of 80 come from the
    // call itself, without the falling state in between.
    EXPECT_TRUE(s.form->IsRagdollOn());
    EXPECT_TRUE(s.form->IsDefeatImpulse());
    EXPECT_FALSE(s.form->IsLoopMotion());
    EXPECT_EQ(s.form->GetState(), EFS_FALLEN);
    EXPECT_FLOAT_EQ(s.form->GetDeathTimer(), 80.0f);
    EXPECT_EQ(Started(s, 232), 1);
}

// The third path plays a fall motion chosen by the sign of the stored shot direction along x: +1
// falls to the right and -1 to the left. It is also the one path of the three that leaves the
// defeat impulse off.
TEST(E06Hits, FacingTheCameraItFallsAwayFromTheShotFromWhereItStands) {
    struct Case {
        float shotX;
        int32_t fall;
    };
    const Case cases[] = {{1.0f, kE06MotionFallRight}, {-1.0f, kE06MotionFallLeft}};
    for (const Case& c : cases) {
        // The run's root (node 1) walks 2 along x.
        std::vector<SoldierMotion> motions = E06Motions();
        // Motion 42 is swapped for one whose root moves along x. The offset can then be told apart
        // from the forward travel, and the expected z stays 0.
        for (SoldierMotion& m : motions)
            if (m.index == 42) m = SoldierMotion{42, 1, 20.0f, 2.0f, 0};
        E06Scene s(motions);
        ASSERT_NE(s.form, nullptr);
        s.form->SetMotionLoop(E06MotionAt(42), 0);
        // Ten of the motion's twenty frames carry the root away from its start. Without that
        // distance, which the assertion on the root matrix guards, the placeholder check would
        // pass even if nothing had been moved.
        s.Frames(10);
        // The shot does no damage; it is fired to store the direction that OnDefeated reads later.
        // The hit points are set to zero separately.
        ShotRecord shot = Shot(0.0f, c.shotX, 0.0f, 0.0f);
        s.form->OnShot(0, ContactOn(s, 1), &shot);
        KaMatrix root;
        // The root must be sampled before OnDefeated, because that call puts the fall motion into
        // slot 0 and the frame read there would no longer belong to the run.
        s.form->GetMotionNodeMatrix(&root, E06MotionAt(42), s.form->GetBaseSlot(0).frame, 1);
        ASSERT_GT(root.m[12], 0.5f);
        s.enemy->SetHitPoints(0.0f);
        s.form->OnDefeated();
        EXPECT_FALSE(s.form->IsRagdollOn());
        EXPECT_FALSE(s.form->IsDefeatImpulse());
        EXPECT_EQ(s.form->GetBaseSlot(0).motion, E06MotionAt(c.fall)) << c.shotX;
        EXPECT_FLOAT_EQ(s.form->GetCrossFadeLength(), 10.0f);
        EXPECT_NE(s.form->GetBaseSlot(2).allChannelsFilter, nullptr) << "the run's root stays put while it fades";
        EXPECT_EQ(s.form->GetState(), EFS_FALLING_DOWN);
        EXPECT_FLOAT_EQ(s.form->GetDeathTimer(), 21.0f);
        const KaMatrix& at = s.Placeholder()->GetWorldMatrix();
        // The run's root offset goes over to the placeholder, so the fall starts where the body
        // was seen and not back at the start of the cycle.
        EXPECT_NEAR(at.m[12], root.m[12], 1e-4f) << "the placeholder moves to where the body stands";
        EXPECT_NEAR(at.m[14], 0.0f, 1e-4f);
        // The fall timer started at 21, so this is exactly the number of frames until the ragdoll
        // takes over.
        s.Frames(21);
        EXPECT_TRUE(s.form->IsRagdollOn());
        EXPECT_EQ(s.form->GetState(), EFS_FALLEN);
    }
}

TEST(E06Hits, TheFallenStateDarkensFadesAndRemovesTheEnemy) {
    // Turned away from the camera, the enemy collapses straight into the fallen state, so the
    // frame counts below all start from a timer of 80.
    E06Scene s(E06Motions(), KaVector{0.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{0, 0x8000, 0});
    ASSERT_NE(s.form, nullptr);
    s.enemy->SetHitPoints(0.0f);
    s.form->OnDefeated();
    ASSERT_EQ(s.form->GetState(), EFS_FALLEN);
    EntityObj* head = s.form->GetHeadEntity();
    ASSERT_NE(head, nullptr);
    s.Frames(10);
    // t = 70: a sixth of the way to full darkness.
    const float q = 1.0f - 50.0f / 60.0f;
    // Darkening runs while the timer goes from 80 to 20 as q = 1 - (t - 20) / 60. At t = 70 that
    // is 1/6, so the colour is -4/6, about -0.667, while the alpha is still untouched.
    EXPECT_NEAR(s.form->GetColor()[0], -4.0f * q, 1e-4f);
    EXPECT_FLOAT_EQ(s.form->GetAlpha(), 1.0f);
    EXPECT_EQ(s.form->GetLayerOverride(), 0);
    EXPECT_NEAR(head->GetColor()[1], -4.0f * q, 1e-4f) << "the head darkens with the body";
    s.Frames(60);
    // t = 10: half faded.
    EXPECT_NEAR(s.form->GetAlpha(), 0.6f, 1e-4f);
    EXPECT_EQ(s.form->GetLayerOverride(), 1);
    EXPECT_EQ(s.form->GetLayerOverrideValue(), 126);
    // The last darkening frame has t = 21, which gives 1 - 1/60 = 59/60. The fade that follows
    // changes the alpha and leaves the colour there, just short of the full -4.
    EXPECT_NEAR(s.form->GetColor()[2], -4.0f * 59.0f / 60.0f, 1e-3f) << "the last darkening step stays";
    EXPECT_NEAR(head->GetAlpha(), 0.6f, 1e-4f);
    EXPECT_FALSE(s.enemy->IsFinished());
    // The last ten frames bring the timer from 10 to 0, which marks the enemy as finished after 80
    // frames in all.
    s.Frames(10);
    EXPECT_TRUE(s.enemy->IsFinished());
}

TEST(E06Hits, AnExplosionWaveThrowsTheRagdollThroughTheFallingState) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    const float direction[3] = {1.0f, 0.0f, 0.0f};
    // The hit has to be registered before the state runs, because the push checked below must
    // follow the direction given here, along +x.
    ASSERT_TRUE(s.enemy->RegisterExplosionHit(direction, 0, 30.0f, 1));
    s.form->ForceState(EFS_EXPLOSION_WAVE);
    s.Frame();
    EXPECT_TRUE(s.form->IsRagdollOn());
    EXPECT_EQ(s.form->GetState(), EFS_FALLING_DOWN);
    RigidBody* spine = s.form->GetRagdollBody(1);
    // The push is read from the physics body itself, so this covers the whole way from the
    // registered hit to the simulation and not just the form's own state.
    ASSERT_NE(spine, nullptr);
    EXPECT_GT(spine->GetLibraryBody()->getLinearVelocity().x(), 1.0f) << "pushed along the wave";
    // The falling timer held 0: the next frame lies fallen.
    s.Frame();
    EXPECT_EQ(s.form->GetState(), EFS_FALLEN);
}

TEST(E06Hits, AnImpactBreaksTheNeckAndKneesAtOnceAndPushesTheSpine) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.form->Impact(0.0f, 0.0f, -20.0f, 10.0f);
    EXPECT_EQ(s.form->GetState(), EFS_IMPACT);
    s.Frame();
    ASSERT_TRUE(s.form->IsRagdollOn());
    // Slot 0 is left out and the joints are looked up from slot 1. Slots 1, 3 and 5 must be
    // disabled after a single frame while the others still hold, so the body stays partly
    // connected.
    for (int32_t slot = 1; slot < kE06JointSlots; ++slot) {
        btTypedConstraint* joint = s.form->GetRagdollJoint(slot);
        ASSERT_NE(joint, nullptr) << slot;
        const bool broken = slot == 1 || slot == 3 || slot == 5;
        EXPECT_EQ(joint->isEnabled(), !broken) << "the neck and knees break at once: " << slot;
    }
    RigidBody* spine = s.form->GetRagdollBody(1);
    ASSERT_NE(spine, nullptr);
    // The impact is -20 along z, yet the spine is asked for no more than -5, because the joints
    // that still hold pass part of the push on to other bodies.
    EXPECT_LT(spine->GetLibraryBody()->getLinearVelocity().z(), -5.0f) << "pushed along the impact, shared by the joints";
    EXPECT_FLOAT_EQ(s.form->GetDeathTimer(), 80.0f);
    // With the frame above these make nine, still in the impact state; two more make eleven, and
    // by then it lies fallen. The change is bracketed rather than pinned to one frame.
    s.Frames(8);
    EXPECT_EQ(s.form->GetState(), EFS_IMPACT);
    s.Frames(2);
    EXPECT_EQ(s.form->GetState(), EFS_FALLEN);
}

}  // namespace e06_hits_test
