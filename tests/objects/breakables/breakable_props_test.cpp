// The props on one body: break stages, removal and fade, shots by real casts, and what each type
// does differently (pushes and sounds, the crate's pieces, the oil drum's wave and blast, the
// signboard's first hit, the plant's leaves, the cone's achievements, the chain piece).
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enemy/special_weapon_module.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "objects/breakables/breakable_chain_piece.h"
#include "objects/breakables/breakable_obj_mgr_entries.h"
#include "objects/breakables/breakable_props.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "player/enemy_hit_services.h"
#include "scene/entity/entity_obj.h"
#include "support/cabinet/manual_clock.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/marks/bullet_mark.h"
#include "vfx/marks/bullet_mark_mgr.h"
#include "support/game/fake_managers.h"
#include "support/objects/breakable_rig.h"

namespace {

using testsupport::BreakableRig;
using breakables::SoundCue;

// Drives breakable props through a simulated game and checks what breaking them changes. A test
// builds a BreakableRig, adds props by id through the BreakableObjMgr functions, then acts on them
// by script break, by shot or by explosion wave, and reads back stage, HP, body, entity, sounds,
// effects and player commands. Shots either go through a real cast (ShootProp) or are handed
// straight to one prop (ShotAt, CallHitDelegates) when the exact contact matters. Effects, fades
// and removals need frames to run before they are checked, while stages and scores are read at
// once. Tests that look at a prop after its death grab it first and release it at the end.
BreakableObjSimpleBase* Prop(const BreakableRig& rig, int32_t id) {
    return static_cast<BreakableObjSimpleBase*>(rig.Only(id));
}

// Reads the velocity from the Bullet body itself, so an impulse shows up here before any frame has
// been stepped. The prop must have a body, as neither pointer is checked.
D3DXVECTOR3 LinearVelocity(const BreakableObjSimpleBase* prop) {
    const btVector3 v = prop->GetBody()->GetLibraryBody()->getLinearVelocity();
    return D3DXVECTOR3(v.x(), v.y(), v.z());
}

// The spin counterpart of LinearVelocity, with the same need for a body. It tells a push that
// turns the prop from one that moves it.
D3DXVECTOR3 AngularVelocity(const BreakableObjSimpleBase* prop) {
    const btVector3 v = prop->GetBody()->GetLibraryBody()->getAngularVelocity();
    return D3DXVECTOR3(v.x(), v.y(), v.z());
}

// --- break stages and removal ---

TEST(BreakableStages, BreakIgnoresStagesNotAboveTheReachedOne) {
    BreakableRig rig;
    BreakableObjMgr_AddBarricade(1, 0, 0, 0);
    BreakableObjSimpleBase* barricade = Prop(rig, 1);
    ASSERT_NE(barricade, nullptr);
    // Held, so that no later entity takes the address of a released one.
    std::vector<EntityObj*> held;
    const auto hold = [&held](EntityObj* entity) {
        entity->Grab();
        held.push_back(entity);
        return entity;
    };
    // An entity pointer stands for the model shown: a stage that takes effect replaces the entity,
    // and an ignored break leaves the same pointer. Comparing addresses is therefore enough to see
    // whether a break did anything.
    EntityObj* intact = hold(barricade->GetEntity());
    BreakableObjMgr_Break(1, 1);
    EntityObj* damaged = hold(barricade->GetEntity());
    EXPECT_NE(damaged, intact);
    // The damaged model stands still; the break motion comes with stage 2, where GetMotion is no
    // longer null.
    EXPECT_EQ(damaged->GetMotion(), nullptr);
    EXPECT_EQ(barricade->GetStage(), 1);
    BreakableObjMgr_Break(1, 1);
    EXPECT_EQ(barricade->GetEntity(), damaged);
    BreakableObjMgr_Break(1, 2);
    EntityObj* broken = hold(barricade->GetEntity());
    EXPECT_NE(broken, damaged);
    EXPECT_NE(broken->GetMotion(), nullptr);
    // With stage 2 reached, both a lower and an equal stage are ignored. The break cue counted
    // below has therefore sounded once, although five breaks were asked for in all.
    BreakableObjMgr_Break(1, 1);
    BreakableObjMgr_Break(1, 2);
    EXPECT_EQ(barricade->GetEntity(), broken);
    EXPECT_EQ(rig.CountSounds(SoundCue(8, 49)), 1);
    for (EntityObj* entity : held) entity->Release();
}

// The table gives the crate a score of 500, and the script takes it from stage 0 straight to stage
// 2. No player caused the break, so no command may reach the players, neither at once nor in the
// frames after.
TEST(BreakableStages, ScriptBreakOfAnIntactPropGivesNoScore) {
    BreakableRig rig;
    rig.DifficultyTable("BreakableCrate", 10.0f, 10.0f, 500);
    BreakableObjMgr_AddCrate(1, 0, 0, 0);
    BreakableObjMgr_Break(1, 2);
    EXPECT_EQ(Prop(rig, 1)->GetStage(), 2);
    rig.Frames(3);
    EXPECT_TRUE(rig.players.commands.empty());
}

TEST(BreakableStages, BarricadeTakesItsBodyOutAndFadesWithTheBreakMotion) {
    BreakableRig rig;
    BreakableObjMgr_AddBarricade(1, 0, 0, 0);
    BreakableObjSimpleBase* barricade = Prop(rig, 1);
    // The reference taken here keeps the barricade readable after the manager drops it from its
    // list, which the checks on IsDead and alpha near the end rely on.
    barricade->Grab();
    BreakableObjMgr_Break(1, 2);
    btRigidBody* body = barricade->GetBody()->GetLibraryBody();
    EXPECT_EQ(barricade->GetBody()->GetMask(), 0x14808000u & breakables::kBodyOutMask);
    // In Bullet, activation state 5 is DISABLE_SIMULATION, so the body no longer moves, and
    // collision flag 0x20 is CF_DISABLE_VISUALIZE_OBJECT, which keeps it out of debug drawing. The
    // body object itself stays, so it can still be queried during the fade.
    EXPECT_EQ(body->getActivationState(), 5);
    EXPECT_NE(body->getCollisionFlags() & 0x20, 0);
    ASSERT_NE(barricade->GetEntity()->GetMotion(), nullptr);
    // The motion runs 30 frames: fully shown for two thirds, fading after, gone at its end.
    std::vector<float> alpha;
    // The limit of 40 lies above the 30 frames of the motion, so a barricade that never dies fails
    // the check after the loop instead of hanging the test. One alpha value is stored per frame,
    // including the frame of death.
    for (int32_t frame = 0; frame < 40 && !barricade->IsDead(); ++frame) {
        rig.Frame();
        alpha.push_back(barricade->GetEntity()->GetAlpha());
    }
    EXPECT_TRUE(barricade->IsDead());
    BreakableRig::ExpectFadeOverLastThird(alpha);
    rig.Frame();
    EXPECT_TRUE(rig.List(1).empty());
    barricade->Release();
}

TEST(BreakableStages, TimerRemovalAndFadePerProp) {
    struct Case {
        const char* name;
        std::function<void(int32_t)> add;
        // Frames from the break to the removal. The last third of them is the fade.
        float endTime;
    };
    const Case cases[] = {
        {"cone", [](int32_t id) { BreakableObjMgr_AddCone(id, 0, 0, 0); }, 60.0f},
        {"signboard", [](int32_t id) { BreakableObjMgr_AddSignBoard(id, 0, 0, 0); }, 40.0f},
        {"chair", [](int32_t id) { BreakableObjMgr_AddOfficeChair(id, 0, 0, 0); }, 60.0f},
        {"plant", [](int32_t id) { BreakableObjMgr_AddOfficePlant(id, 0, 0, 0); }, 30.0f},
    };
    for (const Case& c : cases) {
        BreakableRig rig;
        c.add(1);
        BreakableObjSimpleBase* prop = Prop(rig, 1);
        ASSERT_NE(prop, nullptr) << c.name;
        prop->Grab();
        rig.Frames(5);
        EXPECT_FALSE(prop->IsDead()) << c.name;  // nothing happens before the break
        BreakableObjMgr_Break(1, 2);
        // For the cone, 60 gives a fade start of 40: after 39 frames alpha is still 1, after 20
        // more (59) it is alive but nearly invisible, and the 60th frame kills it. For the
        // signboard, 40 * 2 / 3 is cut to 26, so the stops are 25, 39 and 40.
        const int32_t fadeStart = static_cast<int32_t>(c.endTime * 2.0f / 3.0f);
        rig.Frames(fadeStart - 1);
        EXPECT_FLOAT_EQ(prop->GetEntity()->GetAlpha(), 1.0f) << c.name;
        rig.Frames(static_cast<int32_t>(c.endTime) - fadeStart);
        EXPECT_FALSE(prop->IsDead()) << c.name;
        EXPECT_LT(prop->GetEntity()->GetAlpha(), 0.2f) << c.name;
        rig.Frame();
        EXPECT_TRUE(prop->IsDead()) << c.name;
        prop->Release();
    }
}

// --- shots ---

TEST(BreakableShots, PlayerShotPushesDamagesPaysAndDropsWithEffectAndSound) {
    BreakableRig rig;
    rig.DifficultyTable("BreakableCone", 10.0f, 10.0f, 250);  // HP 13
    BreakableObjMgr_AddCone(1, 0, 0, 0);
    BreakableObjSimpleBase* cone = Prop(rig, 1);
    // The tag value 3 given here must come back as the first member of the item spawn when the
    // cone breaks.
    BreakableObjMgr_SetSpecialWeaponTag(1, 3, 1000.0f, 2.0f);
    rig.Frame();
    // The first shot takes 13 HP to 8, which damages the cone without breaking it. Score, kill
    // count and item drop must wait for the second shot, which takes it to -1.
    ASSERT_TRUE(rig.ShootProp(0.0f, 0.55f, 1, 5.0f));
    EXPECT_FLOAT_EQ(cone->GetHp(), 8.0f);
    EXPECT_EQ(cone->GetStage(), 1);
    EXPECT_LT(LinearVelocity(cone).z, -1.0f);  // 200 along the shot on mass 10
    EXPECT_TRUE(rig.players.commands.empty());
    EXPECT_EQ(rig.CountSoundsIn(SoundCue(8, 60), 3), 1);
    // The effect is looked for some frames after the hit and not at once, unlike the sound, which
    // is counted directly after the shot.
    rig.Frames(5);
    EXPECT_TRUE(rig.EffectStarted(244));

    ASSERT_TRUE(rig.ShootProp(0.0f, 0.55f, 1, 9.0f));
    EXPECT_EQ(cone->GetStage(), 2);
    EXPECT_EQ(rig.CountCommand(1, breakables::kCmdAddScore), 1);
    EXPECT_EQ(rig.CountCommand(1, breakables::kCmdCountKill), 1);
    ASSERT_EQ(rig.items.spawns.size(), 1u);
    EXPECT_EQ(rig.items.spawns[0].first, 3);
    EXPECT_NEAR(rig.items.spawns[0].second.z, cone->GetBody()->GetPosition().z + 0.0f, 1.0f);
    // Broken: further shots neither damage nor pay.
    ASSERT_TRUE(rig.ShootProp(0.0f, 0.55f, 1, 9.0f));
    EXPECT_EQ(rig.CountCommand(1, breakables::kCmdAddScore), 1);
}

TEST(BreakableShots, PartnerCannonShotsPayTheAllyCannonPlayer) {
    for (const int32_t ally : {0, 1, 2}) {
        BreakableRig rig;
        // The shooter passed to ShootProp is 0 in every pass, yet the score and the kill must go
        // to this player. The passes with 1 and 2 tell the two apart; with 0 they coincide.
        rig.players.allyCannonPlayer = ally;
        rig.DifficultyTable("BreakableCone", 10.0f, 10.0f, 90);
        BreakableObjMgr_AddCone(1, 0, 0, 0);
        BreakableObjMgr_SetSpecialWeaponTag(1, 5, 1000.0f);
        BreakableObjSimpleBase* cone = Prop(rig, 1);
        rig.Frame();
        // Damage 20 exceeds the 13 HP, so one shell breaks the cone and the item drops too.
        ASSERT_TRUE(rig.ShootProp(0.0f, 0.55f, 0, 20.0f, RAYCAST_TYPE_ALLY_CANNON));
        EXPECT_EQ(cone->GetStage(), 2) << ally;
        EXPECT_EQ(rig.CountCommand(ally, breakables::kCmdAddScore), 1) << ally;
        EXPECT_EQ(rig.CountCommand(ally, breakables::kCmdCountKill), 1) << ally;
        EXPECT_EQ(rig.items.spawns.size(), 1u) << ally;
        // No push, effect or hit sound for the partner's shell.
        EXPECT_NEAR(LinearVelocity(cone).z, 0.0f, 1e-4f) << ally;
        EXPECT_EQ(rig.CountSoundsIn(SoundCue(8, 60), 3), 0) << ally;
    }
}

TEST(BreakableShots, BulletMarkDelayFollowsTheCameraDistance) {
    for (const float z : {0.0f, -10.0f, -40.0f}) {
        BreakableRig rig;
        rig.LoadMarkBank();
        // The mark manager is global while the rig is rebuilt for each distance, so it is created
        // and destroyed inside the loop. A mark left from an earlier pass would upset the check
        // for exactly one.
        BulletMarkMgr_Create();
        rig.Script("ENEMY_HIT_EFFECT_DELAY_FRAME = 5 PLAYER_RANGE_OF_FIRE = 200 PLAYER_BULLET_MARK_NUM_MAX = 8");
        BreakableObjMgr_AddBarricade(1, 0, 0, z);
        // Marks take their look and their footing from the stage: plain ground flush with the face.
        rig.world.Box(0.0f, 5.0f, D3DXVECTOR3(0.0f, 0.75f, z + 0.1f - 5.0f), COLLISION_CATEGORY_STAGE_GROUND, 0);
        rig.Frame();
        BreakableObjSimpleBase* barricade = Prop(rig, 1);
        Contact hit{};
        hit.point = D3DXVECTOR3(0.0f, 0.75f, z + 0.1f);
        hit.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        hit.secondBody = barricade->GetBody();
        hit.secondAttribute = COLLISION_CATEGORY_STAGE_GROUND;
        ShotHitInfo shot;
        shot.direction[2] = -1.0f;
        shot.damage = 1.0f;
        // The contact is handed to the collision's delegates instead of being cast, so the hit
        // point is exact and the expected distance can be calculated from it.
        barricade->GetCollision()->CallHitDelegates(RAYCAST_TYPE_PLAYER, hit, &shot);
        ASSERT_EQ(g_BulletMarkMgr->GetMarks().size(), 1u) << z;
        // The eye is at (0, 0, 20).
        const float distance = std::sqrt(0.75f * 0.75f + (19.9f - z) * (19.9f - z));
        // The script's delay is scaled by distance / 50. At z = 0 the distance is about 19.91 and
        // the delay 1.99 frames; at z = -40 it is about 59.91 and the delay 5.99, so the script's
        // value of 5 is no upper limit.
        EXPECT_NEAR(g_BulletMarkMgr->GetMarks().back()->GetShowDelay(), 5.0f * distance / 50.0f, 1e-3f) << z;
        BulletMarkMgr_Destroy();
    }
}

TEST(BreakableShots, HitEffectWaitsForTheCameraDistance) {
    BreakableRig rig;
    // The same scaling as for the bullet marks: 10 * 20 / 50 = 4. The effect must be absent 2
    // frames after the shot and present after 6, which leaves room on both sides of the due frame.
    rig.Script("ENEMY_HIT_EFFECT_DELAY_FRAME = 10");  // 20 units away: 4 frames
    BreakableObjMgr_AddCone(1, 0, 0, 0);
    rig.Frame();
    ASSERT_TRUE(rig.ShootProp(0.0f, 0.55f, 0, 1.0f));
    rig.Frames(2);
    EXPECT_FALSE(rig.EffectStarted(244));
    rig.Frames(4);
    EXPECT_TRUE(rig.EffectStarted(244));
}

// Each type's push and sounds for one player shot that does not break it.
TEST(BreakableShots, PushesAndSoundsPerProp) {
    // How the prop's body answers the hit. Shots travel towards -z, so a push along the shot shows
    // as negative z velocity; kTorque expects spin about z without movement along the shot, and
    // kNone expects no movement along it.
    enum Push { kTorque, kAlongShot, kNone };
    struct Case {
        const char* name;
        std::function<void()> add;
        // Height of the shot, chosen per prop so that the cast meets its collision shape.
        float aimY;
        Push push;
        // The hit sound may be any cue from firstCue up to, but not including, firstCue +
        // cueCount. The test asks for exactly one play in that range, whichever cue it is.
        int32_t firstCue, cueCount;
        // Expected volume; a negative value means that it depends on the camera distance and is
        // calculated in the check.
        float volume;
    };
    const Case cases[] = {
        {"barricade", [] { BreakableObjMgr_AddBarricade(1, 0, 0, 0); }, 0.75f, kTorque, SoundCue(8, 0), 4, 1.0f},
        {"cone", [] { BreakableObjMgr_AddCone(1, 0, 0, 0); }, 0.55f, kAlongShot, SoundCue(8, 60), 3, 1.0f},
        {"crate", [] { BreakableObjMgr_AddCrate(1, 0, 0, 0); }, 0.75f, kAlongShot, SoundCue(8, 65), 2, 1.0f},
        {"oil drum", [] { BreakableObjMgr_AddOildrum(1, 0, 0, 0); }, 0.75f, kAlongShot, SoundCue(8, 4), 11, -1.0f},
        {"signboard", [] { BreakableObjMgr_AddSignBoard(1, 0, 0, 0); }, 1.4f, kAlongShot, SoundCue(8, 33), 7, 2.0f},
        {"chair", [] { BreakableObjMgr_AddOfficeChair(1, 0, 0, 0); }, 0.5f, kAlongShot, SoundCue(8, 40), 4, 1.5f},
        {"plant", [] { BreakableObjMgr_AddOfficePlant(1, 0, 0, 0); }, 0.19f, kNone, SoundCue(8, 45), 3, 2.0f},
    };
    for (const Case& c : cases) {
        BreakableRig rig;
        c.add();
        BreakableObjSimpleBase* prop = Prop(rig, 1);
        ASSERT_NE(prop, nullptr) << c.name;
        rig.Frame();
        // Damage 1 keeps every prop below its break, so break sounds and break reactions do not
        // mix with the hit's own.
        ASSERT_TRUE(rig.ShootProp(0.0f, c.aimY, 0, 1.0f)) << c.name;
        const D3DXVECTOR3 v = LinearVelocity(prop);
        const D3DXVECTOR3 w = AngularVelocity(prop);
        switch (c.push) {
            case kTorque:
                EXPECT_GT(std::fabs(w.z), 1e-4f) << c.name;
                EXPECT_NEAR(v.z, 0.0f, 1e-4f) << c.name;
                break;
            case kAlongShot:
                EXPECT_LT(v.z, -1e-3f) << c.name;
                break;
            case kNone:
                EXPECT_NEAR(v.z, 0.0f, 1e-5f) << c.name;
                break;
        }
        ASSERT_EQ(rig.CountSoundsIn(c.firstCue, c.cueCount), 1) << c.name;
        for (const auto& play : rig.sounds.plays) {
            if (play.first < c.firstCue || play.first >= c.firstCue + c.cueCount) continue;
            // The drum takes the other branch: 20 units away the formula gives 0.5 * 10^0.04,
            // about 0.55, so the clamp to 1 is not reached at this distance.
            if (c.volume > 0.0f) {
                EXPECT_FLOAT_EQ(play.second, c.volume) << c.name;
            } else {
                // The drum's hit sound: 0.5 at 30 from the camera, -0.08 dB per unit beyond; 20 away
                // it is louder, and clamped to 1.
                EXPECT_NEAR(play.second, std::min(1.0f, 0.5f * std::pow(10.0f, -0.004f * (20.0f - 30.0f))), 0.02f);
            }
        }
    }
}

// A prop destroyed by a shot and still listed is not credited again by the next wave update.
TEST(BreakableShots, ShotKillIsNotPaidAgainByAWave) {
    BreakableRig rig;
    rig.DifficultyTable("BreakableBarricade", 0.0f, 0.0f, 80);  // HP 3
    BreakableObjMgr_AddBarricade(1, 0, 0, 0);
    rig.Frame();
    ASSERT_TRUE(rig.ShootProp(0.0f, 0.75f, 0, 5.0f));
    EXPECT_EQ(rig.CountCommand(0, breakables::kCmdAddScore), 1);
    int32_t budget = 5;
    // The wave belongs to player 1 and the shot that killed the barricade to player 0, so a second
    // payment would show up under either player. No frame runs between the two, which keeps the
    // dead barricade within the wave's reach.
    BreakableObjMgr_ApplyExplosionWave(1, 0.0f, 0.75f, 0.0f, 100.0f, 0, 1.0f, 1.0f, 0.0f, &budget);
    EXPECT_EQ(rig.CountCommand(0, breakables::kCmdAddScore), 1);
    EXPECT_EQ(rig.CountCommand(1, breakables::kCmdAddScore), 0);
}

// --- crate ---

TEST(BreakableCrate, ShotThrowsFivePiecesWithImpulses) {
    BreakableRig rig;
    rig.DifficultyTable("BreakableCrate", 0.0f, 0.0f, 10);
    BreakableObjMgr_AddCrate(1, 0, 0, 0);
    BreakableObjSimpleBase* crate = Prop(rig, 1);
    rig.Frame();
    // One shot of 50 against 3 HP breaks the crate at once, so the pieces are in the scene without
    // a frame being run.
    ASSERT_TRUE(rig.ShootProp(0.0f, 0.75f, 0, 50.0f));
    const auto pieces = BreakableRig::SceneObjects<FragmentCollsion>();
    ASSERT_EQ(pieces.size(), 5u);
    for (FragmentCollsion* piece : pieces) {
        const btVector3 v = piece->GetBody()->GetLibraryBody()->getLinearVelocity();
        EXPECT_GT(v.y(), 5.0f);  // at least 60 up on mass 10
        EXPECT_NE(piece->GetEntity(), nullptr);
        EXPECT_FLOAT_EQ(piece->m_Life, 80.0f);
        EXPECT_FLOAT_EQ(piece->m_FadeTime, 30.0f);
    }
    // After a shot the crate's own broken model stays visible beside the pieces, whereas a break
    // by a wave hides it. In both cases five pieces appear.
    EXPECT_TRUE(crate->GetModelNode()->IsEnabled());
    EXPECT_FALSE(crate->GetCollision()->GetNode()->IsEnabled());
    // With wave damage off and the collision node disabled, the broken crate can no longer be hit
    // while its model is still shown.
    EXPECT_FALSE(crate->IsWaveDamageEnabled());
    EXPECT_EQ(rig.CountSounds(SoundCue(3, 37)), 1);
    EXPECT_EQ(rig.Achievements(), (std::vector<std::pair<int32_t, int32_t>>{{22, 0}}));
}

TEST(BreakableCrate, WaveThrowsPiecesWithoutImpulsesAndHidesTheBrokenModel) {
    BreakableRig rig;
    rig.DifficultyTable("BreakableCrate", 0.0f, 0.0f, 10);
    BreakableObjMgr_AddCrate(1, 0, 0, 0);
    BreakableObjSimpleBase* crate = Prop(rig, 1);
    rig.Frame();
    int32_t budget = 1;
    BreakableObjMgr_ApplyExplosionWave(0, 0.0f, 0.75f, 0.0f, 3.0f, 0, 50.0f, 1.0f, 0.0f, &budget);
    const auto pieces = BreakableRig::SceneObjects<FragmentCollsion>();
    ASSERT_EQ(pieces.size(), 5u);
    for (FragmentCollsion* piece : pieces) {
        // The velocity is read before any frame has been stepped, so gravity has added nothing and
        // exactly zero means that no impulse was given.
        EXPECT_FLOAT_EQ(piece->GetBody()->GetLibraryBody()->getLinearVelocity().length(), 0.0f);
    }
    EXPECT_FALSE(crate->GetModelNode()->IsEnabled());
}

// --- oil drum ---

class BreakableDrum : public testing::Test {
protected:
    // Runs after m_Game has been constructed as a member, so the fake game manager already exists
    // when the rig is built. Stage 1 is the default here; tests that depend on stage and scene set
    // their own before the drum breaks.
    void SetUp() override {
        m_Rig = std::make_unique<BreakableRig>();
        m_Rig->DifficultyTable("BreakableOildrum", 0.0f, 0.0f, 30);  // HP 3
        m_Game.stage = 1;
    }
    // Adds a drum at x and keeps a reference to it in m_Held, since a killed drum is dead at once
    // and tests still read its state. m_Held is in order of adding, so m_Held[0] is the first drum
    // added.
    BreakableObjSimpleBase* AddDrum(int32_t id, float x, int32_t variant = 0) {
        BreakableObjMgr_AddOildrum(id, x, 0, 0, 0, 0, 0, variant);
        BreakableObjSimpleBase* drum = Prop(*m_Rig, id);
        drum->Grab();
        m_Held.push_back(drum);
        return drum;
    }
    // Gives back the references from AddDrum while the rig still exists; the members are destroyed
    // after this.
    void TearDown() override {
        for (BreakableObj* drum : m_Held) drum->Release();
    }
    std::unique_ptr<BreakableRig> m_Rig;
    testsupport::FakeGameMgr m_Game;
    std::vector<BreakableObj*> m_Held;
};

TEST_F(BreakableDrum, OnlyAPlayersKillSpawnsTheWave) {
    AddDrum(1, 0.0f);
    AddDrum(2, 3.0f);
    AddDrum(3, 6.0f);
    m_Rig->Frame();
    ASSERT_TRUE(m_Rig->ShootProp(3.0f, 0.75f, 0, 10.0f, RAYCAST_TYPE_ALLY_CANNON));
    // The budget of 0 does not spare the drum: a wave without budget still deals its damage, as
    // the check on all three drums shows. What the budget governs is the blast.
    int32_t budget = 0;
    BreakableObjMgr_ApplyExplosionWave(0, 6.0f, 0.75f, 0.0f, 1.0f, 0, 10.0f, 1.0f, 0.0f, &budget);
    EXPECT_TRUE(BreakableRig::SceneObjects<ExplosionWave>().empty());
    // By now drum 2 has died to the partner's cannon and drum 3 to a wave, both without spawning a
    // wave. Player 1's shot at drum 1 is the one that does, and the wave carries that player as
    // its source.
    ASSERT_TRUE(m_Rig->ShootProp(0.0f, 0.75f, 1, 10.0f));
    const auto waves = BreakableRig::SceneObjects<ExplosionWave>();
    ASSERT_EQ(waves.size(), 1u);
    EXPECT_EQ(waves[0]->GetSource(), 1);
    EXPECT_EQ(waves[0]->GetKind(), 0);
    EXPECT_FLOAT_EQ(waves[0]->GetDamage(), 300.0f);
    EXPECT_FLOAT_EQ(waves[0]->GetMaxRadius(), 6.0f);
    EXPECT_FLOAT_EQ(waves[0]->GetGrowth(), 1.0f);
    EXPECT_EQ(waves[0]->GetHitBudget(), 0);
    for (BreakableObj* drum : m_Held) EXPECT_TRUE(drum->IsDead());
    EXPECT_EQ(m_Rig->CountCommand(1, breakables::kCmdAddScore), 1);
    const std::vector<std::pair<int32_t, int32_t>> events = {{22, 0}, {43, 0}};
    // Three drums died, yet each event appears once, and the score above was paid to player 1
    // once: the deaths by cannon and by foreign wave add nothing to either.
    EXPECT_EQ(m_Rig->Achievements(), events);
}

TEST_F(BreakableDrum, WaveBudgetIsOneInTheEarlyScenesOfStageTwo) {
    struct Case {
        int32_t stage, scene, budget;
    };
    int32_t id = 1;
    // Scenes 3 and 4 of stage 2 sit on either side of the limit, and stage 1 with a low scene
    // number shows that the scene alone does not decide.
    for (const Case c : {Case{2, 0, 1}, Case{2, 3, 1}, Case{2, 4, 0}, Case{1, 2, 0}}) {
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        AddDrum(id, 0.0f);
        m_Rig->Frame();
        BreakableRig::ShotAt(Prop(*m_Rig, id), D3DXVECTOR3(0, 0.75f, 0.4f), 0, 10.0f);
        const auto waves = BreakableRig::SceneObjects<ExplosionWave>();
        ASSERT_FALSE(waves.empty());
        EXPECT_EQ(waves.back()->GetHitBudget(), c.budget) << c.stage << " " << c.scene;
        // Takes the wave out before the next case, so that it cannot strike the next drum and the
        // last wave in the scene is the one just spawned.
        waves.back()->RemoveFromScene();
        m_Rig->Frame();
        ++id;
    }
}

TEST_F(BreakableDrum, AWaveBlastInTheEarlyScenesOfStageTwoDrawsWithPriorityOne) {
    struct Case {
        int32_t stage, scene;
        bool shot;
        int32_t sortGroupOn;
    };
    // All three conditions must hold for the priority: stage 2, a scene up to 3, and a wave as the
    // cause. The last three cases each break one of them.
    const Case cases[] = {{2, 3, false, 1}, {2, 0, false, 1}, {2, 3, true, 0}, {2, 4, false, 0}, {1, 2, false, 0}};
    int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.scene << (c.shot ? " shot" : " wave"));
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        // Drums stand 40 apart, so a wave from one case does not reach a drum of another.
        const float x = 40.0f * static_cast<float>(id);
        AddDrum(id, x);
        m_Rig->Frame();
        if (c.shot) {
            BreakableRig::ShotAt(Prop(*m_Rig, id), D3DXVECTOR3(x, 0.75f, 0.4f), 0, 10.0f);
        } else {
            int32_t budget = 1;
            BreakableObjMgr_ApplyExplosionWave(0, x, 0.75f, 0.0f, 3.0f, 0, 10.0f, 1.0f, 0.0f, &budget);
        }
        std::vector<PlixEffect*> blasts;
        // A drum's blast is told from other effects by its blast light of type 1. The count must
        // be one, so the blast and any wave are removed before the next case.
        for (PlixEffect* effect : BreakableRig::SceneObjects<PlixEffect>())
            if (effect->GetBlastLight().type == 1) blasts.push_back(effect);
        ASSERT_EQ(blasts.size(), 1u);
        EXPECT_EQ(blasts[0]->m_SortGroupOn, c.sortGroupOn);
        if (c.sortGroupOn != 0) {
            EXPECT_EQ(blasts[0]->m_SortGroup, 1);
        }
        blasts[0]->RemoveFromScene();
        for (ExplosionWave* wave : BreakableRig::SceneObjects<ExplosionWave>()) wave->RemoveFromScene();
        m_Rig->Frame();
        ++id;
    }
}

TEST_F(BreakableDrum, NoBlastWhenTheWaveHadNoFullReactionsLeft) {
    AddDrum(1, 0.0f);
    AddDrum(2, 30.0f);
    m_Rig->Frame();
    // The drum without a blast comes first on purpose of order: EffectStarted asks about the whole
    // rig, so once the other drum has started effect 253 its absence could not be checked. The
    // drums are 30 apart and the wave is small, so the first wave leaves drum 1 alone.
    int32_t budget = 0;
    BreakableObjMgr_ApplyExplosionWave(0, 30.0f, 0.75f, 0.0f, 3.0f, 0, 10.0f, 1.0f, 0.0f, &budget);
    EXPECT_TRUE(m_Held[1]->IsWaveBudgetExhausted());
    EXPECT_TRUE(m_Held[1]->IsDead());
    m_Rig->Frames(2);
    EXPECT_FALSE(m_Rig->EffectStarted(253));
    budget = 1;
    BreakableObjMgr_ApplyExplosionWave(0, 0.0f, 0.75f, 0.0f, 3.0f, 0, 10.0f, 1.0f, 0.0f, &budget);
    EXPECT_FALSE(m_Held[0]->IsWaveBudgetExhausted());
    EXPECT_TRUE(m_Held[0]->IsDead());
    m_Rig->Frames(2);
    EXPECT_TRUE(m_Rig->EffectStarted(253));
    // A wave's kill sets off no further wave.
    EXPECT_TRUE(BreakableRig::SceneObjects<ExplosionWave>().empty());
    const BreakableObjSimpleBase* drum = static_cast<BreakableObjSimpleBase*>(m_Held[0]);
    // A group and mask of 0 match nothing in Bullet's filter, and the entity is hidden, so the
    // dead drum neither collides nor shows while the test still holds it.
    EXPECT_EQ(drum->GetBody()->GetMask(), 0u);
    EXPECT_EQ(drum->GetBody()->GetGroup(), 0u);
    EXPECT_FALSE(drum->GetEntity()->IsVisible());
}

TEST_F(BreakableDrum, BreakSoundAtMostOncePer500Ms) {
    testsupport::ManualClock clock;
    // The time of the last break sound is shared by all drums and outlives them, so it is cleared
    // before the clock starts at a known value.
    BreakableOildrum_ResetBreakSoundTime();
    struct Step {
        uint64_t ms;
        int32_t sounds;
    };
    int32_t id = 1;
    // The interval counts from the last sound played, not from the last break: 1100 and 1499 are
    // silent, and 1500 sounds although a drum broke 1 ms earlier. After that 1600 is silent and
    // 2100, 600 ms on, sounds again.
    for (const Step s : {Step{1000, 1}, Step{1100, 1}, Step{1499, 1}, Step{1500, 2}, Step{1600, 2}, Step{2100, 3}}) {
        clock.SetMs(s.ms);
        AddDrum(id, 0.0f);
        BreakableObjMgr_Break(id, 2);
        EXPECT_EQ(m_Rig->CountSounds(SoundCue(3, 33)), s.sounds) << s.ms;
        ++id;
    }
    m_Game.stage = 2;
    m_Game.scene = 4;
    // Far enough past 2100 that the interval does not silence this break, so the last play
    // recorded is this drum's, at the lower volume of 0.85.
    clock.SetMs(5000);
    AddDrum(id, 0.0f);
    BreakableObjMgr_Break(id, 2);
    EXPECT_FLOAT_EQ(m_Rig->sounds.plays.back().second, 0.85f);
}

TEST_F(BreakableDrum, VariantsPickTheirModelsAndOthersHaveNone) {
    EXPECT_NE(AddDrum(1, 0.0f, 0)->GetEntity(), nullptr);
    EXPECT_NE(AddDrum(2, 3.0f, 1)->GetEntity(), nullptr);
    // Variant 2 has no model, but the drum still exists, accepts both breaks and dies at stage 2,
    // so code using a drum's entity has to expect null.
    BreakableObjSimpleBase* odd = AddDrum(3, 6.0f, 2);
    EXPECT_EQ(odd->GetEntity(), nullptr);
    BreakableObjMgr_Break(3, 1);
    EXPECT_EQ(odd->GetEntity(), nullptr);
    BreakableObjMgr_Break(3, 2);
    EXPECT_TRUE(odd->IsDead());
    // The damaged model is made under draw flag 0 = 8, which is restored afterwards.
    const int32_t before = SceneMgr_GetDrawFlag(0);
    // If the flag were already 8, the later checks could not tell a changed flag from an unchanged
    // one.
    ASSERT_NE(before, 8);
    auto* drum = static_cast<BreakableObjSimpleBase*>(m_Held[0]);
    EXPECT_EQ(drum->GetEntity()->GetDrawFlags(), before);
    BreakableObjMgr_Break(1, 1);
    EXPECT_EQ(drum->GetStage(), 1);
    ASSERT_NE(drum->GetEntity(), nullptr);
    EXPECT_EQ(drum->GetEntity()->GetDrawFlags(), 8);
    EXPECT_EQ(SceneMgr_GetDrawFlag(0), before);
}

// Without their banks the props show nothing and play nothing, and every path still runs.
TEST(BreakableBanks, MissingModelsMotionsAndEffectsGiveNothing) {
    // The argument false builds the rig without banks. Bodies do not depend on them, which is why
    // each prop still has one and can be hit by a cast.
    BreakableRig rig(false);
    rig.DifficultyTable("BreakableCrate", 0.0f, 0.0f, 10);
    BreakableObjMgr_AddBarricade(1, 0, 0, 0);
    BreakableObjMgr_AddCrate(2, 5, 0, 0);
    BreakableObjMgr_AddOfficePlant(3, -5, 0, 0);
    BreakableObjMgr_AddChainPiece(4, 0, 5, 0, 0, 0, 0, 0, 0, 0, true);
    for (const int32_t id : {1, 2, 3, 4}) {
        ASSERT_NE(Prop(rig, id), nullptr) << id;
        EXPECT_EQ(Prop(rig, id)->GetEntity(), nullptr) << id;
        EXPECT_NE(Prop(rig, id)->GetBody(), nullptr) << id;
    }
    rig.Frame();
    ASSERT_TRUE(rig.ShootProp(5.0f, 0.75f, 0, 50.0f));  // the crate breaks into model-less pieces
    EXPECT_EQ(BreakableRig::SceneObjects<FragmentCollsion>().size(), 5u);
    // The crate is left out because the shot has already broken it, and the chain piece because a
    // break does nothing to it.
    for (const int32_t id : {1, 3}) {
        BreakableObjMgr_Break(id, 1);
        BreakableObjMgr_Break(id, 2);
        EXPECT_EQ(Prop(rig, id)->GetStage(), 2) << id;
        EXPECT_EQ(Prop(rig, id)->GetEntity(), nullptr) << id;
    }
    rig.Frames(3);
    // Effect 163 is the flash that the chain piece was asked for with its last argument; without
    // the bank it never starts.
    EXPECT_FALSE(rig.EffectStarted(163));
}

// --- signboard, plant, cone, chain piece ---

TEST(BreakableSignboard, OnlyTheFirstHitActsBeyondItsSound) {
    BreakableRig rig;
    rig.DifficultyTable("BreakableSignboard", 10.0f, 10.0f, 5);
    BreakableObjMgr_AddSignBoard(1, 0, 0, 0);
    BreakableObjSimpleBase* sign = Prop(rig, 1);
    rig.Frame();
    ASSERT_TRUE(rig.ShootProp(0.0f, 1.4f, 0, 2.0f));
    EXPECT_FLOAT_EQ(sign->GetHp(), 11.0f);
    // Six more hits of 50, half of them from the partner's cannon, would each be enough to break
    // the sign, yet its HP stays at 13 - 2 = 11.
    for (int32_t i = 0; i < 3; ++i) {
        BreakableRig::ShotAt(sign, D3DXVECTOR3(0, 1.4f, 0.1f), 0, 50.0f);
        BreakableRig::ShotAt(sign, D3DXVECTOR3(0, 1.4f, 0.1f), 0, 50.0f, RAYCAST_TYPE_ALLY_CANNON);
    }
    EXPECT_FLOAT_EQ(sign->GetHp(), 11.0f);
    EXPECT_TRUE(rig.players.commands.empty());
    // One sound for the first hit and one for each of the six ignored ones. The partner's shells
    // sound here too, unlike on the cone.
    EXPECT_EQ(rig.CountSoundsIn(SoundCue(8, 33), 7), 7);
}

TEST(BreakablePlant, LeafStatesAndTheirTimers) {
    BreakableRig rig;
    BreakableObjMgr_AddOfficePlant(1, 0, 0, 0);
    auto* plant = static_cast<BreakableOfficePlant*>(rig.Only(1));
    ASSERT_NE(plant, nullptr);
    ASSERT_NE(plant->GetLeavesCollision(), nullptr);
    EXPECT_EQ(plant->GetLeavesBody()->GetGroup(), breakables::kStaticObstacleGroup);
    EXPECT_EQ(plant->GetEntity()->GetLayerOverride(), 1);
    // Hands a hit to the leaves' own collision, apart from the plant's main body. The leaf state
    // is checked after the next frame, so each use is followed by one.
    const auto hitLeaves = [&] {
        Contact hit{};
        hit.point = D3DXVECTOR3(0.0f, 1.19f, 0.3f);
        hit.normal = D3DXVECTOR3(0, 0, 1);
        hit.secondBody = plant->GetLeavesBody();
        ShotHitInfo shot;
        shot.damage = 100.0f;
        plant->GetLeavesCollision()->CallHitDelegates(RAYCAST_TYPE_PLAYER, hit, &shot);
    };
    rig.Frame();
    EXPECT_EQ(plant->GetLeafState(), BreakableOfficePlant::kLeavesIdle);
    hitLeaves();
    rig.Frame();
    EXPECT_EQ(plant->GetLeafState(), BreakableOfficePlant::kLeavesShaking);
    EXPECT_FLOAT_EQ(plant->GetHp(), 100.0f);  // the leaves take no damage
    // Counted from the frame that started it, the shake still runs after 34 frames and is over
    // after 36.
    rig.Frames(33);
    EXPECT_EQ(plant->GetLeafState(), BreakableOfficePlant::kLeavesShaking);
    rig.Frames(2);
    EXPECT_EQ(plant->GetLeafState(), BreakableOfficePlant::kLeavesIdle);

    // A second hit within 5 frames of the shake does not harden it; a later one does.
    hitLeaves();
    rig.Frame();
    // The second hit arrives 3 frames into the shake and is processed on the 4th, too early to
    // count. The third is processed on the 8th and hardens it.
    rig.Frames(2);
    hitLeaves();
    rig.Frame();
    EXPECT_EQ(plant->GetLeafState(), BreakableOfficePlant::kLeavesShaking);
    rig.Frames(3);
    hitLeaves();
    rig.Frame();
    EXPECT_EQ(plant->GetLeafState(), BreakableOfficePlant::kLeavesShakingHard);
    // The hard shake plays as a loop that further hits could keep going; without one the loop flag
    // is cleared, and the leaves come to rest once the motion has run out.
    EXPECT_TRUE(plant->GetEntity()->GetBaseSlot(0).loop != 0);
    rig.Frames(5);
    EXPECT_EQ(plant->GetEntity()->GetBaseSlot(0).loop, 0);  // no hit by frame 5: the loop stops
    rig.Frames(10);
    EXPECT_EQ(plant->GetLeafState(), BreakableOfficePlant::kLeavesIdle);

    BreakableObjMgr_Break(1, 2);
    EXPECT_EQ(plant->GetLeafState(), BreakableOfficePlant::kLeavesBroken);
    // Broken is final for the leaves: a hit after the break does not start the shake again.
    hitLeaves();
    rig.Frame();
    EXPECT_EQ(plant->GetLeafState(), BreakableOfficePlant::kLeavesBroken);
}

TEST(BreakableCone, AchievementEventsOnce) {
    BreakableRig rig;
    rig.DifficultyTable("BreakableCone", 0.0f, 0.0f, 5);
    BreakableObjMgr_AddCone(1, 0, 0, 0);
    rig.Frame();
    ASSERT_TRUE(rig.ShootProp(0.0f, 0.55f, 0, 10.0f));
    // The shot has already brought the cone to stage 2, so this script break must be ignored and
    // repeat neither the events nor the break sound.
    BreakableObjMgr_Break(1, 2);
    const std::vector<std::pair<int32_t, int32_t>> events = {{21, 0}, {22, 0}};
    EXPECT_EQ(rig.Achievements(), events);
    EXPECT_EQ(rig.CountSounds(SoundCue(8, 49)), 1);
}

TEST(BreakableChain, ImpulseFlashWaveDamageOffAndNothingBreaksIt) {
    for (const bool flash : {false, true}) {
        BreakableRig rig;
        rig.Script("BLAST_LIGHT_FRAME = 10 BLAST_LIGHT_COLOR = 0xFF8000");
        BreakableObjMgr_AddChainPiece(1, 0, 0, 0, 0, 0, 0, 0.0f, 50.0f, 0.0f, flash);
        BreakableObjSimpleBase* link = Prop(rig, 1);
        ASSERT_NE(link, nullptr);
        // Read straight after the piece is added, before a frame lets gravity change the speed.
        EXPECT_NEAR(LinearVelocity(link).y, 10.0f, 1e-3f) << flash;  // 50 on mass 5
        EXPECT_FALSE(link->IsWaveDamageEnabled());
        EXPECT_FLOAT_EQ(link->GetHp(), 100.0f);
        EXPECT_EQ(link->GetScore(), 100);
        EXPECT_EQ(link->GetCollision()->GetObstacleKind(), 14);
        rig.Frames(2);
        EXPECT_EQ(rig.EffectStarted(163), flash);

        BreakableRig::ShotAt(link, D3DXVECTOR3(0, 0.3f, 0.1f), 0, 500.0f);
        BreakableRig::ShotAt(link, D3DXVECTOR3(0, 0.3f, 0.1f), 0, 500.0f, RAYCAST_TYPE_ALLY_CANNON);
        BreakableObjMgr_Break(1, 2);
        int32_t budget = 3;
        BreakableObjMgr_ApplyExplosionWave(0, 0, 0, 0, 100.0f, 0, 500.0f, 1.0f, 0.0f, &budget);
        // With wave damage off, the wave passes the piece without spending any of its budget, so
        // other props would still get their full reaction.
        EXPECT_EQ(budget, 3);
        EXPECT_FLOAT_EQ(link->GetHp(), 100.0f);
        EXPECT_FALSE(link->IsDead());
        EXPECT_TRUE(rig.players.commands.empty());
        // Switched on by the script, a wave changes only its HP.
        BreakableObjMgr_SetEnableDamageByEnergyWave(1, true);
        BreakableObjMgr_ApplyExplosionWave(0, 0, 0, 0, 100.0f, 0, 30.0f, 1.0f, 0.0f, &budget);
        // 100 - 30 = 70. No shot or script break has touched the HP before this.
        EXPECT_FLOAT_EQ(link->GetHp(), 70.0f);
        EXPECT_FALSE(link->IsDead());
    }
}

}  // namespace
