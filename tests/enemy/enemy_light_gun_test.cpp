/*
 * Checks the enemy light gun in two modes: the feigned attack, which fires timed bursts of tracers
 * aimed to miss, and the real attack, which spawns one sure-hit bullet at once. Feigned firing is
 * driven by advancing a test rig frame by frame after StartFeignAttack, and the tests read the
 * gun's per-frame shot flag, timer and remaining shots. Real shots need no frame: Attack is called
 * directly and the newest bullet is inspected. Random choices are checked through their allowed
 * regions and side patterns, not exact values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/bullet_light_gun.h"
#include "enemy/weapon/light_gun_aim.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/gun_fixture.h"

using testsupport::GunFixture;
using testsupport::IdentityMatrix;
using testsupport::MuzzleTowardsPlusZ;
using testsupport::SureHitBullets;
using testsupport::Tracers;

namespace {

// Frames (1-based, after the start) in which the gun fired, over `frames` frames.
std::vector<int32_t> ShotFrames(GunFixture& f, WeaponEnemyLightGun* gun, int32_t frames) {
    std::vector<int32_t> shots;
    for (int32_t i = 1; i <= frames; ++i) {
        f.rig.Frame();
        // The flag describes the frame just run, so it has to be read after each Frame call.
        // Numbering restarts with each call of this helper, so a second call in one test counts
        // from its own first frame.
        if (gun->HasShotThisFrame()) shots.push_back(i);
    }
    return shots;
}

TEST(EnemyLightGun, BurstCycleOverFrames) {
    GunFixture f;
    auto* gun = new WeaponEnemyLightGun(f.form, 0, IdentityMatrix());
    gun->m_BurstInterval = 6.0f;
    EXPECT_EQ(gun->GetShotsLeft(), 3);
    gun->StartFeignAttack();
    EXPECT_EQ(gun->GetBurstState(), WeaponEnemyLightGun::kFiring);
    // The offset is read right after the start, before any frame runs, which shows that starting
    // already picks one.
    const KaVector firstOffset = gun->GetMissOffset();
    // Three shots 4 frames apart; a 6-frame pause, one frame to end it and the next burst fires.
    const std::vector<int32_t> expected = {1, 5, 9, 16, 20, 24, 31};
    EXPECT_EQ(ShotFrames(f, gun, 31), expected);
    EXPECT_EQ(f.rig.sounds.Count(kLightGunShotSound), 7);
    EXPECT_EQ(gun->GetBurstState(), WeaponEnemyLightGun::kFiring);
    // The seventh shot, in frame 31, opens the third burst, so two of its three shots remain.
    EXPECT_EQ(gun->GetShotsLeft(), 2);
    const KaVector laterOffset = gun->GetMissOffset();
    EXPECT_FALSE(firstOffset.x == laterOffset.x && firstOffset.y == laterOffset.y) << "a new offset per burst";
    gun->StopFeignAttack();
    // Twelve frames is longer than the widest gap in this cycle, the 7 frames from shot 9 to shot
    // 16, so silence here can't be just a pause.
    EXPECT_TRUE(ShotFrames(f, gun, 12).empty());
}

TEST(EnemyLightGun, ARestartContinuesTheInterruptedBurst) {
    GunFixture f;
    auto* gun = new WeaponEnemyLightGun(f.form, 0, IdentityMatrix());
    gun->m_BurstInterval = 6.0f;
    gun->StartFeignAttack();
    EXPECT_EQ(ShotFrames(f, gun, 2), std::vector<int32_t>{1});
    gun->StopFeignAttack();
    // Frames that pass while the gun is stopped neither fire nor use up the wait for the next
    // shot; otherwise the first shot after the restart would come sooner than frame 3.
    EXPECT_TRUE(ShotFrames(f, gun, 10).empty());
    EXPECT_EQ(gun->GetShotsLeft(), 2);
    const KaVector before = gun->GetMissOffset();
    gun->StartFeignAttack();
    const KaVector after = gun->GetMissOffset();
    EXPECT_FALSE(before.x == after.x && before.y == after.y) << "a restart picks a new offset";
    // The timer kept its 3 frames: the burst's two remaining shots, the pause, a new burst.
    const std::vector<int32_t> expected = {3, 7, 14};
    EXPECT_EQ(ShotFrames(f, gun, 14), expected);
}

TEST(EnemyLightGun, AZeroIntervalRestartsTwoFramesAfterTheLastShot) {
    GunFixture f;
    auto* gun = new WeaponEnemyLightGun(f.form, 0, IdentityMatrix());
    gun->StartFeignAttack();
    // The interval keeps its constructed value here. The gap from 9 to 11 means a pause still
    // takes one frame, after which the next frame fires; spacing inside a burst stays at 4.
    const std::vector<int32_t> expected = {1, 5, 9, 11, 15, 19, 21};
    EXPECT_EQ(ShotFrames(f, gun, 21), expected);
}

TEST(EnemyLightGun, HoldTestByStateAimAndFacing) {
    struct Case {
        const char* name;
        int32_t state;
        bool aim;
        int target;  // 0 none, 1 camera, 2 another entity
        float muzzleDegrees;
        int32_t facingCheck;
        bool fires;
    };
    // The facing test blocks a shot only when the state is not 0, aiming is on, the check is on
    // and the target is the camera. Each 90-degree case switches off one of these and must
    // therefore fire. The 29 and 31 degree cases sit on either side of the limit. Aiming without a
    // target blocks the shot even with the muzzle at 0 degrees.
    const Case cases[] = {
        {"state none fires unfacing", 0, true, 1, 90, 1, true},
        {"no aim fires", 1, false, 1, 90, 1, true},
        {"facing within 29.98 degrees", 1, true, 1, 29, 1, true},
        {"not facing at 31 degrees", 1, true, 1, 31, 1, false},
        {"facing check off", 1, true, 1, 90, 0, true},
        {"another target counts as faced", 1, true, 2, 90, 1, true},
        {"no target while aiming waits", 1, true, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps the state, target and timer of one case out of the next.
        GunFixture f;
        AimTargetEntity other(f.form, 0);
        auto* gun = new WeaponEnemyLightGun(f.form, 0, MuzzleTowardsPlusZ(c.muzzleDegrees));
        gun->m_FacingCheck = c.facingCheck;
        f.form->SetState(c.state);
        f.form->aimEnabled = c.aim;
        f.form->aimTarget = c.target == 1 ? static_cast<AimTarget*>(AimTargetCamera::GetInstance())
                            : c.target == 2 ? static_cast<AimTarget*>(&other)
                                            : nullptr;
        gun->StartFeignAttack();
        // Three frames is less than the 4-frame shot spacing, so a firing case shows at most one
        // shot.
        const std::vector<int32_t> shots = ShotFrames(f, gun, 3);
        EXPECT_EQ(!shots.empty(), c.fires) << c.name;
        if (c.fires) continue;
        // While held, the gun lets its timer run out but spends no shot, so the burst is still
        // whole when the hold ends.
        EXPECT_LE(gun->GetShotTimer(), 0.0f) << c.name;
        EXPECT_EQ(gun->GetShotsLeft(), 3) << c.name;
        // Facing the camera at last fires in that very frame.
        f.form->aimTarget = AimTargetCamera::GetInstance();
        // With the check off, the 31-degree case is no longer held; the camera target set above
        // does the same for the case that had no target.
        gun->m_FacingCheck = 0;
        EXPECT_EQ(ShotFrames(f, gun, 1), std::vector<int32_t>{1}) << c.name;
        f.form->aimTarget = nullptr;
    }
}

TEST(EnemyLightGun, TracerKindByAim) {
    GunFixture f;
    AimTargetEntity other(f.form, 0);
    // Moving the enemy to x = 4 makes the muzzle and entity positions below distinguishable from
    // the origin, where the camera is.
    f.enemy->SetPosition(KaVector{4, 0, -50, 1});
    f.rig.Frame();
    struct Case {
        const char* name;
        bool aim;
        AimTarget* target;
    };
    const Case cases[] = {{"camera", true, AimTargetCamera::GetInstance()}, {"entity", true, &other}, {"none", false, nullptr}};
    for (const Case& c : cases) {
        auto* gun = new WeaponEnemyLightGun(f.form, 0, IdentityMatrix());
        f.form->aimEnabled = c.aim;
        f.form->aimTarget = c.target;
        // The identity muzzle points along +Y, not at the camera, so the camera case would be held
        // with the check on.
        gun->m_FacingCheck = 0;
        // Tracers are counted per case, and only the newest is examined, because those of earlier
        // cases may still exist.
        const size_t before = Tracers().size();
        gun->StartFeignAttack();
        f.rig.Frame();
        const std::vector<LightGunTracer*> tracers = Tracers();
        ASSERT_EQ(tracers.size(), before + 1) << c.name;
        LightGunTracer* tracer = tracers.back();
        EXPECT_NEAR(tracer->GetPosition().x, 4.0f, 1e-4f) << c.name << ": at the muzzle";
        if (c.target == AimTargetCamera::GetInstance()) {
            auto* toCamera = dynamic_cast<BulletLightGunToCamera*>(tracer);
            ASSERT_NE(toCamera, nullptr) << c.name;
            // The tracer carries the gun's current miss offset, which stays unchanged through the
            // burst's first shot.
            EXPECT_EQ(toCamera->GetAimOffset().x, gun->GetMissOffset().x);
            // From (4, 0, -50) to the origin the unit direction has z of about 0.997, so the small
            // miss offset leaves it well above 0.9.
            EXPECT_GT(toCamera->GetDirection().z, 0.9f) << "towards the camera at the origin";
        } else if (c.target != nullptr) {
            auto* toTarget = dynamic_cast<BulletLightGunTarget*>(tracer);
            ASSERT_NE(toTarget, nullptr) << c.name;
            EXPECT_NEAR(toTarget->GetTargetPoint().x, 4.0f, 1e-4f) << "the entity's own node";
        } else {
            auto* forward = dynamic_cast<BulletLightGunForward*>(tracer);
            ASSERT_NE(forward, nullptr) << c.name;
            EXPECT_NEAR(forward->GetDirection().y, 1.0f, 1e-5f) << "along the muzzle's +Y";
            EXPECT_NEAR(forward->GetVelocity().y, 100.0f, 1e-3f);
        }
        // The gun is stopped and released, and one more frame is run, so that it can't add a
        // tracer to the next case's count.
        gun->StopFeignAttack();
        gun->Release();
        f.rig.Frame();
    }
}

TEST(EnemyLightGun, MissOffsetRegionsInFrontOfAndBehindTheCamera) {
    testsupport::WeaponRig rig;
    // Order is left, top, right, bottom; an offset on a corner counts for both of its edges.
    int32_t edges[4] = {0, 0, 0, 0};
    int32_t sides[3] = {0, 0, 0};  // left, above, right
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        // Seeding each round makes a failure repeatable from the seed printed in the message.
        rig.Seed(seed);
        const KaVector front = ChooseLightGunMissOffset(-5.0f);
        EXPECT_EQ(front.z, 0.0f);
        const bool onX = std::fabs(std::fabs(front.x) - 0.5f) < 1e-6f, onY = std::fabs(std::fabs(front.y) - 0.5f) < 1e-6f;
        EXPECT_TRUE(onX || onY) << "on the border of the unit square, seed " << seed;
        EXPECT_LE(std::fabs(front.x), 0.5f);
        EXPECT_LE(std::fabs(front.y), 0.5f);
        if (onX) ++edges[front.x < 0 ? 0 : 2];
        if (onY) ++edges[front.y > 0 ? 1 : 3];
        // A depth of 0 already counts as behind. Offsets then fall in a strip on the left or
        // right, 1.5 to 2 from the centre, or above at x of exactly 0.75 either way.
        const KaVector behind = ChooseLightGunMissOffset(0.0f);
        if (behind.x <= -1.5f) {
            EXPECT_GT(behind.x, -2.0f);
            EXPECT_GE(behind.y, -0.5f);
            EXPECT_LT(behind.y, 0.5f);
            ++sides[0];
        } else if (behind.x >= 1.5f) {
            EXPECT_LT(behind.x, 2.0f);
            ++sides[2];
        } else {
            EXPECT_EQ(std::fabs(behind.x), 0.75f) << seed;
            EXPECT_GE(behind.y, 0.5f);
            EXPECT_LT(behind.y, 0.75f);
            ++sides[1];
        }
    }
    // Bounds alone would pass if one region were always chosen, so each edge and side must turn up
    // within the 200 seeds.
    for (int32_t count : edges) EXPECT_GT(count, 0);
    for (int32_t count : sides) EXPECT_GT(count, 0);
}

TEST(EnemyLightGun, RealShotAimPointVictimAndDamage) {
    GunFixture f;
    auto* gun = new WeaponEnemyLightGun(f.form, 0, IdentityMatrix());
    struct Case {
        const char* name;
        float targetX, targetY;  // -1000 keeps the random point
        int32_t player;
        float power;
        int32_t expectedPlayer;  // -1: by side
        int32_t damage;
    };
    // A player of -1 lets the aim point's side decide: x of 0 or more gives player 1, otherwise 0.
    // A stored player overrides this, as in the third case, where x = 0.4 would give 1 but 0 is
    // expected. Power -1 yields 7, 12.9 is cut to 12, and 0 is a real power giving no damage.
    const Case cases[] = {
        {"set point, right side", 0.4f, 0.1f, -1, -1.0f, 1, 7},
        {"set point, left side", -0.4f, 0.1f, -1, 12.9f, 0, 12},
        {"stored player wins", 0.4f, 0.1f, 0, 3.0f, 0, 3},
        {"both players", -0.4f, 0.1f, 2, 0.0f, 2, 0},
        {"marker restores the random point", -1000.0f, -1000.0f, -1, -1.0f, -1, 7},
    };
    // One gun serves all cases in order, so the last one shows that the marker really clears the
    // point set before it.
    for (const Case& c : cases) {
        gun->SetTargetPoint(c.targetX, c.targetY);
        gun->SetTargetPlayer(c.player);
        gun->SetAttackPower(c.power);
        const size_t before = SureHitBullets().size();
        gun->Attack(0);
        const std::vector<BulletEnsureHit*> bullets = SureHitBullets();
        ASSERT_EQ(bullets.size(), before + 1) << c.name;
        BulletEnsureHit* bullet = bullets.back();
        EXPECT_EQ(bullet->GetDamage(), c.damage) << c.name;
        if (c.targetX != -1000.0f) {
            EXPECT_FLOAT_EQ(bullet->GetTarget().x, c.targetX) << c.name;
            EXPECT_FLOAT_EQ(bullet->GetTarget().z, 0.0f) << c.name;
            EXPECT_EQ(bullet->GetPlayer(), c.expectedPlayer) << c.name;
        } else {
            // Random points lie on the plane z = -3, while set points keep z = 0.
            EXPECT_FLOAT_EQ(bullet->GetTarget().z, -3.0f) << c.name;
            EXPECT_EQ(bullet->GetPlayer(), bullet->GetTarget().x >= 0.0f ? 1 : 0) << c.name;
        }
        // The muzzle 0.2 along +Y, in camera space (camera at the origin looking down -z).
        EXPECT_NEAR(bullet->GetPosition().y, 0.2f, 1e-4f) << c.name;
        EXPECT_NEAR(bullet->GetPosition().z, -50.0f, 1e-4f) << c.name;
    }
    EXPECT_EQ(f.rig.sounds.Count(kLightGunShotSound), 5);
}

TEST(EnemyLightGun, RandomAimPointsNeverThreeInARowOnOneSide) {
    GunFixture f;
    // The guns fire in turn and their sides go into one string, so the no-three-in-a-row rule must
    // hold across guns; a history kept per gun could still produce a run of three.
    auto* first = new WeaponEnemyLightGun(f.form, 0, IdentityMatrix());
    auto* second = new WeaponEnemyLightGun(f.form, 0, IdentityMatrix());
    std::string sides;
    // Negative, about -1.732, because the plane lies at z = -3. The limits below come to about
    // 0.866 for y and 1.54 for x.
    const float h = -3.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    for (int32_t i = 0; i < 60; ++i) {
        (i % 2 == 0 ? first : second)->Attack(0);
        const KaVector aim = SureHitBullets().back()->GetTarget();
        EXPECT_FLOAT_EQ(aim.z, -3.0f);
        EXPECT_LE(std::fabs(aim.y), -h / 2.0f + 1e-5f);
        EXPECT_LE(std::fabs(aim.x), std::fabs(16.0f / 9.0f * h / 2.0f) + 1e-5f);
        sides += aim.x >= 0.0f ? 'R' : 'L';
        // A frame after every ten shots checks that the side history also survives frame updates.
        if (i % 10 == 9) f.rig.Frame();
    }
    EXPECT_EQ(sides.find("RRR"), std::string::npos) << sides;
    EXPECT_EQ(sides.find("LLL"), std::string::npos) << sides;
    // Both sides must occur, so that the run checks above are made on a real mix.
    EXPECT_NE(sides.find('R'), std::string::npos);
    EXPECT_NE(sides.find('L'), std::string::npos);
}

}  // namespace
