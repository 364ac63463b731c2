/*
 * Fires the enemy cannon, the enemy light gun and the tower's thunder shot inside a test rig, and
 * checks a node component that strips rotation. Most tests build a fresh rig, fire, step it by
 * Frame or Frames and then compare what the rig has recorded, namely damage calls and sounds.
 * Firing hands back no shot, so shots are looked up afterwards through SureHitBullets or
 * OnlyThunder. A finished shot vanishes from those lookups, which is how the tests see the end of
 * its life, and a pointer taken earlier must not be read after that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/boss/tower_services.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/light_gun_aim.h"
#include "enemy/weapon/owner_node_rotation_cleaner.h"
#include "enemy/weapon/tower_thunder_bullet.h"
#include "enemy/weapon/weapon_cannon.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/gun_fixture.h"
#include "support/framework/print_capture.h"
#include "support/scene/cam_ctrl_rig.h"

using testsupport::GunFixture;
using testsupport::IdentityMatrix;
using testsupport::SureHitBullets;
using testsupport::Tracers;

namespace {

TEST(EnemyCannon, NoFeignFireAndASilentShot) {
    GunFixture f;
    auto* cannon = new WeaponCannon(f.form, 0, IdentityMatrix());
    cannon->StartFeignAttack();
    // Twenty frames of feigning leave neither a tracer nor a sound. This also ensures that the
    // empty sound list checked after the attack speaks for the real shot alone.
    f.rig.Frames(20);
    EXPECT_TRUE(Tracers().empty());
    EXPECT_TRUE(f.rig.sounds.plays.empty());
    cannon->SetTargetPoint(0.3f, 0.0f);
    cannon->Attack(0);
    ASSERT_EQ(SureHitBullets().size(), 1u);
    EXPECT_TRUE(f.rig.sounds.plays.empty()) << "no sound at firing";
    BulletEnsureHit* shell = SureHitBullets()[0];
    EXPECT_NEAR(shell->GetPosition().z, -50.0f, 1e-4f) << "from the cannon's own origin";
    EXPECT_NEAR(shell->GetPosition().y, 0.0f, 1e-4f);
    EXPECT_EQ(shell->GetDamage(), 7) << "the per-stage power";
    EXPECT_EQ(shell->GetPlayer(), 1);
    // The forty frames cover the arrival and some time beyond it, so exactly one damage call and
    // one impact sound also mean that the hit does not repeat.
    f.rig.Frames(40);
    ASSERT_EQ(f.rig.damage.calls.size(), 1u);
    EXPECT_EQ(f.rig.damage.calls[0].source, kDamageSourceBullet);
    EXPECT_EQ(f.rig.sounds.Count(kEnsureHitImpactSound), 1);
}

TEST(EnemyCannon, ZeroDamageFliesSilentlyToItsEnd) {
    struct Case {
        const char* name;
        int32_t kind;
        float power;
    };
    // Damage can become zero in two independent ways: the harmless kind wins over a power of 30
    // that would otherwise hurt, and an ordinary kind 0 carries a power of 0.
    const Case cases[] = {{"attack kind 24", kHarmlessAttackKind, 30.0f}, {"power 0", 0, 0.0f}};
    for (const Case& c : cases) {
        GunFixture f;
        auto* cannon = new WeaponCannon(f.form, 0, IdentityMatrix());
        cannon->SetAttackPower(c.power);
        cannon->SetTargetPoint(0.0f, 0.0f);
        cannon->Attack(c.kind);
        ASSERT_EQ(SureHitBullets().size(), 1u) << c.name;
        BulletEnsureHit* shell = SureHitBullets()[0];
        EXPECT_EQ(shell->GetDamage(), 0) << c.name;
        // After 59 frames the shell is still listed although it has passed z -3, and two frames
        // later it is gone. Its end therefore falls on frame 60 or 61 and comes from its flight
        // running out, not from a hit.
        f.rig.Frames(59);
        ASSERT_EQ(SureHitBullets().size(), 1u) << c.name;
        EXPECT_FALSE(shell->HasHit()) << c.name;
        EXPECT_GT(shell->GetPosition().z, -3.0f) << c.name << ": flew through the arrival depth";
        f.rig.Frames(2);
        EXPECT_TRUE(SureHitBullets().empty()) << c.name;
        EXPECT_TRUE(f.rig.damage.calls.empty()) << c.name;
        EXPECT_EQ(f.rig.sounds.Count(kEnsureHitImpactSound), 0) << c.name;
    }
}

TEST(EnemyCannon, TheShellAlwaysCountsAsABullet) {
    GunFixture f;
    auto* node = new SceneNode(SceneMgr_GetCameraNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{});
    // The shell is built by hand here, without a weapon, to show that the bullet source belongs to
    // the shell itself. The type id passed last comes back as the attacker of the damage call.
    auto* shell = new CannonBullet(KaVector{0, 0, -10, 1}, KaVector{0, 0, -3, 1}, 0, 8, kB2CTypeId);
    node->Attach(shell);
    // The camera node keeps the new node and the node keeps the shell, so the test drops its own
    // references at once and lets the scene carry both through the frames.
    shell->Release();
    node->Release();
    f.rig.Frames(35);
    ASSERT_EQ(f.rig.damage.calls.size(), 1u);
    EXPECT_EQ(f.rig.damage.calls[0].source, kDamageSourceBullet);
    EXPECT_EQ(f.rig.damage.calls[0].attacker, kB2CTypeId);
}

TEST(EnemyCannon, SideCountersApartFromTheGuns) {
    GunFixture f;
    auto* gun = new WeaponEnemyLightGun(f.form, 0, IdentityMatrix());
    auto* cannon = new WeaponCannon(f.form, 0, IdentityMatrix());
    // Both counters are shared state that outlives a single weapon, so they are zeroed before the
    // first shot to make the counts below independent of earlier tests.
    LightGunSideCounters() = SideCounters{};
    CannonSideCounters() = SideCounters{};
    gun->Attack(0);
    gun->Attack(0);
    const SideCounters gunAfter = LightGunSideCounters();
    // The sides are random, so the expected run length is derived from the two gun shots. Targets
    // at x 1 and 2 have a positive product and give a run of 2, while 1 and -2 give a negative
    // product and a new run of 1. This must be read before the cannon fires, while indices 0 and 1
    // are the gun's shells.
    EXPECT_EQ(gunAfter.plusInARow + gunAfter.minusInARow, SureHitBullets()[0]->GetTarget().x * SureHitBullets()[1]->GetTarget().x > 0 ? 2 : 1);
    EXPECT_EQ(CannonSideCounters().plusInARow, 0);
    EXPECT_EQ(CannonSideCounters().minusInARow, 0);
    cannon->Attack(0);
    EXPECT_EQ(CannonSideCounters().plusInARow + CannonSideCounters().minusInARow, 1);
    EXPECT_EQ(LightGunSideCounters().plusInARow, gunAfter.plusInARow);
    EXPECT_EQ(LightGunSideCounters().minusInARow, gunAfter.minusInARow);
    // A run of cannon shots keeps the rule on its own.
    std::string sides;
    // The newest shell is at the back of the list, and its side is noted as a letter. Two equal
    // letters in a row are allowed, a third is not, so RRLLR passes and RRR fails.
    for (int i = 0; i < 30; ++i) {
        cannon->Attack(0);
        sides += SureHitBullets().back()->GetTarget().x >= 0.0f ? 'R' : 'L';
    }
    EXPECT_EQ(sides.find("RRR"), std::string::npos) << sides;
    EXPECT_EQ(sides.find("LLL"), std::string::npos) << sides;
}

// Walks the effects under the camera node and returns the first thunder shot, skipping effects of
// other types. Null means none is in flight, and the pointer is borrowed, not owned.
TowerThunderBullet* OnlyThunder() {
    for (PlixEffect* effect : testsupport::EffectsUnder(SceneMgr_GetCameraNode()))
        if (auto* thunder = dynamic_cast<TowerThunderBullet*>(effect)) return thunder;
    return nullptr;
}

TEST(TowerThunder, FliesLinearlyHitsBothPlayersOnceAndHolds) {
    testsupport::WeaponRig rig(KaVector{5, 0, 0, 1});
    GameSpeed = 0.5f;  // the countdown runs in real time
    // The x of 5 matches the 5 given to the rig, so the shot starts at x 0 in camera space. The z
    // of -22 and the flight time of 20 frames set the path checked below.
    Tower_FireThunderBullet(5.0f, 0.0f, -22.0f, 20.0f, 15.9f);
    TowerThunderBullet* thunder = OnlyThunder();
    ASSERT_NE(thunder, nullptr);
    testsupport::ExpectNear3(thunder->GetPosition(), 0, 0, -22, "the start in camera space");
    const KaVector end = thunder->GetEnd();
    // The end point may be off by up to 0.1 in x and y, so the test reads it from the shot and
    // reuses it later, while z is exactly -2.
    EXPECT_LE(std::fabs(end.x), 0.1f);
    EXPECT_LE(std::fabs(end.y), 0.1f);
    EXPECT_EQ(end.z, -2.0f);
    for (int32_t frame = 1; frame <= 20; ++frame) {
        rig.Frame();
        // The first frame still shows the start, so the progress lags one frame behind: frame 1
        // gives z -22, frame 11 gives -12 and frame 20 gives -3. Arrival follows on frame 21.
        const float t = static_cast<float>(frame - 1) / 20.0f;
        EXPECT_NEAR(thunder->GetPosition().z, -22.0f + 20.0f * t, 1e-3f) << frame;
        EXPECT_NEAR(thunder->GetNode()->GetLocalMatrix().m[14], -22.0f + 20.0f * t, 1e-3f) << frame;
        EXPECT_FALSE(thunder->HasArrived()) << frame;
    }
    EXPECT_TRUE(rig.damage.calls.empty());
    rig.Frame();
    EXPECT_TRUE(thunder->HasArrived());
    ASSERT_EQ(rig.damage.calls.size(), 1u);
    // One call with player 2 covers both players, which is why a single entry is expected and not
    // two.
    EXPECT_EQ(rig.damage.calls[0].player, 2);
    EXPECT_EQ(rig.damage.calls[0].attacker, kTowerTypeId);
    EXPECT_EQ(rig.damage.calls[0].source, kDamageSourceCrackHeavy);
    // The fraction is cut off, not rounded: 15.9 becomes 15.
    EXPECT_EQ(rig.damage.calls[0].damage, 15);
    // Frame 49 still shows the shot resting at its end, and by frame 51 it is gone, without a
    // second damage call.
    rig.Frames(28);
    ASSERT_EQ(OnlyThunder(), thunder) << "lingers at the end";
    testsupport::ExpectNear3(thunder->GetPosition(), end.x, end.y, end.z, "held at the end");
    EXPECT_EQ(rig.damage.calls.size(), 1u);
    rig.Frames(2);
    EXPECT_EQ(OnlyThunder(), nullptr) << "stopped once the remaining time ran out";
    EXPECT_EQ(rig.damage.calls.size(), 1u);
    // The game speed is global, so it is set back for the tests that run afterwards.
    GameSpeed = 1.0f;
}

TEST(TowerThunder, NoDurationArrivesAtOnce) {
    // A negative flight time behaves like zero: the shot arrives and hits on the first frame. The
    // NaN check guards against a progress computed as elapsed time divided by zero.
    for (const float duration : {0.0f, -5.0f}) {
        testsupport::WeaponRig rig;
        Tower_FireThunderBullet(0.0f, 0.0f, -10.0f, duration, 4.0f);
        TowerThunderBullet* thunder = OnlyThunder();
        ASSERT_NE(thunder, nullptr);
        rig.Frame();
        EXPECT_TRUE(thunder->HasArrived()) << duration;
        EXPECT_EQ(rig.damage.calls.size(), 1u) << duration;
        EXPECT_FALSE(std::isnan(thunder->GetPosition().x)) << duration;
    }
}

// A damage no integer holds lands as no damage with a line naming the function; a point or a
// flight time that is no number fires nothing (a NaN time would never run out).
TEST(TowerThunder, HostileNumbersAreRefusedWithAMessage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The last value is 2 to the power of 31, one more than the largest 32-bit signed integer, so
    // it is the smallest positive whole number that no longer fits.
    for (const float damage : {nan, inf, 1e30f, -1e30f, 2147483648.0f}) {
        testsupport::WeaponRig rig;
        testsupport::PrintCapture capture;
        Tower_FireThunderBullet(0.0f, 0.0f, -10.0f, 0.0f, damage);
        ASSERT_NE(OnlyThunder(), nullptr) << damage;
        rig.Frame();
        ASSERT_EQ(rig.damage.calls.size(), 1u) << damage;
        EXPECT_EQ(rig.damage.calls[0].damage, 0) << damage;
        EXPECT_NE(capture.Text().find("Tower_ThunderAttack damage: "), std::string::npos) << capture.Text();
    }
    struct Shot {
        float x, z, duration;
        const char* named;
    };
    // Each shot has one bad number and is otherwise ordinary, so the message must name exactly
    // that argument.
    for (const Shot& shot : {Shot{nan, -10, 20, "Tower_ThunderAttack x: nan refused"},
                             Shot{0, -inf, 20, "Tower_ThunderAttack z: -inf refused"},
                             Shot{0, -10, nan, "Tower_ThunderAttack delay: nan refused"}}) {
        testsupport::WeaponRig rig;
        testsupport::PrintCapture capture;
        Tower_FireThunderBullet(shot.x, 0.0f, shot.z, shot.duration, 4.0f);
        EXPECT_EQ(OnlyThunder(), nullptr) << shot.named;
        EXPECT_NE(capture.Text().find(shot.named), std::string::npos) << capture.Text();
    }
}

TEST(OwnerNodeRotationCleaner, KeepsThePositionAndDropsRotationAndScale) {
    testsupport::WeaponRig rig;
    KaMatrix start = IdentityMatrix();
    auto* parent = new SceneNode(SceneMgr_GetRootNode(), start);
    auto* child = new SceneNode(parent, IdentityMatrix());
    auto* cleaner = new OwnerNodeRotationCleaner("cleaner");
    child->Attach(cleaner);
    cleaner->Release();
    for (int32_t frame = 1; frame <= 6; ++frame) {
        KaMatrix spin;
        KaMatrixIdentity(&spin);
        KaMatrixRotateYAng(&spin, &spin, frame * 3000);
        // Elements 0 to 11 hold the three axis rows, so doubling them scales the parent by 2,
        // while the position in elements 12 to 14 is set separately.
        for (int i = 0; i < 12; ++i) spin.m[i] *= 2.0f;
        spin.m[12] = static_cast<float>(frame), spin.m[13] = 1.0f, spin.m[14] = -4.0f;
        parent->SetLocalMatrix(spin);
        rig.Frame();
        // The frame lets the cleaner work against the parent's new matrix. The child's world
        // matrix is then recomputed before it is read, since it depends on the parent.
        child->UpdateWorldMatrix();
        const KaMatrix& world = child->GetWorldMatrix();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(world.m[row * 4 + column], row == column ? 1.0f : 0.0f, 1e-4f) << frame;
        EXPECT_NEAR(world.m[12], static_cast<float>(frame), 1e-3f) << frame;
        EXPECT_NEAR(world.m[13], 1.0f, 1e-3f) << frame;
        EXPECT_NEAR(world.m[14], -4.0f, 1e-3f) << frame;
    }
    child->Release();
    parent->Release();
}

}  // namespace
