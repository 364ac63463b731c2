// The soldiers' death blow: sound and blast, the falling motion with its special-motion, limit,
// laser-sight and flying-head cases, the velocities and the hand-over; the motion pickers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_pickers.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "game/game_mgr_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_ids.h"
#include "support/enemy/soldier/soldier_probe.h"
#include "support/enemy/soldier/soldier_scene.h"

using namespace enemy;
using testsupport::BehaviourSoldierMotions;
using testsupport::SoldierMotionAt;
using testsupport::SoldierProbe;
using testsupport::SoldierProbes;
using testsupport::SoldierScene;

namespace e01_explode_test {

constexpr int32_t kE01 = ENEMY_FORM_TYPE_E01;
constexpr int32_t kE03 = ENEMY_FORM_TYPE_E03;

SoldierProbe* ProbeOf(const SoldierScene& s) {
    // The cast gives null for a form that is not a probe, so tests that use it declare a
    // SoldierProbes ahead of the scene and check the result before going on.
    return dynamic_cast<SoldierProbe*>(s.form);
}

int32_t Started(SoldierScene& s, int32_t effect) {
    const std::string line = "start " + std::to_string(effect);
    const auto& lines = s.rig.Effects().Log().lines;
    return static_cast<int32_t>(std::count(lines.begin(), lines.end(), line));
}

// Seeds the random stream so that its next KaMathRandInt (2) answers `value`.
void SeedSoThatTheNextCoinIs(SoldierScene& s, int32_t value) {
    // Testing a seed uses up its first draw, so the seed that fits is set a second time before
    // returning. Callers must seed right before the code under test, since a draw in between would
    // take the chosen answer.
    for (uint32_t seed = 1; seed < 1000; ++seed) {
        s.rig.Seed(seed);
        if (KaMathRandInt(2) != value) continue;
        s.rig.Seed(seed);
        return;
    }
    ADD_FAILURE() << "no seed gives " << value;
}

// The values all differ, so an expectation shows which key was read: a speed of 0.8 is the usual
// fall and 0.4 the laser-sight one.
constexpr const char* kFallKeys =
    "ENEMY_E01_EXPLODE_INIT_VERTICAL_VELOCITY = 6 ENEMY_E01_FALLING_DOWN_MOTION_SPEED_BASE = 0.8 "
    "ENEMY_E01_FALLING_DOWN_MOTION_SPEED_BY_LASERSIGHT = 0.4 ENEMY_E01_FALLING_DOWN_FADEIN_FRAME = 7 "
    "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_BY_LASERSIGHT = 25 "
    "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_PERCENT_BEFORE_RAGDOLL = 0.5";

TEST(E01Explode, SoundAndBlastByTheExplosionEffectSwitch) {
    for (int32_t reaction : {1, 0}) {
        SoldierScene s(kE01, BehaviourSoldierMotions());
        ASSERT_NE(s.form, nullptr);
        s.Script(kFallKeys);
        s.form->SetWaveReaction(reaction);
        const auto blasts = [&s] {
            int32_t n = 0;
            // The blast picks one of these six at random, so they are summed: whichever is picked,
            // the total rises by one.
            for (int32_t effect : {155, 157, 158, 159, 160, 161}) n += Started(s, effect);
            return n;
        };
        const int32_t before = blasts();
        s.rig.sounds.plays.clear();
        s.form->Explode(0);
        EXPECT_EQ(blasts() - before, reaction) << reaction;
        // The switch governs the blast alone; the boom is expected once in both rounds.
        EXPECT_EQ(s.rig.sounds.Count(SND_SE_ENEMYDIE_DIE_BOOM), 1);
    }
}

TEST(E01Explode, TheFallingMotionItsSpeedBlendVelocitiesAndState) {
    for (int32_t type : {kE01, kE03}) {
        for (bool gameSpeed : {true, false}) {
            SoldierProbes probes;
            SoldierScene s(type, BehaviourSoldierMotions());
            SoldierProbe* p = ProbeOf(s);
            ASSERT_NE(p, nullptr);
            s.Script(kFallKeys);
            GmMgr_SetSpeedAffectsHurtDeadMotion(gameSpeed);
            // The speed of 3 has to be in force before the death, because it is what the falling
            // velocity is taken from.
            s.SetSpeed(3.0f);
            s.Frame();
            // With the blast off, its random effect pick draws nothing from the seeded stream.
            p->SetWaveReaction(0);
            SeedSoThatTheNextCoinIs(s, 1);
            p->StartFeignAttack();
            auto* gun = dynamic_cast<WeaponEnemyLightGun*>(p->GetWeapon());
            ASSERT_NE(gun, nullptr);
            // These preconditions give the later checks their meaning: the burst state of 0 and
            // the eye mount of -1 must be changes made by the death, not values that were there
            // all along.
            ASSERT_NE(gun->GetBurstState(), 0);
            ASSERT_GE(p->GetEyeMount(0), 0);
            p->Explode(0);
            // The switch is global, so it is put back as soon as the death has read it and does
            // not leak into later tests.
            GmMgr_SetSpeedAffectsHurtDeadMotion(false);
            // The fixed speed is off when the motion is chosen: a standing soldier's stand-back turn.
            EXPECT_EQ(p->GetBaseSlot(0).motion, SoldierMotionAt(144)) << type;
            EXPECT_FLOAT_EQ(p->GetBaseSlot(0).speed, 0.8f);
            EXPECT_EQ(p->GetBaseSlot(0).timeSource,
                      gameSpeed ? static_cast<Speeder*>(SpeederGS::Instance()) : SpeederNOGS::GetInstance());
            EXPECT_FLOAT_EQ(p->GetCrossFadeLength(), 7.0f);
            // The forward speed moves into the first falling velocity while the soldier's own move
            // velocity drops to zero, as checked below. The death therefore has to read the speed
            // before clearing it. The second velocity is the vertical key, 6.
            EXPECT_EQ(p->GetFallVelocity(0), D3DXVECTOR3(0.0f, 0.0f, 3.0f));
            EXPECT_EQ(p->GetFallVelocity(1), D3DXVECTOR3(0.0f, 6.0f, 0.0f));
            EXPECT_EQ(p->GetState(), EFS_FALLING_DOWN);
            // The death asks for the chest effect even though this is no laser-sight kill; the
            // flag is tested inside AttachLaserSightEffect, which starts nothing when it is 0.
            EXPECT_EQ(p->laserSightEffects, 1);
            EXPECT_EQ(gun->GetBurstState(), 0) << "the feign attack stops";
            EXPECT_EQ(p->GetEyeMount(0), -1) << "the eyes are unmounted";
            KaVector v;
            s.enemy->GetMoveVelocity(&v);
            EXPECT_FLOAT_EQ(v.z, 0.0f) << "the fixed speed is off";
            EXPECT_FALSE(p->IsFallingSkipped());
        }
    }
}

TEST(E01Explode, ASpecialMotionWithExplosionHitsKeepsItsMotion) {
    for (int32_t type : {kE01, kE03}) {
        SoldierProbes probes;
        SoldierScene s(type, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.Script(kFallKeys);
        p->PlayMotion(SoldierMotionAt(17));
        p->SetSlotFrame(0, 10.0f);
        s.SetSpeed(3.0f);
        const float direction[3] = {1.0f, 0.0f, 0.0f};
        // The registered hit is what makes the difference here: the test after this one plays the
        // same motion without a hit, and there a falling motion does replace it.
        ASSERT_TRUE(s.enemy->RegisterExplosionHit(direction, 0, 5.0f, 1));
        p->Explode(0);
        EXPECT_EQ(p->GetBaseSlot(0).motion, SoldierMotionAt(17));
        EXPECT_FLOAT_EQ(p->GetBaseSlot(0).frame, 10.0f);
        // The speed of 3 set above must not turn into a falling velocity when the motion is kept.
        EXPECT_EQ(p->GetFallVelocity(0), D3DXVECTOR3(0.0f, 0.0f, 0.0f)) << "no falling velocities";
        EXPECT_EQ(p->GetState(), EFS_FALLING_DOWN);
        // The falling state is shared by both types, but the explosion death is marked on the E01
        // alone.
        EXPECT_EQ(p->IsExplosionDeath(), type == kE01);
        EXPECT_EQ(p->GetEyeMount(0), -1);
    }
}

TEST(E01Explode, AfterASpecialMotionTheRootStaysWhereItWas) {
    SoldierProbes probes;
    SoldierScene s(kE01, BehaviourSoldierMotions());
    SoldierProbe* p = ProbeOf(s);
    ASSERT_NE(p, nullptr);
    s.Script(kFallKeys);
    p->PlayMotion(SoldierMotionAt(17));
    p->SetSlotFrame(0, 20.0f);  // half way: the root moved 1 along x
    EntityObj* placeholder = s.enemy->GetPlaceholder();
    const int32_t anchor = s.enemy->GetPathNodeIndex();
    KaMatrix before;
    placeholder->GetNodeMatrix(&before, anchor, 0);
    KaMatrix root;
    p->GetMotionNodeMatrix(&root, SoldierMotionAt(17), 20.0f, 1);
    // Without a clear shift of the root, the anchor check below would pass even if nothing had
    // been carried over.
    ASSERT_GT(root.m[12], 0.5f);
    p->Explode(0);
    KaMatrix after;
    placeholder->GetNodeMatrix(&after, anchor, 0);
    // The motion's shift along x is handed to the placeholder's path node. With a shift of 1, an
    // anchor at x = 0 ends at x = 1, so the body does not jump back when the falling motion
    // replaces the special one.
    EXPECT_NEAR(after.m[12], before.m[12] + root.m[12], 1e-4f) << "the anchor took the root's shift";
    EXPECT_NE(p->GetBaseSlot(0).motion, SoldierMotionAt(17)) << "a falling motion started";
    MotionSlotFilter filter = p->GetBaseSlot(0).allChannelsFilter;
    ASSERT_NE(filter, nullptr);
    // The falling motion's filter turns away channels 0 and 1 and lets the later ones through,
    // here sampled at 2 and 20.
    EXPECT_EQ(filter(0), 0);
    EXPECT_EQ(filter(1), 0);
    EXPECT_EQ(filter(2), 1);
    EXPECT_EQ(filter(20), 1);
}

TEST(E01Explode, TheDeadMotionLimit) {
    struct Case {
        int32_t proc;  // 0: the flag without a motion
        int32_t motion;
    };
    // The first two cases go through the soldier's procs. The third sets the flag with a null
    // motion, and the death must then fall back to 144, the motion of a plain standing death,
    // rather than start a null one.
    for (const Case& c : {Case{85, 70}, Case{86, 144}, Case{0, 144}}) {
        SoldierProbes probes;
        SoldierScene s(kE01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.Script(kFallKeys);
        if (c.proc != 0) {
            p->CallProc(c.proc);
        } else {
            p->m_DeadMotionLimit = 1;
            p->m_DeadMotionLimitMotion = nullptr;
        }
        p->Explode(0);
        EXPECT_EQ(p->GetBaseSlot(0).motion, SoldierMotionAt(c.motion)) << c.proc;
    }
}

TEST(E01Explode, LaserSightKillsFallWithTheirOwnMotionsIntoTheFallenState) {
    SoldierProbes probes;
    SoldierScene s(kE01, BehaviourSoldierMotions());
    SoldierProbe* p = ProbeOf(s);
    ASSERT_NE(p, nullptr);
    s.Script(kFallKeys);
    // Each death of the run turns the one rotation on.
    for (int32_t motion : {144, 3, 5, 144}) {
        // The same soldier dies four times. A laser-sight death ends in the fallen state, so the
        // state is put back and the flag set again before each one.
        p->ForceState(EFS_MOVING);
        p->m_LaserSightKill = 1;
        p->Explode(0);
        EXPECT_EQ(p->GetBaseSlot(0).motion, SoldierMotionAt(motion));
        EXPECT_FLOAT_EQ(p->GetBaseSlot(0).speed, 0.4f);
        EXPECT_EQ(p->GetState(), EFS_FALLEN);
        // The timer is the scripted motion length of 25 plus 80 more, 105 in all, and it is
        // already set when Explode returns.
        EXPECT_FLOAT_EQ(p->GetFadeOutTimer(), 25.0f + 80.0f);
    }
}

TEST(E01Explode, TheE03FallsAsUsualAfterALaserSightKill) {
    SoldierProbes probes;
    SoldierScene s(kE03, BehaviourSoldierMotions());
    SoldierProbe* p = ProbeOf(s);
    ASSERT_NE(p, nullptr);
    s.Script(kFallKeys);
    // The flag is the same as in the E01 test, but the E03 ignores it for the fall: it keeps the
    // base speed of 0.8, goes through the falling state and has no fade-out timer yet.
    p->m_LaserSightKill = 1;
    p->Explode(0);
    EXPECT_EQ(p->GetState(), EFS_FALLING_DOWN);
    EXPECT_FLOAT_EQ(p->GetBaseSlot(0).speed, 0.8f);
    EXPECT_FLOAT_EQ(p->GetFadeOutTimer(), 0.0f);
}

TEST(E01Explode, AFlyingHeadOnlyForASnipedHead) {
    struct Case {
        bool snipe;
        int32_t part;
        int32_t heads;
    };
    // Both conditions are needed: the second case fails on the hit part alone and the third on the
    // snipe key alone.
    for (const Case& c : {Case{true, 2, 1}, Case{true, 1, 0}, Case{false, 2, 0}}) {
        SoldierProbes probes;
        SoldierScene s(kE01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.Script(kFallKeys);
        s.Script(c.snipe ? "SNIPE_IS_ENABLE = true" : "SNIPE_IS_ENABLE = false");
        p->m_LastHitPart = c.part;
        // The motion is noted before the death, so the probe's record can show that the head flew
        // off while the soldier still held its standing motion. Starting the fall first would take
        // the head from the wrong pose.
        KaMotion* standing = p->GetBaseSlot(0).motion;
        p->Explode(0);
        EXPECT_EQ(p->flyingHeads, c.heads) << c.snipe << " " << c.part;
        if (c.heads > 0) {
            EXPECT_EQ(p->motionAtFlyingHead, standing) << "before the falling motion starts";
        }
    }
}

TEST(E01Explode, TheFallingSkipFlagInStageThreeSceneThree) {
    struct Case {
        int32_t stage, scene;
        bool skip;
    };
    for (int32_t type : {kE01, kE03}) {
        // Each refused case differs from 3/3 in a single number, so a check of the stage alone or
        // of the scene alone would fail.
        for (const Case& c : {Case{3, 3, true}, Case{3, 2, false}, Case{2, 3, false}}) {
            SoldierScene s(type, BehaviourSoldierMotions());
            ASSERT_NE(s.form, nullptr);
            s.Script(kFallKeys);
            // Stage and scene are set after the soldier exists, so they have to be read at the
            // death and not when the form is created.
            s.game.stage = c.stage;
            s.game.scene = c.scene;
            s.form->Explode(0);
            EXPECT_EQ(s.form->IsFallingSkipped(), c.skip) << type << " " << c.stage << "/" << c.scene;
            // Skipped: the first behaviour update hands over to the fallen state.
            s.form->UpdateBehaviour();
            // This holds in both directions: without the skip, one update must not be enough to
            // reach the fallen state.
            EXPECT_EQ(s.form->GetState() == EFS_FALLEN, c.skip);
        }
    }
}

TEST(E01Pickers, FallingDownPickersTurnOncePerTypeAndReadTheOneBasedKeys) {
    SoldierScene s(kE01);
    s.Script(
        "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_CROUCH_BACK_1 = 10 "
        "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_CROUCH_BACK_2 = 20 "
        "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_CROUCH_BACK_3 = 30 "
        "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_CROUCH_BACK_4 = 40 "
        "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_CROUCH_BACK_5 = 50 "
        "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_STAND_FORWARD_2 = 7");
    // The rotation counters belong to the types and not to a soldier, so they are reset for the
    // steps below to start from a known place.
    ResetE01Pickers();
    struct Step {
        int32_t type;
        E01FallingDownPicker picker;
        int32_t motion;
        float frame;
    };
    // The counter moves on before it is used, so the first pick is the second entry. For the
    // crouch-back list 5, 140, 57, 59, 60 the first pick is 140 with key 2, frame 20; the fifth
    // wraps to 5 with key 1, frame 10. The E03 step in between starts at 140 on its own counter
    // and leaves the E01's alone.
    const Step steps[] = {
        {kE01, E01FallingDownPicker::CrouchBack, 140, 20.0f},
        {kE01, E01FallingDownPicker::CrouchBack, 57, 30.0f},
        {kE03, E01FallingDownPicker::CrouchBack, 140, 20.0f},
        {kE01, E01FallingDownPicker::CrouchBack, 59, 40.0f},
        {kE01, E01FallingDownPicker::CrouchBack, 60, 50.0f},
        {kE01, E01FallingDownPicker::CrouchBack, 5, 10.0f},
        {kE01, E01FallingDownPicker::CrouchBack, 140, 20.0f},
        {kE01, E01FallingDownPicker::StandForward, 70, 7.0f},
        {kE01, E01FallingDownPicker::CrouchForward, 62, 0.0f},
        {kE01, E01FallingDownPicker::Run, 143, 0.0f},
        {kE01, E01FallingDownPicker::StandBack, 144, 0.0f},
        {kE03, E01FallingDownPicker::StandForward, 70, 7.0f},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(PickFallingDownMotion(step.type, step.picker), step.motion)
            << static_cast<int32_t>(step.picker);
        // The start frame belongs to the type's latest pick, so it is read before the next step. A
        // motion without a key resets it to 0: the crouch-forward pick does not keep the 7 of the
        // pick before it.
        EXPECT_FLOAT_EQ(GetLastFallingStartFrame(step.type), step.frame);
    }
    // A type without counters answers the first motion and reads nothing.
    EXPECT_EQ(PickFallingDownMotion(2, E01FallingDownPicker::Run), 142);
    EXPECT_FLOAT_EQ(GetLastFallingStartFrame(2), 0.0f);
}

TEST(E01Pickers, HurtAndLaserSightPickersRotateWithoutKeys) {
    SoldierScene s(kE01);
    ResetE01Pickers();
    // These lists also move on before answering: set A is 53, 54, 55, so the picks begin at 54 and
    // come back to it on the fourth.
    for (int32_t motion : {54, 55, 53, 54}) EXPECT_EQ(PickHurtMotion(kE01, E01HurtPicker::SetA), motion);
    for (int32_t motion : {63, 67, 64}) EXPECT_EQ(PickHurtMotion(kE01, E01HurtPicker::SetB), motion);
    EXPECT_EQ(PickHurtMotion(kE03, E01HurtPicker::SetA), 54) << "the E03 has its own counters";
    EXPECT_FLOAT_EQ(GetLastFallingStartFrame(kE01), 0.0f);
    // The laser-sight picker takes no type, so there is a single rotation for all its callers.
    for (int32_t motion : {144, 3, 5, 144}) EXPECT_EQ(PickLaserSightFallingMotion(), motion);
}

TEST(E01Pickers, EverySoldierOfATypeSharesTheRotation) {
    SoldierScene s(kE01, BehaviourSoldierMotions());
    ASSERT_NE(s.form, nullptr);
    s.Script(kFallKeys);
    Enemy* second = Enemy::Create(2, kE01, SceneMgr_GetRootNode(), KaVector{5.0f, 0.0f, 0.0f, 1.0f},
                                  SceneNodeRotation{}, -1);
    Enemy* third = Enemy::Create(3, kE03, SceneMgr_GetRootNode(), KaVector{9.0f, 0.0f, 0.0f, 1.0f},
                                 SceneNodeRotation{}, -1);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    s.Frame();
    // Standing soldiers on the stand-back list 4, 144, 68, 69: one turn per death of the type.
    struct Death {
        EnemyForm* form;
        int32_t motion;
    };
    // The two E01 soldiers move one counter on between them: 144, 68, then 69 when the first dies
    // again. The E03 begins at 144 in the middle of that run and gets 68 on its second death, so a
    // counter per soldier or one for all types would fail.
    const Death deaths[] = {{s.form, 144},
                            {second->GetForm(), 68},
                            {third->GetForm(), 144},
                            {s.form, 69},
                            {third->GetForm(), 68}};
    for (const Death& d : deaths) {
        d.form->SetWaveReaction(0);
        // Two of the soldiers die twice, so each is put back into the moving state before its
        // death.
        d.form->ForceState(EFS_MOVING);
        // Seeding anew for each death keeps the coin at 1, which leads to the stand-back list,
        // whatever the death before it drew.
        SeedSoThatTheNextCoinIs(s, 1);
        d.form->Explode(0);
        EXPECT_EQ(d.form->GetMotionEntity()->GetMotion(), SoldierMotionAt(d.motion)) << d.form->GetTypeId();
    }
    // The test created these two enemies itself and so lets go of them itself, while the scene
    // still exists.
    second->Grabable::Release();
    third->Grabable::Release();
}

}  // namespace e01_explode_test
