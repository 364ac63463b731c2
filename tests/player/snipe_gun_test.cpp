// The snipe gun: reload on the reticle, shots and their sounds, shot flags, recoil, shot immunity,
// the aiming line and what its destruction clears; the snipe bullet's flight and hits; the shared
// core and its once-a-frame camera update.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "enemy/enemy.h"
#include "player/player_mgr.h"
#include "player/snipe/snipe_bullet.h"
#include "player/snipe/snipe_camera_ctrl.h"
#include "player/snipe/snipe_gun_core.h"
#include "player/snipe/snipe_script_entries.h"
#include "player/snipe_fixture.h"
#include "player/weapon_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "ui/shootpoint/ui_shoot_point.h"
#include "ui/ui_mgr.h"
#include "ui/ui_mgr_entries.h"
#include "vfx/objects/shoot_line_effect.h"

namespace playertest {
namespace {

class SnipeGunTest : public SnipeTest {
protected:
    // Both reticles exist before a gun is equipped, since the tests read the reload's progress
    // from them.
    void SetUp() override {
        SnipeTest::SetUp();
        m_UI = new CUIMgr(new MlTask(m_Unwalked.get()));
        UIMgr_CreateShootPoint(0);
        UIMgr_CreateShootPoint(1);
    }
    UIShootPoint* Reticle(int32_t player) const { return m_UI->GetShootPoint(player); }
    // A press of player 0's trigger for one frame, then released.
    void Shoot(int32_t player = 0) {
        m_Gun[player].shot = true;
        Step();
        m_Gun[player].shot = false;
    }
    static std::vector<SnipeBullet*> Bullets() { return Under<SnipeBullet>(); }
    // A shot plays one of kShotSoundCount sounds with consecutive ids, so the shots are counted
    // over the whole range.
    int32_t ShotSounds() const {
        int32_t n = 0;
        for (int32_t i = 0; i < SnipeGun::kShotSoundCount; ++i) n += m_Sounds.Count(SnipeGun::kShotSound + i);
        return n;
    }

    CUIMgr* m_UI = nullptr;
};

using Bytes = std::vector<uint8_t>;

// With SNIPE_SHOOT_DELTA = 8 the reticle runs through 61 frames in 8 steps, 7.625 a step.
constexpr float kReloadStep = 61.0f / 8.0f;

TEST_F(SnipeGunTest, TheGunReloadsOnTheReticleAndTakesAShotInTheFrameTheReloadCompletes) {
    Lua("SNIPE_SHOOT_DELTA = 8");
    SnipeGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    EXPECT_TRUE(gun->IsReady());
    EXPECT_EQ(Reticle(0)->GetFrame(), 0.0f);
    EXPECT_EQ(gun->GetReloadLength(), 8.0f);
    Drain();
    // The player fires in the frame of the press; the gun sees it in the next.
    Shoot();
    Step();
    EXPECT_FALSE(gun->IsReady());
    EXPECT_EQ(Bullets().size(), 1u);
    for (int32_t i = 1; i <= 6; ++i) {
        Step();
        // The reticle shows the time before the step and the recoil timer the time after it: at i
        // = 3 the frame is 2 x 7.625 = 15.25 and the timer is 3.
        EXPECT_FLOAT_EQ(Reticle(0)->GetFrame(), static_cast<float>(i - 1) * kReloadStep) << i;
        EXPECT_EQ(gun->GetRecoilTimer(), static_cast<float>(i)) << i;
        EXPECT_FALSE(gun->IsReady()) << i;
    }
    Shoot();  // seen in the next frame, the one the reload completes in
    EXPECT_FLOAT_EQ(Reticle(0)->GetFrame(), 6.0f * kReloadStep);
    Step();
    // The eighth step ends the reload and takes the waiting press in the same step, so the gun
    // passes through ready without the test seeing it.
    EXPECT_FALSE(gun->IsReady()) << "ready again and fired at once";
    EXPECT_EQ(Bullets().size(), 2u);
    EXPECT_EQ(Reticle(0)->GetFrame(), 0.0f);
    EXPECT_EQ(gun->GetRecoilTimer(), 0.0f);
    EXPECT_EQ(Payloads(kRecoil), (std::vector<Bytes>{{1, 1, 2}, {1, 0, 2}, {1, 1, 2}}));

    // A press seen one frame before the reload completes is lost.
    Steps(5);
    // This press falls in step 6 of the second reload and is seen in step 7, one before the reload
    // ends in step 8. It is not stored, so the sound count stays at 2.
    Shoot();
    Steps(3);
    EXPECT_TRUE(gun->IsReady());
    EXPECT_EQ(ShotSounds(), 2);
}

TEST_F(SnipeGunTest, AReloadLengthThatIsNoNumberReadsAsZeroAndEndsTheReloadAtOnce) {
    // Lua gives NaN for 0/0 without raising an error. Less-than and greater-than tests against NaN
    // are false, so the length is read as 0 instead, and the first step after the shot ends the
    // reload.
    Lua("SNIPE_SHOOT_DELTA = 0/0");
    SnipeGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetReloadLength(), 0.0f);
    Shoot();
    Step();
    EXPECT_FALSE(gun->IsReady());
    Step();
    EXPECT_TRUE(gun->IsReady());
    EXPECT_EQ(Reticle(0)->GetFrame(), 0.0f);
}

TEST_F(SnipeGunTest, SuccessiveShotsNeverRepeatASoundAndTheReloadResetMakesTheGunReady) {
    SnipeGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    // Drops what equipping may have played, so that the count of 16 below is about the shots.
    m_Sounds.cues.clear();
    for (int32_t shot = 0; shot < 16; ++shot) {
        Shoot();
        Step();
        ASSERT_FALSE(gun->IsReady()) << shot;
        Steps(5);
        WeaponMgr_ResetSnipeReload(0);
        EXPECT_TRUE(gun->IsReady());
        EXPECT_EQ(gun->GetReloadTimer(), 0.0f);
        EXPECT_EQ(gun->GetRecoilTimer(), 0.0f);
        EXPECT_EQ(Reticle(0)->GetFrame(), 0.0f);
    }
    std::vector<int32_t> sounds;
    for (const Cue& cue : m_Sounds.cues) {
        if (cue.id < SnipeGun::kShotSound || cue.id >= SnipeGun::kShotSound + SnipeGun::kShotSoundCount) continue;
        sounds.push_back(cue.id);
        EXPECT_EQ(cue.volume, 1.0f);
    }
    ASSERT_EQ(sounds.size(), 16u);
    for (size_t i = 1; i < sounds.size(); ++i) EXPECT_NE(sounds[i], sounds[i - 1]) << i;
    // Two sounds taking turns would pass the check above, so at least three different ones are
    // asked for.
    EXPECT_GT(std::set<int32_t>(sounds.begin(), sounds.end()).size(), 2u);
    EXPECT_EQ(gun->GetLastShotSound(), sounds.back() - SnipeGun::kShotSound);
}

TEST_F(SnipeGunTest, TheShotFlagsOfEachPlayerAndOfAnyPlayerHoldUntilReset) {
    EXPECT_FALSE(Weapon_SnipeIsShoot());
    Weapon_SnipeResetHitState();  // nothing to reset: no core
    ASSERT_NE(Equip(0), nullptr);
    ASSERT_NE(Equip(1), nullptr);
    EXPECT_FALSE(Weapon_SnipeIsShoot() || Weapon_SnipeIsShoot1P() || Weapon_SnipeIsShoot2P());
    Shoot(0);
    // The shot sets two flags, the player's own and the one for any player. Each has its own
    // reset, and ten steps show that neither runs out by itself.
    Steps(10);
    EXPECT_TRUE(Weapon_SnipeIsShoot());
    EXPECT_TRUE(Weapon_SnipeIsShoot1P());
    EXPECT_FALSE(Weapon_SnipeIsShoot2P());
    Weapon_SnipeResetShoot1P();
    EXPECT_FALSE(Weapon_SnipeIsShoot1P());
    EXPECT_TRUE(Weapon_SnipeIsShoot()) << "cleared only by its own reset";
    Weapon_SnipeResetHitState();
    EXPECT_FALSE(Weapon_SnipeIsShoot());
    Shoot(1);
    Steps(3);
    EXPECT_TRUE(Weapon_SnipeIsShoot());
    EXPECT_TRUE(Weapon_SnipeIsShoot2P());
    EXPECT_FALSE(Weapon_SnipeIsShoot1P());
    Weapon_SnipeResetShoot2P();
    EXPECT_FALSE(Weapon_SnipeIsShoot2P());
}

TEST_F(SnipeGunTest, AKillGrantsShotImmunityUntilItsTimerRunsOut) {
    SnipeGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    static_cast<KV2Weapon*>(gun)->AddKillCount();
    EXPECT_EQ(P(0)->IsDamageImmune(), 1);
    // The length is SNIPE_GUN_SHOOT_INVINCIBLE_TIMER = 5 from the fixture; after four steps the
    // immunity still holds and the fifth ends it.
    EXPECT_EQ(gun->GetImmunityTimer(), 5.0f);
    Steps(4);
    EXPECT_EQ(P(0)->IsDamageImmune(), 1);
    Step();
    EXPECT_EQ(P(0)->IsDamageImmune(), 0);
    EXPECT_LE(gun->GetImmunityTimer(), 0.0f);
}

TEST_F(SnipeGunTest, TheAimingLineShowsOnlyInPlayAndTheGunsDestructionClearsImmunityAndTheReticlePart) {
    SnipeGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    ShootLineEffect* line = gun->GetAimingLine();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->GetNode(), nullptr);
    EXPECT_EQ(line->GetPlayer(), 0);
    EXPECT_EQ(line->GetDrawLayer(), kShootLineLayer);
    // This reference keeps the line alive past the gun's destruction so that its count can be
    // read; the Release below gives it back.
    line->Grab();
    Step();
    EXPECT_EQ(line->m_Visible, 1);
    P(0)->SetState(PLAYER_STATE_HOLD);
    // Main is called directly so the line follows the new state without a whole frame passing.
    gun->Main();
    EXPECT_EQ(line->m_Visible, 0);
    P(0)->SetState(PLAYER_STATE_PLAY);
    gun->Main();
    EXPECT_EQ(line->m_Visible, 1);

    gun->GrantShotImmunity();
    // Set to 1 first, or the 0 expected after the switch would prove nothing.
    UIMgr_SetSubCursorScale(SnipeGun::kReticleLinePart, 0, 1.0f);
    WeaponMgr_Get()->SetWeaponNow(0, 4, 0.0f);
    // The switch destroys the gun within these steps, so its pointer must not be used after them.
    Steps(2);
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 4);
    EXPECT_EQ(P(0)->IsDamageImmune(), 0);
    EXPECT_EQ(Reticle(0)->GetSubCursorScale(SnipeGun::kReticleLinePart), 0.0f);
    EXPECT_EQ(line->GetRefCount(), 1) << "the gun and the node let go of the line";
    line->Release();
    EXPECT_EQ(SnipeGunCore_Get(), nullptr);
}

TEST_F(SnipeGunTest, TheFirstGunMakesTheCoreAndTheLastDeletesItAndTheCameraAdvancesOncePerFrame) {
    EXPECT_EQ(SnipeGunCore_Get(), nullptr);
    ASSERT_NE(Equip(0), nullptr);
    SnipeGunCore* core = SnipeGunCore_Get();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->GetRefCount(), 1);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), 3);
    ASSERT_NE(core->GetCameraCtrl(), nullptr);
    EXPECT_EQ(core->GetCameraCtrl()->GetMode(), SnipeGunCameraCtrl::kFadeIn);
    // The switch back to the normal mode keeps the speed the motions had.
    CamCtrlMgr_SetMotionSpeed(0.5f);
    // The fade-in shows time / 10 x 30 before each step of its time.
    std::vector<float> shown;
    for (int32_t i = 0; i < 3; ++i) {
        Step();
        shown.push_back(Mask());
    }
    EXPECT_EQ(shown, (std::vector<float>{0.0f, 3.0f, 6.0f})) << "one gun";
    ASSERT_NE(Equip(1), nullptr);  // three frames pass while player 1 joins
    EXPECT_EQ(core->GetRefCount(), 2);
    EXPECT_EQ(SnipeGunCore_Get(), core);
    shown.clear();
    for (int32_t i = 0; i < 3; ++i) {
        Step();
        shown.push_back(Mask());
    }
    // The last value was 6, and the frames with 9, 12 and 15 went by while player 1 joined, so 18
    // comes next. Steps of 6 here would mean that each gun advances the shared camera.
    EXPECT_EQ(shown, (std::vector<float>{18.0f, 21.0f, 24.0f})) << "two guns";

    // The core is counted by guns: with one left it stays the same object and the control mode
    // stays 3. Only the second switch deletes it and puts the mode back to 2.
    WeaponMgr_Get()->SetWeaponNow(1, 4, 0.0f);
    Steps(2);
    ASSERT_EQ(SnipeGunCore_Get(), core);
    EXPECT_EQ(core->GetRefCount(), 1);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), 3);
    WeaponMgr_Get()->SetWeaponNow(0, 4, 0.0f);
    Steps(2);
    EXPECT_EQ(SnipeGunCore_Get(), nullptr);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), 2);
    EXPECT_EQ(CamCtrlMgr_GetMotionSpeed(), 0.5f);
    EXPECT_FALSE(m_Slots.Slot(kScopeMaskSlot).used) << "the controller released the mask";
}

class SnipeBulletTest : public SnipeGunTest {
protected:
    // Player 0's gun fired once with the trigger; the bullet, on its node, not moved yet.
    SnipeBullet* Fire() {
        SnipeGun* gun = Equip();
        EXPECT_NE(gun, nullptr);
        Shoot();
        Step();
        const auto bullets = Bullets();
        EXPECT_EQ(bullets.size(), 1u);
        return bullets.empty() ? nullptr : bullets[0];
    }
};

TEST_F(SnipeBulletTest, TheBulletFliesStraightFromTheCameraEyeAlongTheAim) {
    Camera(KaVector{1.0f, 2.0f, 3.0f, 1.0f}, KaVector{1.0f, 2.0f, -7.0f, 1.0f}, 8192, 16.0f / 9.0f);
    SnipeBullet* bullet = Fire();
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->GetStart(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    const D3DXVECTOR3 direction = bullet->GetDirection();
    EXPECT_NEAR(direction.z, -1.0f, 1e-3f);
    EXPECT_EQ(bullet->GetOwnerPlayer(), 0);
    EXPECT_EQ(bullet->GetDamage(), 7.0f);
    EXPECT_EQ(bullet->GetGun(), WeaponMgr_Get()->GetWeapon(0));
    // Held so the bullet can still be read should it finish during the loop.
    bullet->Grab();
    for (int32_t i = 0; i < 4; ++i) {
        Step();
        // The elapsed time is one ahead of the position: at elapsed 1 the bullet is still at its
        // start, and at elapsed 3 it has flown 2 x (3 - 1) = 4 units.
        const D3DXVECTOR3 expected = bullet->GetStart() + direction * (2.0f * (bullet->GetElapsed() - 1.0f));
        EXPECT_NEAR(bullet->GetPosition().x, expected.x, 1e-4f) << i;
        EXPECT_NEAR(bullet->GetPosition().y, expected.y, 1e-4f) << i;
        EXPECT_NEAR(bullet->GetPosition().z, expected.z, 1e-4f) << i;
    }
    EXPECT_GT(bullet->GetDistance(), 0.0f);
    bullet->Release();
}

TEST_F(SnipeBulletTest, OnlyListedEnemiesAreHitAndWhatLiesBehindTheOthersIsReached) {
    struct Case {
        const char* name;
        bool listed;
        bool dropCore;
        bool enemyHit;
        bool boxHit;
    };
    // The enemy at z = -6 stands in front of the box at -12, so one shot shows both outcomes: the
    // box is hit exactly when the enemy let the bullet through.
    const Case cases[] = {
        {"an unlisted enemy is passed", false, false, false, true},
        {"a listed enemy stops the bullet", true, false, true, false},
        {"without the core no enemy can be hit", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each case first takes that world down and
        // builds a new one; no listed enemy or bullet is carried over.
        TearDown();
        SetUp();
        Enemy* enemy = Spawn(12, 0.0f, 0.0f, -6.0f);
        ASSERT_NE(enemy, nullptr);
        Target* onEnemy = Record(enemy);
        Target* box = Box(0x00008000u, -12.0f);
        SnipeGun* gun = Equip();
        ASSERT_NE(gun, nullptr);
        if (c.listed) Weapon_SnipeAddEnemy(12);
        EXPECT_EQ(gun->IsSnipeTarget(12), c.listed);
        if (c.dropCore) {
            // The target list lives in the core's camera controller, so dropping the core after
            // the enemy was listed drops the list with it.
            SnipeGunCore_ResetForTest();
            EXPECT_FALSE(gun->IsSnipeTarget(12));
        }
        Shoot();
        // At 2 units a frame, twelve frames go well past the box at 12 units, so a missing hit
        // does not come from a bullet still on its way.
        Steps(12);
        ASSERT_NE(onEnemy, nullptr);
        EXPECT_EQ(onEnemy->hits.size(), c.enemyHit ? 1u : 0u);
        EXPECT_EQ(box->hits.size(), c.boxHit ? 1u : 0u);
        const std::vector<RecordedHit>& hits = c.enemyHit ? onEnemy->hits : box->hits;
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].type, RAYCAST_TYPE_PLAYER);
        EXPECT_EQ(hits[0].info.source, ShotSource::Snipe);
        EXPECT_EQ(hits[0].info.mode, kShotModeSnipe);
        EXPECT_EQ(hits[0].info.player, 0);
        EXPECT_EQ(hits[0].info.damage, 7.0f);
        EXPECT_NEAR(hits[0].info.direction[2], -1.0f, 1e-3f);
        EXPECT_TRUE(Bullets().empty()) << "a hit finishes the bullet";
    }
}

TEST_F(SnipeBulletTest, AttackMarksAreSweptOnlyWhenNothingElseLiesOnTheStep) {
    // One step of 20 units reaches both boxes.
    Lua("SNIPE_BULLET_SPEED = 20");
    // The mark is nearer than the wall and would win if both were swept together; the first sweep
    // leaves marks out and finds the wall.
    Target* mark = Box(0x08000000u, -6.0f);
    Target* wall = Box(0x00008000u, -12.0f);
    ASSERT_NE(Fire(), nullptr);
    Steps(3);
    EXPECT_TRUE(mark->hits.empty()) << "the wall on the same step is found by the first sweep";
    EXPECT_EQ(wall->hits.size(), 1u);

    TearDown();
    // The new world also sets the bullet speed back to 2 from the fixture's keys.
    SetUp();
    // With no wall the first sweep finds nothing on the way, so the second one gets to run and
    // finds the mark.
    Target* alone = Box(0x08000000u, -6.0f);
    ASSERT_NE(Fire(), nullptr);
    Steps(12);
    ASSERT_EQ(alone->hits.size(), 1u);
    EXPECT_EQ(alone->hits[0].info.mode, kShotModeSnipe);
}

}  // namespace
}  // namespace playertest
