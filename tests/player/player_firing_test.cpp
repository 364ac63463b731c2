// The players' shots: the aim ray, the firing check, the casts and their hits, the recoil
// messages and the lock probe, against a real physics world.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/enemy_collision.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "player/firing_fixture.h"
#include "player/player_mgr.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/physics/world_rig.h"
#include "support/sound/fake_enemy_form.h"

namespace playertest {
namespace {

// Absolute tolerance per component. It suits unit vectors, whose components stay within -1 to 1;
// positions in world units get a looser 1e-3 where they are checked.
constexpr float kTol = 1e-4f;

struct Dir {
    float x, y, z;
};

// Divides by the length, so a zero vector would give NaN components, and EXPECT_NEAR fails on NaN.
// Callers pass vectors that have not been normalized, such as pixel offsets with the focal
// distance as z.
Dir Unit(float x, float y, float z) {
    const float l = std::sqrt(x * x + y * y + z * z);
    return Dir{x / l, y / l, z / l};
}

// Compares x, y and z only, so the fourth float of the engine's vectors goes unchecked. The checks
// are EXPECTs: a wrong direction is reported with its label and the test carries on.
void ExpectDir(const float* got, Dir want, const char* what) {
    EXPECT_NEAR(got[0], want.x, kTol) << what;
    EXPECT_NEAR(got[1], want.y, kTol) << what;
    EXPECT_NEAR(got[2], want.z, kTol) << what;
}

// Takes ints so that payloads can be written as plain numbers; the explicit cast avoids a
// narrowing error and keeps only the low eight bits of each value.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

class PlayerAimTest : public FiringTest {};

TEST_F(PlayerAimTest, TheScreenCentreGivesTheCameraForward) {
    struct Case {
        KaVector eye, target;
    };
    // The first three cases look along an axis, two of them from an eye away from the origin. The
    // last is oblique: (3, 4, -12) has length 13, so the expected direction is (3/13, 4/13,
    // -12/13).
    const Case cases[] = {
        {{0, 0, 0, 1}, {0, 0, -10, 1}},
        {{1, 2, 3, 1}, {1, 2, 13, 1}},
        {{5, 0, 5, 1}, {-5, 0, 5, 1}},
        {{0, 0, 0, 1}, {3, 4, -12, 1}},
    };
    Create();
    Join(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.x);
        Camera(c.eye, c.target, 8192, 16.0f / 9.0f);
        Step();
        const CPlayer* p = P(0);
        ExpectDir(p->GetAimDirection(), Unit(c.target.x - c.eye.x, c.target.y - c.eye.y, c.target.z - c.eye.z),
                  "forward");
        ExpectDir(p->GetRayStart(), Dir{c.eye.x, c.eye.y, c.eye.z}, "start");
    }
}

TEST_F(PlayerAimTest, XIsDividedByTheScreenToCameraAspectAndAFreeChannelUsesTheDisplay) {
    struct Case {
        const char* name;
        bool channelScreen;
        float w, h;  // the channel's screen (the display, 1920 x 1080, without one)
        float aspect;
    };
    // With s = (w / h) / aspect, the narrow camera gives s = 4/3 and x = 960 / (4/3) = 720 against
    // y = 540. The small target gives s = 0.5 and x = 480 / 0.5 = 960 against y = 480.
    const Case cases[] = {
        {"matching aspect", true, 1920, 1080, 16.0f / 9.0f},
        {"narrow camera", true, 1920, 1080, 4.0f / 3.0f},
        {"small target", true, 960, 960, 2.0f},
        {"no channel screen", false, 1920, 1080, 1.0f},
    };
    Create();
    Join(0);
    const int32_t fov = 16384;  // a quarter turn: d = h / 2
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null screen makes the aim fall back to the display. The rectangle set on the next line
        // then has no part in the result, and the case's 1920 x 1080 stands for the display
        // itself.
        m_Channel11Env->SetScreen(c.channelScreen ? m_Channel11Screen.get() : nullptr);
        m_Channel11Screen->SetRect(0.0f, 0.0f, c.w, c.h);
        CameraTable_GetScreen(kPlayerAimCamera)->SetOffset(c.w / 2.0f, c.h / 2.0f);
        Camera(KaVector{0, 0, 0, 1}, KaVector{0, 0, -10, 1}, fov, c.aspect);
        m_Gun[0].x = 255;  // the right edge
        m_Gun[0].y = 0;    // the top
        Step();
        const float s = (c.w / c.h) / c.aspect;
        const Dir want = Unit((c.w - c.w / 2.0f) / s, c.h / 2.0f, -c.h / 2.0f);
        ExpectDir(P(0)->GetAimDirection(), want, "world");
        // World and view directions share one expected value because the camera sits at the origin
        // and looks down -Z, which makes the view axes equal the world axes.
        ExpectDir(P(0)->GetViewDirectionWithOffset(), want, "view");
    }
}

TEST_F(PlayerAimTest, TheOffsetRayPassesThroughTheMovedAimPixelAndTheRawRayThroughTheAimPixel) {
    // A setting of 80 spreads the offset over 80 pixels centred on the aim pixel, which gives the
    // half-open range -40 to 40 checked on both axes below.
    SetScriptGlobalNumber("PLAYER_OFFSET_OF_FIRE", 80);
    Create();
    Join(0);
    m_Gun[0].x = 200;
    m_Gun[0].y = 60;
    Camera(KaVector{0, 0, 0, 1}, KaVector{0, 0, -10, 1}, 16384, 16.0f / 9.0f);
    CameraTable_GetScreen(kPlayerAimCamera)->SetOffset(960.0f, 540.0f);
    bool sawOffset = false;
    for (int32_t i = 0; i < 5; ++i) {
        Step();
        // Read after the step, so these are the offsets that the step's ray was built with.
        // Reading them before it would pair the ray with the previous frame's offset.
        const float ox = PlayerMgr_GetFireOffsetX(0);
        const float oy = PlayerMgr_GetFireOffsetY(0);
        EXPECT_GE(ox, -40.0f);
        EXPECT_LT(ox, 40.0f);
        EXPECT_GE(oy, -40.0f);
        EXPECT_LT(oy, 40.0f);
        sawOffset = sawOffset || ox != 0.0f || oy != 0.0f;
        // Gun coordinates run from 0 to 255 across the screen, so 200 maps to pixel 1505.9 and 60
        // to pixel 254.1. Screen y grows downwards, hence 540 - py in the directions.
        const float px = 200.0f / 255.0f * 1920.0f;
        const float py = 60.0f / 255.0f * 1080.0f;
        ExpectDir(P(0)->GetAimDirection(), Unit(px + ox - 960.0f, 540.0f - (py + oy), -540.0f), "offset");
        ExpectDir(P(0)->GetRawDirection(), Unit(px - 960.0f, 540.0f - py, -540.0f), "raw");
        // The mirrored and doubled rays bend the offset view direction (here the world one).
        const Dir view = Unit(px + ox - 960.0f, 540.0f - (py + oy), -540.0f);
        float world[4] = {}, mirrored[4] = {}, doubled[4] = {}, viewOut[4] = {};
        // The result must be 1 before the arrays are compared, because they start as zeros.
        // Mirroring negates x and y, doubling scales them by two, and both leave z alone before
        // normalizing.
        ASSERT_EQ(PlayerMgr_GetAimRayVectors(world, mirrored, doubled, viewOut, 0), 1);
        ExpectDir(mirrored, Unit(-view.x, -view.y, view.z), "mirrored");
        ExpectDir(doubled, Unit(2.0f * view.x, 2.0f * view.y, view.z), "doubled");
        ExpectDir(viewOut, view, "view");
        float raw[4] = {};
        ASSERT_EQ(PlayerMgr_GetRawAimDirection(raw, 2), 1);  // player 2 reads player 0
        ExpectDir(raw, Unit(px - 960.0f, 540.0f - py, -540.0f), "raw of player 2");
    }
    // Offsets stuck at zero would satisfy every range and direction check above, so at least one
    // of the five frames has to show a real offset.
    EXPECT_TRUE(sawOffset);
}

TEST_F(PlayerAimTest, ACameraPositionThatCannotBeReadKeepsTheLastRay) {
    Create();
    Join(0);
    Camera(KaVector{0, 0, 0, 1}, KaVector{0, 0, 10, 1}, 8192, 16.0f / 9.0f);
    Step();
    float before[4];
    // Copied out because GetAimDirection returns a pointer, and comparing through it after the
    // next step would compare the player's ray with itself.
    std::copy_n(P(0)->GetAimDirection(), 4, before);
    DropCameraControl();
    // The gun moves far from its old place so that a ray computed anew would differ clearly from
    // the kept one.
    m_Gun[0].x = 10;
    m_Gun[0].y = 250;
    Step();
    ExpectDir(P(0)->GetAimDirection(), Dir{before[0], before[1], before[2]}, "kept");
    // Nine cannot be a component of a unit direction, so finding it afterwards shows that the
    // failed call, which returns 0, did not write to the outputs.
    float out[4] = {9, 9, 9, 9};
    float position[4] = {9, 9, 9, 9};
    EXPECT_EQ(PlayerMgr_ComputeAimRay(11, 9, position, out, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(position[0], 9.0f);
}

class PlayerShotTest : public FiringTest {};

// The plain gun fires on the first held frame and on each sixth frame after it: frames 1, 7, 13 up
// to 55, which makes ten shots in 60 frames. The recoil goes on once for the whole burst, not once
// per shot.
TEST_F(PlayerShotTest, AHeldTriggerFiresOncePerShotFrameWithOneRecoilOnAndAnOffOnRelease) {
    Target* target = Box(0x02000000u, -20.0f);
    Ready();
    m_Gun[0].shot = true;
    Steps(60);
    m_Gun[0].shot = false;
    Steps(2);
    const auto shots = Payloads(kShotFired);
    EXPECT_EQ(shots.size(), 10u);
    for (const auto& shot : shots) EXPECT_EQ(shot, Bytes({1, 1}));
    // The recoil bytes are the player number counted from 1, then 1 for on or 0 for off, then the
    // recoil kind. The off message comes from the two steps run after the trigger is released.
    EXPECT_EQ(Payloads(kRecoil), (std::vector<std::vector<uint8_t>>{Bytes({1, 1, 1}), Bytes({1, 0, 1})}));
    // An ASSERT, since front() on an empty vector is undefined behaviour.
    ASSERT_EQ(target->hits.size(), 10u);
    const RecordedHit& hit = target->hits.front();
    EXPECT_EQ(hit.type, RAYCAST_TYPE_PLAYER);
    EXPECT_EQ(hit.info.source, ShotSource::PlayerShot);
    EXPECT_EQ(hit.info.player, 0);
    EXPECT_EQ(hit.info.damage, 10.0f);
    EXPECT_EQ(hit.info.mode, kShotModeOrdinary);
    EXPECT_NEAR(hit.pointZ, -19.0f, 1e-3f);  // the box's near face
    ExpectDir(hit.info.direction, Dir{0, 0, -1}, "shot direction");
    EXPECT_EQ(PlayerMgr_GetStat(0, player::STAT_STAGE_SHOTS, 0, 0), 10);
    float muzzle[4] = {};
    PlayerMgr_GetMuzzlePoint(0, muzzle);
    // The muzzle point lies at z = -50 although the shot met the box at -19, so it is not the
    // point of impact.
    EXPECT_NEAR(muzzle[2], -50.0f, 1e-3f);
}

TEST_F(PlayerShotTest, WhatStopsOrEmptiesTheFiringCheck) {
    struct Case {
        const char* name;
        int32_t state;      // the player's state while the trigger is held
        bool eventModeA;
        bool reload;
        bool shotFlag;      // the check passes its shot-frame step
    };
    // The middle case separates the two checks: state 6 without the event mode still passes the
    // shot-frame step and raises the flag, yet no cast, message or sound follows.
    const Case cases[] = {
        {"event mode A", PLAYER_STATE_EVENT_A, true, false, false},
        {"state 6 without the mode", PLAYER_STATE_EVENT_A, false, false, true},
        {"reload held", PLAYER_STATE_PLAY, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run SetUp once and will run TearDown after the body, so each pass
        // tears down first to keep the calls paired. Targets from an earlier pass must not be used
        // after this.
        TearDown();
        SetUp();
        Target* target = Box(0x02000000u, -20.0f);
        Ready();
        if (c.eventModeA) {
            PlayerMgr_SetEventModeA();
        } else {
            P(0)->SetState(c.state);
        }
        ASSERT_EQ(P(0)->GetState(), c.state);
        m_Gun[0].shot = true;
        m_Gun[0].reload = c.reload;
        Step();
        EXPECT_EQ(P(0)->GetShotFlag() != 0, c.shotFlag);
        // Twenty more frames cover over three firing periods of the plain gun, so a shot that was
        // merely delayed would show up too.
        Steps(20);
        EXPECT_TRUE(target->hits.empty());
        EXPECT_TRUE(Payloads(kShotFired).empty());
        EXPECT_TRUE(m_Sounds.cues.empty());
    }
}

TEST_F(PlayerShotTest, AWeaponOfTheWeaponManagerReportsItsShotKindAndCastsNothing) {
    struct Case {
        int32_t weaponKind;
        int32_t shotKind;
    };
    // Weapon kind 3 reports shot kind 0, and the shot message is still sent for it.
    for (const Case& c : {Case{0, 4}, Case{1, 5}, Case{3, 0}}) {
        SCOPED_TRACE(c.weaponKind);
        TearDown();
        SetUp();
        Target* target = Box(0x02000000u, -20.0f);
        Ready();
        m_Weapons.hasWeapon[0] = 1;
        m_Weapons.kind[0] = c.weaponKind;
        m_Gun[0].shot = true;
        Step();
        EXPECT_TRUE(target->hits.empty());
        EXPECT_EQ(Payloads(kShotFired), (std::vector<std::vector<uint8_t>>{Bytes({1, c.shotKind})}));
        // Off messages are allowed here, so only the on/off byte is checked.
        for (const auto& recoil : Payloads(kRecoil)) EXPECT_EQ(recoil[1], 0) << "no recoil on";
    }
}

TEST_F(PlayerShotTest, EachShotHitsTheFirstBodyOfEachGroupSetWithTheDamageOfItsPowerUp) {
    struct Case {
        const char* name;
        int32_t command;  // 0 the plain gun, else the power-up command
        bool both;
        float damage;
        int32_t shotKind;
    };
    const Case cases[] = {
        {"plain gun", 0, false, 10.0f, 1},
        {"machine gun", player::CMD_MACHINE_GUN, false, 20.0f, 3},
        {"laser sight alone", player::CMD_LASER_SIGHT, false, 30.0f, 2},
        {"laser sight with both", player::CMD_LASER_SIGHT, true, 40.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // All four boxes stand in line on the aim axis. One cast stops at the article and spares
        // the box behind it; the other passes both, stops at the glass and spares the mark. One
        // shot therefore damages two bodies.
        Target* article = Box(0x02000000u, -20.0f);
        Target* behind = Box(0x10000000u, -30.0f);
        Target* glass = Box(0x20000000u, -40.0f);
        Target* mark = Box(0x08000000u, -50.0f);
        Ready();
        if (c.both) Join(1);
        if (c.command != 0) PlayerMgr_Command(0, c.command, 600, 0, 0);
        // Discards the messages caused by joining and by the power-up command, so that the
        // payloads checked below belong to the shot alone.
        Drain();
        m_Gun[0].shot = true;
        Step();
        ASSERT_EQ(article->hits.size(), 1u);
        EXPECT_EQ(article->hits[0].info.damage, c.damage);
        EXPECT_TRUE(behind->hits.empty()) << "the first cast stops at its first body";
        ASSERT_EQ(glass->hits.size(), 1u);
        EXPECT_EQ(glass->hits[0].info.damage, c.damage);
        EXPECT_TRUE(mark->hits.empty()) << "the second cast stops at its first body";
        EXPECT_EQ(Payloads(kShotFired), (std::vector<std::vector<uint8_t>>{Bytes({1, c.shotKind})}));
    }
}

TEST_F(PlayerShotTest, ARadiusOfZeroOrLessCastsARay) {
    struct Case {
        float radius;
        bool hit;
    };
    // The radius of -3 is larger in size than the 1.5 gap, so a cast that ignored the sign would
    // hit. Its miss shows that a negative radius is treated like zero.
    for (const Case& c : {Case{2.0f, true}, Case{0.0f, false}, Case{-3.0f, false}}) {
        SCOPED_TRACE(c.radius);
        TearDown();
        SetUp();
        SetScriptGlobalNumber("PLAYER_ATTACK_SPHERE_CAST_RADIUS", c.radius);
        Target* beside = Box(0x02000000u, -20.0f, 2.5f);  // 1.5 beside the ray
        Ready();
        m_Gun[0].shot = true;
        Step();
        EXPECT_EQ(beside->hits.size(), c.hit ? 1u : 0u);
    }
}

class PlayerRecoilTest : public FiringTest {};

// The off message carries the old kind, 1, and the following on carries the new one, 6. Recoil
// kinds are numbered apart from shot kinds: the machine gun reports shot kind 3 but recoil kind 6.
TEST_F(PlayerRecoilTest, AKindChangeWhileHeldSendsOffThenOn) {
    Ready();
    m_Gun[0].shot = true;
    Step();
    PlayerMgr_Command(0, player::CMD_MACHINE_GUN, 600, 0, 0);
    Steps(6);
    EXPECT_EQ(Payloads(kRecoil),
              (std::vector<std::vector<uint8_t>>{Bytes({1, 1, 1}), Bytes({1, 0, 1}), Bytes({1, 1, 6})}));
    EXPECT_EQ(P(0)->GetRecoilKind(), 6);
}

TEST_F(PlayerRecoilTest, TheLaserSightPulsesOncePerShot) {
    Ready();
    PlayerMgr_Command(0, player::CMD_LASER_SIGHT, 600, 0, 0);
    m_Gun[0].shot = true;
    // The laser sight fires every fourth frame, so the next shot would fall in frame 9. Two on
    // messages arrive with no off between them.
    Steps(8);  // shots in frames 1 and 5
    EXPECT_EQ(Payloads(kRecoil), (std::vector<std::vector<uint8_t>>{Bytes({1, 1, 5}), Bytes({1, 1, 5})}));
}

TEST_F(PlayerRecoilTest, DuringAutoPlayNoOnMessageIsSentAndOnlyOneOff) {
    Ready();
    m_Gun[0].shot = true;
    Step();
    Drain();
    m_Game.autoPlay = 1;
    // The first shot was in frame 1, so these steps cover frames 2 to 14 with shots in frames 7
    // and 13. Firing goes on during auto play; only the recoil is held back.
    Steps(13);  // two more shots
    EXPECT_EQ(Payloads(kRecoil), (std::vector<std::vector<uint8_t>>{Bytes({1, 0, 1})}));
    EXPECT_EQ(Payloads(kShotFired).size(), 2u);
}

// Nobody joins here, yet both player slots get their off message. Five steps show that it is not
// repeated each frame.
TEST_F(PlayerRecoilTest, TheFirstOffOfAGameIsSentOnce) {
    Create();
    Steps(5);
    EXPECT_EQ(Payloads(kRecoil), (std::vector<std::vector<uint8_t>>{Bytes({1, 0, 1}), Bytes({2, 0, 1})}));
}

class PlayerLockTest : public FiringTest {
protected:
    // The base class takes its world down while the enemy still exists, because the collisions in
    // it were built with a bare pointer to the enemy.
    void TearDown() override {
        FiringTest::TearDown();
        m_Enemy.reset();
    }
    // An enemy body-part collision of the enemy on a box on the camera axis at z.
    Target* EnemyBox(float z) {
        return Hang(0x01000000u, z, 0.0f, [this](RigidBody* body) { return new EnemyCollision(m_Enemy.get(), 0, body, 1); });
    }
    // Created once per test object and null after TearDown, so a test of this class cannot restart
    // the fixture in a loop unless it also makes a new enemy.
    std::unique_ptr<testsupport::FakeEnemy> m_Enemy = std::make_unique<testsupport::FakeEnemy>();
};

TEST_F(PlayerLockTest, ALiveEnemyIsLockedUntilAMissAndThenTheCooldownHoldsOffANewLock) {
    m_Enemy->SetHitPoints(5.0f);
    Target* enemy = EnemyBox(-20.0f);
    Create();
    Join(0);
    Step();
    EXPECT_EQ(P(0)->GetLockTarget(), m_Enemy->GetId());
    // A dead enemy under the reticle keeps the lock: only a miss loses it.
    m_Enemy->SetHitPoints(0.0f);
    Steps(3);
    EXPECT_EQ(P(0)->GetLockTarget(), m_Enemy->GetId());
    m_Gun[0].x = 0;  // off the enemy
    Step();
    EXPECT_EQ(P(0)->GetLockTarget(), -1);
    // The miss sets the cooldown to 30 and the same frame takes one off, leaving 29. Both values
    // are exact in float, so an exact comparison works.
    EXPECT_EQ(P(0)->GetLockCooldown(), 30.0f - 1.0f);  // counted down in the same frame
    m_Enemy->SetHitPoints(5.0f);
    m_Gun[0].x = 128;
    int32_t frames = 0;
    // From 29, the cooldown reaches zero at the end of the 29th step and the probe locks in the
    // 30th. The limit of 60 keeps a lock that never comes from hanging the test.
    while (P(0)->GetLockTarget() == -1 && frames < 60) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_TRUE(enemy->hits.empty()) << "a probe damages nothing";
}

TEST_F(PlayerLockTest, NoLockWhileReloadIsHeldOrOutsideState3) {
    m_Enemy->SetHitPoints(5.0f);
    EnemyBox(-20.0f);
    Create();
    Join(0);
    m_Gun[0].reload = true;
    Steps(3);
    EXPECT_EQ(P(0)->GetLockTarget(), -1);
    m_Gun[0].reload = false;
    // The mode changes before any step runs with reload released, so no lock can form in between
    // and the second check tests the state alone.
    PlayerMgr_SetQTEMode();
    Steps(3);
    EXPECT_EQ(P(0)->GetLockTarget(), -1);
}

}  // namespace
}  // namespace playertest
