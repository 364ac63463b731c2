// The final boss's weapons: the tank's cannon firing at once or after its charge, the phase states
// that let it fire, the feign bursts of the machine guns only, their pause drawn once, their rays
// hitting what stands in the line, and the robot's light-gun bullet.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/hit_signal.h"
#include "enemy/boss/tyrantor_bullet_light_gun.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/boss/tyrantor_script.h"
#include "enemy/boss/tyrantor_weapons.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/tyrantor_bench.h"
#include "vfx/effect/plix_effect.h"

using testsupport::TyrantorBench;

namespace {

// Each test gets a fresh bench. The phase state is set through a free function that takes no form,
// so every test that attacks sets the state it needs before calling Attack.
class TyrantorWeaponsTest : public ::testing::Test {
protected:
    // The checks run from the outside in because each accessor goes through the one before it:
    // Cannon() dereferences Set(), which dereferences Tank(). A fatal failure here keeps the test
    // body from running, so the bodies use these pointers unchecked.
    void SetUp() override {
        ASSERT_NE(bench.Tank(), nullptr);
        ASSERT_NE(Set(), nullptr);
        ASSERT_NE(Cannon(), nullptr);
        ASSERT_NE(Set()->GetLeftGun(), nullptr);
        ASSERT_NE(Set()->GetRightGun(), nullptr);
    }
    WeaponSet_Tyrantor* Set() { return bench.Tank()->GetWeaponSet(); }
    Cannon_Tyrantor* Cannon() { return Set()->GetCannon(); }
    // The count is cumulative for the bench, so tests compare it with a count taken just before
    // the action.
    int32_t Sounds(int32_t id) { return bench.bench.rig.sounds.Count(id); }
    TyrantorBench bench;
};

TEST_F(TyrantorWeaponsTest, TheFormsWeaponIsTheSetWithItsThreeGuns) {
    EXPECT_EQ(bench.Tank()->GetWeapon(), static_cast<Weapon*>(Set()));
    EXPECT_EQ(Set()->AddWeapon(BODY_PART_TYRANTOR_CANNON_TOP, KaMatrix{}), nullptr);
}

TEST_F(TyrantorWeaponsTest, KindsThreeAndElevenFireAtOnceWithTheirSound) {
    TyrantorForm_SetPhaseState(2);
    for (const int32_t kind : {3, 11}) {
        // Taken inside the loop, so the second kind is measured against the sound the first one
        // already made.
        const int32_t shots = Sounds(0x1000B);
        bench.Tank()->Attack(kind);
        EXPECT_EQ(Sounds(0x1000B), shots + 1) << kind;
        EXPECT_FALSE(Cannon()->IsCharging()) << kind;
        EXPECT_EQ(Cannon()->GetChargeEffect(), nullptr);
    }
}

TEST_F(TyrantorWeaponsTest, OtherKindsChargeAndFireOnceInThe37thUpdate) {
    TyrantorForm_SetPhaseState(1);
    const int32_t charges = Sounds(0x1000A);
    bench.Tank()->Attack(0);
    EXPECT_EQ(Sounds(0x1000A), charges + 1);
    ASSERT_TRUE(Cannon()->IsCharging());
    ASSERT_NE(Cannon()->GetChargeEffect(), nullptr);
    EXPECT_FLOAT_EQ(Cannon()->GetChargeEffect()->m_TimeScale, 1.4f);
    // The charge grows by 1.4 an update: 35 updates give 49.0 and 36 give 50.4. The threshold of
    // 50 is passed here, yet the shot comes only in the next update.
    bench.Frames(36);
    EXPECT_FALSE(Cannon()->HasFired());
    EXPECT_NEAR(Cannon()->GetChargeTime(), 36 * 1.4f, 1e-3f);
    bench.Frame();
    EXPECT_TRUE(Cannon()->HasFired());
    // After 67 updates the charge effect, 1000 frames long at rate 1.4, is far from its end, which
    // takes about 715 updates. The shot alone must therefore not end the charge.
    bench.Frames(30);
    EXPECT_TRUE(Cannon()->HasFired());
    EXPECT_TRUE(Cannon()->IsCharging()) << "the charge lasts while its effect plays";
}

TEST_F(TyrantorWeaponsTest, AChargeWhoseEffectEndsFirstFiresNothing) {
    TyrantorForm_SetPhaseState(2);
    bench.Tank()->Attack(5);
    // One long frame: the glow (1000 frames at rate 1.4) plays out while the charge is still
    // before its first check past 50.
    bench.bench.SetDelta(800.0f);
    bench.Frame();
    // Back to single frames at once, since the loop below counts updates. The long one has already
    // moved the effect by 800 * 1.4 = 1120, past its 1000 frames.
    bench.bench.SetDelta(1.0f);
    int32_t frames = 0;
    // The bound keeps the wait short of the shot: the long frame and 26 more make 27 updates, or
    // 27 * 1.4 = 37.8, still below 50.
    while (Cannon()->IsCharging() && frames < 26) {
        bench.Frame();
        ++frames;
    }
    EXPECT_FALSE(Cannon()->IsCharging());
    EXPECT_EQ(Cannon()->GetChargeEffect(), nullptr);
    // Forty further updates would carry a charge that was still counting well past 50, so a late
    // shot would show here.
    bench.Frames(40);
    EXPECT_FALSE(Cannon()->HasFired());
}

TEST_F(TyrantorWeaponsTest, ASecondAttackRestartsTheCharge) {
    TyrantorForm_SetPhaseState(2);
    bench.Tank()->Attack(0);
    // Three updates more than the 37 a shot needs, so the restart is tested on a cannon that has
    // already fired.
    bench.Frames(40);
    ASSERT_TRUE(Cannon()->HasFired());
    PlixEffect* first = Cannon()->GetChargeEffect();
    // Holding the first effect keeps its memory in use. Otherwise the new effect could be created
    // at the same address and the pointer comparison below would mean nothing.
    first->Grab();
    bench.Tank()->Attack(0);
    EXPECT_NE(Cannon()->GetChargeEffect(), first);
    EXPECT_FALSE(Cannon()->HasFired());
    EXPECT_EQ(Cannon()->GetChargeTime(), 0.0f);
    first->Release();
}

TEST(TyrantorWeapons, TheCannonFiresOnlyInPhaseStatesOneAndTwo) {
    struct Case {
        int32_t state;
        bool fires;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, false}};
    for (const Case& c : cases) {
        // A bench per case, so that a charge begun in state 1 or 2 cannot still be running when
        // the next state is tried.
        TyrantorBench local;
        ASSERT_NE(local.Tank(), nullptr);
        TyrantorForm_SetPhaseState(c.state);
        const int32_t charges = local.bench.rig.sounds.Count(0x1000A);
        local.Tank()->Attack(0);
        EXPECT_EQ(local.Tank()->GetWeaponSet()->GetCannon()->IsCharging(), c.fires) << c.state;
        EXPECT_EQ(local.bench.rig.sounds.Count(0x1000A), charges + (c.fires ? 1 : 0)) << c.state;
    }
}

TEST_F(TyrantorWeaponsTest, FeignAttacksReachOnlyTheMachineGuns) {
    bench.Tank()->StartFeignAttack();
    // Burst states are read straight after the call with no frame between, so both starting and
    // stopping must take effect at once.
    EXPECT_EQ(Set()->GetLeftGun()->GetBurstState(), WeaponEnemyLightGun::kFiring);
    EXPECT_EQ(Set()->GetRightGun()->GetBurstState(), WeaponEnemyLightGun::kFiring);
    EXPECT_EQ(Cannon()->GetBurstState(), WeaponEnemyLightGun::kIdle);
    bench.Tank()->StopFeignAttack();
    EXPECT_EQ(Set()->GetLeftGun()->GetBurstState(), WeaponEnemyLightGun::kIdle);
    EXPECT_EQ(Set()->GetRightGun()->GetBurstState(), WeaponEnemyLightGun::kIdle);
}

TEST_F(TyrantorWeaponsTest, TheBurstPauseIsDrawnOncePerGun) {
    MachineGun_Tyrantor* guns[2] = {Set()->GetLeftGun(), Set()->GetRightGun()};
    float drawn[2];
    for (int32_t i = 0; i < 2; ++i) {
        drawn[i] = guns[i]->m_BurstInterval;
        EXPECT_GE(drawn[i], 20.0f);
        EXPECT_LT(drawn[i], 60.0f);
    }
    bench.Tank()->StartFeignAttack();
    bool paused = false;
    // The loop has to see a pause, because only then has the interval been used and had a chance
    // to be drawn again. The flag latches, as the gun may be firing again by the last frame.
    for (int32_t frame = 0; frame < 300; ++frame) {
        bench.Frame();
        paused = paused || guns[0]->GetBurstState() == WeaponEnemyLightGun::kPausing;
    }
    EXPECT_TRUE(paused);
    // Exact equality is meant: the value must be the same draw, not another one from the range of
    // 20 up to 60.
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(guns[i]->m_BurstInterval, drawn[i]);
}

// Keeps the last hit for checks made after the frame. The type starts as one the test does not
// expect, so it cannot match by default, and the payload is copied so that nothing depends on the
// caller's pointer later.
struct LineRecorder {
    int hits = 0;
    ShotHitInfo last;
    E_RAYCAST_TYPE type = RAYCAST_TYPE_ALLY_CANNON;
    void OnHit(E_RAYCAST_TYPE t, const Contact&, void* data) {
        ++hits;
        type = t;
        last = *static_cast<const ShotHitInfo*>(data);
    }
};

TEST_F(TyrantorWeaponsTest, ABurstHitsTheOwnerOfWhatStandsInItsLine) {
    MachineGun_Tyrantor* gun = Set()->GetLeftGun();
    bench.Tank()->StartFeignAttack();
    int32_t frames = 0;
    // Waits for a frame in which the gun really shoots, so that the muzzle position and direction
    // read next belong to a running burst. The bound turns a gun that stays silent into a failed
    // check instead of an endless loop.
    while (!gun->HasShotThisFrame() && frames < 200) {
        bench.Frame();
        ++frames;
    }
    ASSERT_TRUE(gun->HasShotThisFrame());
    const KaVector at = gun->GetMuzzlePosition();
    const KaVector dir = gun->GetMuzzleDirection();
    const float along = 20.0f;
    KaMatrix place;
    KaMatrixIdentity(&place);
    // The body and the scene node get the same place, 20 times the muzzle direction ahead of the
    // muzzle, so the ray of the next frame meets the box.
    place.m[12] = at.x + dir.x * along;
    place.m[13] = at.y + dir.y * along;
    place.m[14] = at.z + dir.z * along;
    RigidBody* body = bench.bench.world.Box(0.0f, 1.0f, D3DXVECTOR3(place.m[12], place.m[13], place.m[14]), 0x00800000u,
                                            0xFFFFFFFFu, false);
    auto* prop = new CollisionObj(body, 1);
    LineRecorder recorder;
    HitSignal::Connect(prop->GetHitListeners(), HitListener(&recorder, &LineRecorder::OnHit));
    auto* node = new SceneNode(SceneMgr_GetRootNode(), place);
    node->Attach(prop);
    node->UpdateWorldMatrix();
    // Gives up the test's own reference once the node has the object; the listener was connected
    // before that.
    prop->Release();
    bench.Frame();
    EXPECT_EQ(recorder.hits, 1);
    EXPECT_EQ(recorder.type, RAYCAST_TYPE_PLAYER);
    EXPECT_EQ(recorder.last.source, ShotSource::BossMachineGun);
    EXPECT_EQ(recorder.last.player, kShotPlayerNone);
    node->Release();
}

TEST_F(TyrantorWeaponsTest, BulletLightGunLifeAndMotionWithAndWithoutTarget) {
    // The target lies 30 units from the start. At speed 60 the bullet moves 1 a frame and lives 30
    // frames; at 120 it moves 2 and lives 15. Without a target, or at speed 0, it lives the plain
    // 60.
    struct Case {
        bool target;
        float speed;
        float life;
        float step;  // z per frame
    } cases[] = {{false, 60.0f, 60.0f, 1.0f}, {true, 60.0f, 30.0f, 1.0f}, {true, 120.0f, 15.0f, 2.0f},
                 {true, 0.0f, 60.0f, 0.0f},  {false, 0.0f, 60.0f, 0.0f}};
    for (const Case& c : cases) {
        // The constructor takes the speed from this script global, so it must be set before the
        // bullet is made.
        bench.Script(("EX_PARAM4 = " + std::to_string(c.speed)).c_str());
        const KaVector start{0.0f, 5.0f, -10.0f, 1.0f};
        // The length of 2 is deliberate: the velocity must still equal the speed, so the direction
        // has to be normalised.
        const KaVector direction{0.0f, 0.0f, 2.0f, 0.0f};
        const KaVector target{0.0f, 5.0f, 20.0f, 1.0f};
        BulletLightGun* bullet = c.target ? new BulletLightGun(start, direction, target) : new BulletLightGun(start, direction);
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* node = new SceneNode(SceneMgr_GetRootNode(), identity);
        node->Attach(bullet);
        node->Release();
        EXPECT_NEAR(bullet->GetLife(), c.life, 1e-3f) << c.target << " " << c.speed;
        EXPECT_NEAR(bullet->GetVelocity().z, c.speed, 1e-3f);
        bench.Frame();
        EXPECT_NEAR(bullet->GetPosition().z, -10.0f + c.step, 1e-3f) << c.target << " " << c.speed;
        EXPECT_NEAR(bullet->GetLife(), c.life - 1.0f, 1e-3f);
        // One frame has already run, so this leaves a life of 1: for a life of 15, 1 + 13 = 14
        // frames. The two frames after it cross the end.
        bench.Frames(static_cast<int32_t>(c.life) - 2);
        EXPECT_NE(bullet->GetNode(), nullptr) << "alive until its life runs out";
        EXPECT_FALSE(bullet->GetNode()->IsDead());
        bench.Frames(2);
        EXPECT_TRUE(bullet->GetNode() == nullptr || bullet->GetNode()->IsDead()) << c.target << " " << c.speed;
        bullet->Release();
    }
    // A target or speed that is no finite number gives the plain life, never an endless one.
    for (const char* bad : {"EX_PARAM4 = 0/0", "EX_PARAM4 = math.huge", "EX_PARAM4 = 30"}) {
        bench.Script(bad);
        const float inf = std::numeric_limits<float>::infinity();
        // The target is infinitely far in all three cases, so the last one, with an ordinary speed
        // of 30, tests the distance alone.
        auto* bullet = new BulletLightGun(KaVector{0, 0, 0, 1}, KaVector{0, 0, 1, 0}, KaVector{0, 0, inf, 1});
        EXPECT_FLOAT_EQ(bullet->GetLife(), 60.0f) << bad;
        EXPECT_TRUE(std::isfinite(bullet->GetVelocity().z)) << bad;
        bullet->Release();
    }
}

}  // namespace
