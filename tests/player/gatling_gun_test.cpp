// The gatling guns: spin and firing threshold, spread, damage, time and its warning, bursts per
// frame and their counters, hits of the four bullets, camera-space bullets, kids mode, sway and
// jitter, motions and kill count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/exec_options.h"
#include "game/data_mgr.h"
#include "player/gun/player_gun_obj.h"
#include "player/player_mgr.h"
#include "player/weapon/gatling_bullets.h"
#include "player/weapon/gatling_gun.h"
#include "player/weapon_fixture.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_random.h"
#include "support/framework/print_capture.h"

namespace playertest {
namespace {

// The tests below calculate with these values. A burst has three invisible bullets, the radii grow
// over 10 frames, and the velocity offsets are zero. The damage pairs differ between the world gun
// (3 and 5) and the view-space gun (4 and 6), so the damage of a recorded hit also tells which set
// of keys the bullet read. Changing a value here changes expected numbers in several tests.
constexpr const char* kGatlingKeys = R"(
GATLINGBULLET_DAMAGE0 = 3 GATLINGBULLET_DAMAGE1 = 5
GATLINGBULLET_VELOCITY = 2 GATLINGBULLET_VELOCITY_OFFSET = 0 GATLINGBULLET_ACCELERATION = 0
GATLINGBULLET_LIFEFRAME = 30 GATLINGBULLET_INVISIBLE_SHOOTCOUNT = 3
GATLINGBULLET_LONG_RADIUS_MIN = 0.1 GATLINGBULLET_LONG_RADIUS_MAX = 0.5
GATLINGBULLET_SHORT_RADIUS_MIN = 0.05 GATLINGBULLET_SHORT_RADIUS_MAX = 0.25
GATLINGBULLET_RADIUS_CHANGEFRAME = 10 GATLINGBULLET_SHOT_DISTANCE = 10
GATLING_PLAY_BULLET_SE_SPACE = 2 GATLING_BULLET_RADIUS = 0.1 GATLINGBULLET_INVISIBLE_HIT_SPARK_PERCENT = 0
GATLINGBULLETVIEWSPACE_DAMAGE0 = 4 GATLINGBULLETVIEWSPACE_DAMAGE1 = 6
GATLINGBULLETVIEWSPACE_VELOCITY_REAL = 2 GATLINGBULLETVIEWSPACE_VELOCITY_OFFSET_REAL = 0
GATLINGBULLETVIEWSPACE_ACCELERATION_REAL = 0 GATLINGBULLETVIEWSPACE_VELOCITY_DISP = 3
GATLINGBULLETVIEWSPACE_VELOCITY_OFFSET_DISP = 0 GATLINGBULLETVIEWSPACE_ACCELERATION_DISP = 0
GATLINGBULLETVIEWSPACE_LIFEFRAME = 30 GATLINGBULLETVIEWSPACE_INVISIBLE_SHOOTCOUNT = 3
GATLINGBULLETVIEWSPACE_LONG_RADIUS_MIN = 0.1 GATLINGBULLETVIEWSPACE_LONG_RADIUS_MAX = 0.5
GATLINGBULLETVIEWSPACE_SHORT_RADIUS_MIN = 0.05 GATLINGBULLETVIEWSPACE_SHORT_RADIUS_MAX = 0.25
GATLINGBULLETVIEWSPACE_RADIUS_CHANGEFRAME = 10 GATLINGBULLETVIEWSPACE_SHOT_DISTANCE = 10
GATLINGVIEWSPACE_PLAY_BULLET_SE_SPACE = 2 GATLINGBULLETVIEWSPACE_SHOOT_POINT_OFFSET = 1
GATLINGBULLETVIEWSPACE_INVISIBLE_HIT_SPARK_PERCENT = 0
)";

// A shot may play one of several cues, so the tests count these ids together.
constexpr int32_t kShotSounds[3] = {0x70006, 0x70007, 0x70008};

class GatlingTest : public WeaponTest {
protected:
    // The fixed seeds make the random spread, sway and jitter the same in each run. A test that
    // needs another tuning calls Lua again after this and before Equip, so that the gun is made
    // with the new value.
    void SetUp() override {
        WeaponTest::SetUp();
        Lua(kGatlingKeys);
        KaMathSetFloatSeed(1234, 0);
        KaMathSetIntSeed(99, 0);
    }
    // Player 0 in play holding the gun of `kind` (0 or 8), its draw finished.
    GatlingWeapon* Equip(int32_t kind = 0, float time = 600.0f) {
        KV2WeaponMgr* mgr = ReadyWithWeapons();
        mgr->SetWeaponNow(0, kind, time);
        auto* gun = dynamic_cast<GatlingWeapon*>(mgr->GetWeapon(0));
        // A gtest ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded here and the null result leaves the caller to stop.
        EXPECT_NE(gun, nullptr);
        if (gun == nullptr) return nullptr;
        // Only a GatlingGun has a draw delay to wait out. When this cast gives null, as for a gun
        // of another class, the wait is skipped.
        if (auto* world = dynamic_cast<GatlingGun*>(gun))
            StepUntil([world] { return world->GetDrawDelay() <= 0.0f; });
        // After one more frame the recorded cues and output are dropped, so the counts in a test
        // start with its own trigger press and do not include the draw.
        Step();
        m_Sounds.cues.clear();
        Drain();
        return gun;
    }
    // Holds the trigger until the gun fires; the held frames.
    int32_t SpinUp(GatlingWeapon* gun) {
        // The trigger is still held when this returns, so the gun fires again in each later step
        // until the test clears it. The last frame run is already a firing frame, which the bullet
        // and hit counts below rely on.
        m_Gun[0].shot = true;
        return StepUntil([gun] { return gun->IsFiring(); }, 80);
    }
    // Sums the cues of the three ids, so the result does not depend on which of them a shot
    // played.
    int32_t ShotSounds() const {
        int32_t n = 0;
        for (int32_t id : kShotSounds) n += m_Sounds.Count(id);
        return n;
    }
};

// Each case measures the frames from the press to the first firing frame. The spin grows by one a
// frame from rest, so 20 frames mean that the world-space gun starts to fire at spin 20, while the
// other two do not wait for the spin.
TEST_F(GatlingTest, HeldFromRestTheGunFiresInThe20thFrameOrAtOnceForTheViewSpaceGunAndTheStageMode) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t stage;
        int32_t firstFiringFrame;
    };
    for (const Case& c :
         {Case{"world-space gun", 0, 0, 20}, Case{"stage mode", 0, 3, 1}, Case{"view-space gun", 8, 0, 1}}) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once, so a case first tears that fixture down and then
        // builds its own. The last case leaves a fixture standing for gtest's own TearDown. The
        // other case loops of these tests rely on the same pairing.
        TearDown();
        SetUp();
        // The stage has to be set before Equip, so that the gun is made in it.
        m_Game.stage = c.stage;
        GatlingWeapon* gun = Equip(c.kind);
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(SpinUp(gun), c.firstFiringFrame);
        EXPECT_EQ(m_Sounds.Count(GatlingWeapon::kSpinUpSound), 1);
        if (c.stage == 3) {
            auto* world = static_cast<GatlingGun*>(gun);
            EXPECT_TRUE(world->IsStageMode());
            EXPECT_FALSE(world->HasIdleSway());
            EXPECT_FLOAT_EQ(gun->GetRestOffset().x, -0.06266697f);
            // In the stage mode the gun of kind 0 fires the camera-space bullets, but one burst of
            // three in the frame, not the two bursts of the gun of kind 8.
            EXPECT_EQ(Under<GatlingBulletInvisibleViewSpace>().size(), 3u) << "camera-space bullets";
        }
    }
}

TEST_F(GatlingTest, ReleasedAtFullSpinItStopsFiringAtOnceWithOneSpinDownSound) {
    GatlingWeapon* gun = Equip();
    m_Gun[0].shot = true;
    // The spin needs 60 of these frames to reach its maximum of 60 and stays there for the other
    // 10.
    Steps(70);
    ASSERT_EQ(gun->GetSpinSpeed(), GatlingWeapon::kMaxSpin);
    m_Gun[0].shot = false;
    Step();
    EXPECT_FALSE(gun->IsFiring());
    // The spin has lost just one and is still far above the 20 at which firing began, so firing
    // must depend on the trigger as well as on the spin.
    EXPECT_EQ(gun->GetSpinSpeed(), 59.0f);
    // These frames run the spin down to 49. The sounds must not start again while it falls.
    Steps(10);
    EXPECT_EQ(m_Sounds.Count(GatlingWeapon::kSpinDownSound), 1);
    EXPECT_EQ(m_Sounds.Count(GatlingWeapon::kSpinUpSound), 1);
    // The angle is the sum of the spin over all frames: 1 to 60 gives 1830, ten frames at 60 give
    // 600, and the 11 frames after the release, from 59 down to 49, give 594, so 3024 in all. It
    // is not wrapped to a full turn.
    EXPECT_FLOAT_EQ(gun->GetBarrelAngle(),
                    60.0f * 61.0f / 2.0f + 60.0f * 10.0f + (59.0f + 49.0f) * 11.0f / 2.0f)
        << "the barrel turns by the spin each frame";
}

// In the automated-test mode a gun's first firing is written to the log, once: firing that stops
// and starts again with the trigger writes nothing more. Outside the mode nothing is written.
TEST_F(GatlingTest, TheFirstFiringOfAGunIsLoggedOnceInTheAutomatedTestMode) {
    for (const bool automatedTest : {true, false}) {
        SCOPED_TRACE(automatedTest ? "automated test" : "plain game");
        const char* const argv[] = {"game", "-JENKINS_TEST_MODE"};
        ParseExecOptions(automatedTest ? 2 : 0, automatedTest ? argv : nullptr);
        GatlingWeapon* gun = Equip();
        // The capture starts after Equip, so text written while the gun is made does not count.
        testsupport::PrintCapture capture;
        // The second round would add a second line if the gun logged each start of firing and not
        // just its first.
        for (int32_t round = 0; round < 2; ++round) {
            m_Gun[0].shot = true;
            Steps(70);
            EXPECT_TRUE(gun->IsFiring());
            m_Gun[0].shot = false;
            // At a loss of one a frame the spin falls from 60 to rest within these 70 frames, so
            // the next round has to spin up again.
            Steps(70);
            EXPECT_FALSE(gun->IsFiring());
        }
        // The parsed options are not part of the fixture. Parsing an empty command line ends the
        // mode, so it does not leak into the next round or into later tests.
        ParseExecOptions(0, nullptr);
        EXPECT_EQ(capture.Text(), automatedTest ? "player 1: weapon GATLING fired\n" : "");
        TearDown();
        SetUp();
    }
}

TEST_F(GatlingTest, TheSpreadGrowsToTheMaximumHalfAxesOverTheChangeTime) {
    struct Case {
        const char* name;
        const char* keys;
        int32_t frame;
        float longRadius, shortRadius;
    };
    // The radii grow in a straight line from minimum to maximum. After 5 of 10 frames the long one
    // is 0.1 + 0.4 * 5 / 10 = 0.3 and the short one 0.05 + 0.2 * 5 / 10 = 0.15. A change time of 0
    // has to give the maximum in the first frame and must not end in a division by zero.
    const Case cases[] = {
        {"half way", "", 5, 0.3f, 0.15f},
        {"at the change time", "", 10, 0.5f, 0.25f},
        {"after it", "", 15, 0.5f, 0.25f},
        {"no change time: at once", "GATLINGBULLET_RADIUS_CHANGEFRAME = 0", 1, 0.5f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Lua(c.keys);
        GatlingWeapon* gun = Equip();
        m_Gun[0].shot = true;
        // The growth counts held frames and not shots: in each of these cases the gun is still
        // below the 20 frames it needs to fire.
        Steps(c.frame);
        EXPECT_FLOAT_EQ(gun->GetLongRadius(), c.longRadius);
        EXPECT_FLOAT_EQ(gun->GetShortRadius(), c.shortRadius);
    }
}

// Minimum and maximum are both zero, so the long radius stays zero for the whole press. The short
// radius is left at 0.05 to 0.25, and still the bullets must not leave the aim. EXPECT_NEAR also
// fails on NaN, so a division by the zero radius would show here.
TEST_F(GatlingTest, AZeroLongRadiusFiresAlongTheAimWithoutVerticalSpread) {
    Lua("GATLINGBULLET_LONG_RADIUS_MIN = 0 GATLINGBULLET_LONG_RADIUS_MAX = 0");
    GatlingWeapon* gun = Equip();
    SpinUp(gun);
    const auto bullets = Under<GatlingBulletInvisible>();
    ASSERT_EQ(bullets.size(), 3u);
    const D3DXVECTOR3 aim = gun->GetAimDirection();
    for (const auto* bullet : bullets) {
        EXPECT_NEAR(bullet->GetDirection().x, aim.x, 1e-5f);
        EXPECT_NEAR(bullet->GetDirection().y, aim.y, 1e-5f);
        EXPECT_NEAR(bullet->GetDirection().z, aim.z, 1e-5f);
    }
}

TEST_F(GatlingTest, EveryBulletCarriesDamage1WhileBothPlayersPlay) {
    for (bool both : {false, true}) {
        SCOPED_TRACE(both ? "both play" : "one plays");
        TearDown();
        SetUp();
        GatlingWeapon* gun = Equip();
        if (both) {
            // The second player joins after the gun was made, so the damage has to follow the
            // number of players at the time of the shot and cannot be fixed when the gun is
            // created.
            Join(1);
            Steps(3);
        }
        SpinUp(gun);
        const float want = both ? 5.0f : 3.0f;
        for (const auto* bullet : Under<GatlingBulletInvisible>()) EXPECT_EQ(bullet->GetDamage(), want);
        for (const auto* bullet : Under<GatlingBulletVisible>()) EXPECT_EQ(bullet->GetDamage(), want);
        // The loops above pass without a check when their lists are empty. This makes sure that
        // there was a tracer to look at.
        EXPECT_FALSE(Under<GatlingBulletVisible>().empty());
    }
}

TEST_F(GatlingTest, TheWarningPlaysOnce180FramesBeforeTheEndAndTheEndAsksForTheOwnGun) {
    for (int32_t kind : {0, 8}) {
        SCOPED_TRACE(kind);
        TearDown();
        SetUp();
        GatlingWeapon* gun = Equip(kind, 190.0f);
        // The draw has already used up part of the 190 frames, so the rest is read from the gun
        // and not assumed.
        const float left = gun->GetRemainingTime();
        // Runs until about 178 frames are left, just past the mark at 180. With 186 left, for
        // example, this is 8 steps.
        Steps(static_cast<int32_t>(left) - 178);
        EXPECT_EQ(m_Sounds.Count(GatlingWeapon::kWarningSound), 1);
        const auto warning = std::find_if(m_Sounds.cues.begin(), m_Sounds.cues.end(),
                                          [](const Cue& c) { return c.id == GatlingWeapon::kWarningSound; });
        ASSERT_NE(warning, m_Sounds.cues.end());
        EXPECT_FLOAT_EQ(warning->volume, 0.75f);
        if (kind == 8) {
            EXPECT_EQ(warning->port, -1) << "the shared ports";
        }
        // The limit of 200 frames is more than the time left, so the gun runs out within it. The
        // warning is counted again afterwards to show that it did not repeat in its last frames.
        StepUntil([] { return PlayerGunObj_Exists(0); }, 200);
        EXPECT_EQ(m_Sounds.Count(GatlingWeapon::kWarningSound), 1);
        // Kind 4 is the player's own gun. It exists as a player gun object and not as a weapon of
        // the manager, which is why the weapon slot is empty although the kind is set.
        EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 4);
        EXPECT_EQ(WeaponMgr_GetWeapon(0), nullptr);
    }
}

TEST_F(GatlingTest, EachFiringFrameFiresOneTracerAndOneBurstOrTwoForTheViewSpaceGun) {
    {
        GatlingWeapon* gun = Equip(0);
        SpinUp(gun);
        EXPECT_EQ(Under<GatlingBulletVisible>().size(), 1u);
        EXPECT_EQ(Under<GatlingBulletInvisible>().size(), 3u);
        // The counter holds the value for the next bullet and runs 2, 4, 6, 8 and back to 2. With
        // three bullets a frame against a cycle of four, the next frame starts at another place in
        // the cycle.
        EXPECT_EQ(GatlingGun_GetInvisibleCounter(GATLING_COUNTER_WORLD), 8) << "2, 4, 6 used";
        EXPECT_EQ(GatlingGun_GetVisibleCounter(GATLING_VARIANT_WORLD), 1);
        Step();
        EXPECT_EQ(Under<GatlingBulletVisible>().size(), 2u);
        EXPECT_EQ(Under<GatlingBulletInvisible>().size(), 6u);
        EXPECT_EQ(GatlingGun_GetInvisibleCounter(GATLING_COUNTER_WORLD), 6) << "8, 2, 4 used";
        // With the frame that ended the spin-up and the single step above, these two make four
        // firing frames and so four tracers. At a sound space of 2 that gives two shot sounds.
        Steps(2);
        EXPECT_EQ(ShotSounds(), 2) << "one sound every second tracer";
    }
    TearDown();
    SetUp();
    GatlingWeapon* gun = Equip(8);
    SpinUp(gun);
    EXPECT_EQ(Under<GatlingBulletVisibleViewSpace>().size(), 1u);
    // Two bursts of three in one frame. They take six values from the counter, one whole cycle of
    // four and two more.
    EXPECT_EQ(Under<GatlingBulletInvisibleViewSpace>().size(), 6u);
    EXPECT_EQ(GatlingGun_GetInvisibleCounter(GATLING_COUNTER_VIEW_SPACE), 6) << "2, 4, 6, 8, 2, 4 used";
    // The first half of the test left the world counter at another value, so this also shows that
    // it is back at its start of 2 for the new fixture.
    EXPECT_EQ(GatlingGun_GetInvisibleCounter(GATLING_COUNTER_WORLD), 2) << "the world counter is its own";
    // One tracer from the spin-up and five from these frames make six, which is one full turn in
    // steps of 60 degrees.
    Steps(5);
    // Without a model the tracers leave from the ring of radius 1 (x 0.15 scale), 60 degrees apart.
    std::vector<D3DXVECTOR3> starts;
    for (const auto* bullet : Under<GatlingBulletVisibleViewSpace>()) starts.push_back(bullet->GetStart());
    ASSERT_EQ(starts.size(), 6u);
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_NEAR(
            std::sqrt(starts[i].x * starts[i].x + starts[i].y * starts[i].y + starts[i].z * starts[i].z),
            0.15f, 1e-4f);
        // Six points at equal angles form a regular hexagon, whose side is as long as its radius,
        // hence 0.15 again. The modulo compares the last start with the first and so closes the
        // ring. This needs the tracers listed in the order they were fired.
        const D3DXVECTOR3 step = starts[(i + 1) % starts.size()] - starts[i];
        EXPECT_NEAR(std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z), 0.15f, 0.02f) << i;
    }
}

TEST_F(GatlingTest, BulletsHitWithLevel2AndTheTracersSecondSweepReachesAttackMarks) {
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t group;
        size_t hitsPerFrame;
        float damage;
    };
    // In one firing frame the world gun has a tracer and three burst bullets, so an enemy takes 1
    // + 3 = 4 hits. The view-space gun has two bursts and a tracer without damage, so 2 * 3 = 6.
    // Burst bullets do not reach attack marks, which leaves the world tracer's single hit, or
    // none.
    const Case cases[] = {
        {"world gun, enemy", 0, COLLISION_CATEGORY_ENEMY, 4, 3.0f},
        {"world gun, attack mark: the tracer only", 0, COLLISION_CATEGORY_ATTACK_MARK, 1, 3.0f},
        {"view-space gun, enemy: the bursts", 8, COLLISION_CATEGORY_ENEMY, 6, 4.0f},
        {"view-space gun, attack mark: its tracer does no damage", 8, COLLISION_CATEGORY_ATTACK_MARK, 0,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Target* target = Box(c.group, -10.0f);
        GatlingWeapon* gun = Equip(c.kind);
        SpinUp(gun);
        // The last spin-up frame has fired already, so with these two there are three firing
        // frames, the factor 3 in the expected count.
        Steps(2);
        m_Gun[0].shot = false;
        // The bullets move 2 units a frame and the target is 10 units away, so 12 frames are
        // enough for the last ones to arrive.
        Steps(12);
        ASSERT_EQ(target->hits.size(), 3 * c.hitsPerFrame);
        for (const RecordedHit& hit : target->hits) {
            EXPECT_EQ(hit.type, RAYCAST_TYPE_PLAYER);
            EXPECT_EQ(hit.info.source, ShotSource::Gatling);
            EXPECT_EQ(hit.info.mode, kShotModeOrdinary);
            EXPECT_EQ(hit.info.player, 0);
            EXPECT_EQ(hit.info.damage, c.damage);
        }
        // The first tracer is at most 15 frames old here, half of its life of 30. An empty list
        // therefore means that the target stopped the tracers, even where they recorded no hit on
        // it.
        EXPECT_TRUE(Under<GatlingBulletVisibleViewSpace>().empty()) << "stopped by what they hit";
    }
}

TEST_F(GatlingTest, CameraSpaceBulletsTravelWithTheCamera) {
    GatlingWeapon* gun = Equip(8);
    SpinUp(gun);
    m_Gun[0].shot = false;
    auto bullets = Under<GatlingBulletInvisibleViewSpace>();
    ASSERT_FALSE(bullets.empty());
    GatlingBulletInvisibleViewSpace* bullet = bullets.front();
    // The camera moves by (5, 1, 0) and keeps its viewing direction, so the world position differs
    // from the camera-space one by exactly this shift and no rotation has to be taken into
    // account.
    Camera(KaVector{5.0f, 1.0f, 0.0f, 1.0f}, KaVector{5.0f, 1.0f, -10.0f, 1.0f}, 8192, 16.0f / 9.0f);
    // The bullet takes over the new camera in its own step, so the positions are read after it.
    Step();
    const D3DXVECTOR3 local = bullet->GetPosition();
    const D3DXVECTOR3 world = bullet->GetWorldPosition();
    EXPECT_NEAR(world.x, local.x + 5.0f, 1e-4f);
    EXPECT_NEAR(world.y, local.y + 1.0f, 1e-4f);
    EXPECT_NEAR(world.z, local.z, 1e-4f);
    EXPECT_NEAR(bullet->GetNode()->GetWorldMatrix().m[12], world.x, 1e-4f) << "the node is at the world copy";
}

TEST_F(GatlingTest, KidsModeHidesTheModelsButTheBulletsStillHit) {
    for (bool kids : {false, true}) {
        SCOPED_TRACE(kids ? "kids mode" : "normal");
        TearDown();
        SetUp();
        if (kids) Settings("KIDS MODE=ON\n");
        LoadWeaponBanks();
        Target* target = Box(COLLISION_CATEGORY_ENEMY, -10.0f);
        GatlingWeapon* gun = Equip();
        // The model and both barrel parts must exist in kids mode too. They are hidden, not left
        // out.
        ASSERT_NE(gun->GetModel(), nullptr);
        ASSERT_NE(gun->GetBarrel(), nullptr);
        ASSERT_NE(gun->GetBarrelHousing(), nullptr);
        const int32_t shown = kids ? 0 : 1;
        EXPECT_EQ(gun->GetModel()->IsVisible(), shown);
        EXPECT_EQ(gun->GetBarrel()->IsVisible(), shown);
        EXPECT_EQ(gun->GetBarrelHousing()->IsVisible(), shown);
        SpinUp(gun);
        // Released after the first firing frame, so one tracer and three burst bullets are in
        // flight: four hits in both modes.
        m_Gun[0].shot = false;
        Steps(12);
        EXPECT_EQ(target->hits.size(), 4u);
        // Takes the player out of play. The model has to disappear then in the normal mode as
        // well.
        PlayerMgr_SetHoldMode(0);
        Steps(2);
        EXPECT_EQ(gun->GetModel()->IsVisible(), 0) << "hidden out of play";
    }
}

TEST_F(GatlingTest, IdleSwayAndFireJitterStayNearTheRestOffset) {
    GatlingWeapon* gun = Equip();
    const D3DXVECTOR4 rest = gun->GetRestOffset();
    float idleMax = 0.0f;
    for (int32_t i = 0; i < 31 * 5; ++i) {
        Step();
        // Keeps the largest offset on a single axis, not the length of the offset, so the limits
        // below apply to x and y separately.
        idleMax = std::max({idleMax, std::fabs(gun->GetViewOffset().x - rest.x),
                            std::fabs(gun->GetViewOffset().y - rest.y)});
    }
    EXPECT_GT(idleMax, 0.001f) << "it sways";
    EXPECT_LE(idleMax, 0.0132f);
    m_Gun[0].shot = true;
    // This frame is not measured. The limit while firing, 0.005, is tighter than the idle limit of
    // 0.0132, and the last sway offset could still exceed it.
    Step();
    float heldMax = 0.0f;
    for (int32_t i = 0; i < 60; ++i) {
        Step();
        heldMax = std::max({heldMax, std::fabs(gun->GetViewOffset().x - rest.x),
                            std::fabs(gun->GetViewOffset().y - rest.y)});
    }
    EXPECT_GT(heldMax, 0.001f) << "it jitters";
    EXPECT_LE(heldMax, 0.005f + 1e-6f);
    m_Gun[0].shot = false;
    Step();
    // The comparison is exact because the release sets the rest offset again in one frame and does
    // not ease back to it.
    EXPECT_EQ(gun->GetViewOffset().x, rest.x) << "the release puts it back";
    EXPECT_EQ(gun->GetViewOffset().y, rest.y);
}

TEST_F(GatlingTest, TheDrawAndPutAwayMotionsPlayOverTheirDelayAndKillsAreCounted) {
    LoadWeaponBanks();
    KV2WeaponMgr* mgr = ReadyWithWeapons();
    // Equip is not used here, because it waits until the draw is over and its motion could no
    // longer be checked.
    mgr->SetWeaponNow(0, 0, 600.0f);
    auto* gun = dynamic_cast<GatlingGun*>(mgr->GetWeapon(0));
    ASSERT_NE(gun, nullptr);
    EntityObj* model = gun->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetMotion(), DataMgr_GetNodeMotion(kPlayerGunModelBank, 6));
    // The speed is chosen so that the whole motion fits into the 2.5 frames of the delay. A motion
    // with last frame 25 would advance 10 a frame.
    EXPECT_FLOAT_EQ(model->GetMotionSpeed(), model->GetMotionLastFrame() / 2.5f);
    EXPECT_EQ(gun->GetBarrel()->GetMotion(), model->GetMotion());
    // A delay of 2.5 is at 1.5, 0.5 and -0.5 after one, two and three frames, so it is over in the
    // third.
    EXPECT_EQ(StepUntil([gun] { return gun->GetDrawDelay() <= 0.0f; }), 3);
    gun->AddKillCount();
    gun->AddKillCount();
    EXPECT_EQ(gun->GetKillCount(), 2);
    EXPECT_EQ(gun->GetCounterValue(), 2) << "the special items' hint reads the kills";
    // The request just starts the put-away motion. The gun counts as finished when that has
    // played, again after three frames.
    gun->RequestFinish();
    EXPECT_FALSE(gun->IsFinished());
    EXPECT_EQ(model->GetMotion(), DataMgr_GetNodeMotion(kPlayerGunModelBank, 7));
    EXPECT_EQ(StepUntil([gun] { return gun->IsFinished(); }), 3);
}

TEST_F(GatlingTest, ABurstCountThatIsNoNumberOrTooLargeFiresNoInvisibleBullets) {
    // In Lua 0/0 is NaN and 1/0 is infinity. Converting these, or 1e30, to a 32-bit integer is
    // undefined in C++, so the tuning has to catch them before the conversion. A negative count
    // also becomes 0.
    for (const char* count : {"0/0", "1/0", "1e30", "-3"}) {
        SCOPED_TRACE(count);
        TearDown();
        SetUp();
        Lua((std::string("GATLINGBULLET_INVISIBLE_SHOOTCOUNT = ") + count).c_str());
        GatlingWeapon* gun = Equip();
        EXPECT_EQ(gun->GetTuning().invisibleShootCount, 0);
        SpinUp(gun);
        EXPECT_TRUE(Under<GatlingBulletInvisible>().empty());
        EXPECT_EQ(Under<GatlingBulletVisible>().size(), 1u) << "the tracer still flies";
    }
}

}  // namespace
}  // namespace playertest
