/*
 * Flies sure-hit bullets and light gun tracers frame by frame in a gun scene and checks the damage
 * calls, sounds, effect log and positions they leave. A sure-hit bullet travels to its target in a
 * scripted time, hits on reaching depth 3 in front of the camera, rests briefly and is removed.
 * Tracers are checked for their effect, size, speed and aim, and the one flown for its whole life
 * does no damage. Script keys are set before the object that reads them is built. Launched objects
 * belong to the scene tree, so a test's pointer is valid only until the object is removed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/bullet_light_gun.h"
#include "game/data_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/screen/ka_screen.h"
#include "scene/camera/cam_screen_table_services.h"
#include "support/enemy/gun_fixture.h"
#include "support/scene/cam_ctrl_rig.h"

using testsupport::GunFixture;
using testsupport::SureHitBullets;
using testsupport::Tracers;

namespace {

// On a node under the camera node, which holds the only reference.
template <typename T>
T* Launch(T* bullet) {
    // Both local references are given up once the tree holds its own, so the bullet dies with its
    // node. The returned pointer owns nothing, and callers ask Alive before using it in a frame
    // where it may have gone.
    auto* node = new SceneNode(SceneMgr_GetCameraNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{});
    node->Attach(bullet);
    bullet->Release();
    node->Release();
    return bullet;
}

bool Alive(const BulletEnsureHit* bullet) {
    // Compares addresses only and never reads through the argument, so it can be asked about a
    // bullet that has already been deleted.
    for (BulletEnsureHit* b : SureHitBullets())
        if (b == bullet) return true;
    return false;
}

// Frames until the bullet hits (-1 when it is gone first), at most `limit`.
int32_t FramesToHit(GunFixture& f, BulletEnsureHit* bullet, int32_t limit) {
    for (int32_t i = 1; i <= limit; ++i) {
        f.rig.Frame();
        // Has to come before HasHit, because the frame just run may have deleted the bullet.
        if (!Alive(bullet)) return -1;
        if (bullet->HasHit()) return i;
    }
    // Zero means that the limit ran out with the bullet still flying, which differs from both a
    // hit frame and -1.
    return 0;
}

TEST(SureHitBullet, HitsAtDepthThreeOnTheHalfWhereItArrives) {
    // The camera stands away from the origin, so the arrival goes through the view matrix.
    GunFixture f(KaVector{0, 0, -50, 1});
    f.rig.PoseCamera(KaVector{5, 0, 0, 1}, KaVector{5, 0, -10, 1});
    struct Case {
        const char* name;
        float targetX;
        int32_t stored;
        int32_t type;
        int32_t victim;
        int32_t source;
    };
    // In the first two cases the stored player and the half of arrival disagree, and the half
    // decides: 0 arriving on the right hurts 1, and 1 arriving on the left hurts 0. A stored 2
    // stays 2 on either half. The B2C type changes only the damage source.
    const Case cases[] = {
        {"right half, stored first player", 0.5f, 0, 38, 1, kDamageSourceBullet},
        {"left half, stored second player", -0.5f, 1, 38, 0, kDamageSourceBullet},
        {"both players", -0.5f, 2, 38, 2, kDamageSourceBullet},
        {"B2C shooter", 0.5f, 1, kB2CTypeId, 1, kDamageSourceTank},
    };
    // Splits the screen in two, as the reported hit position is in screen units and not in world
    // units.
    const float halfWidth = CameraTable_GetScreen(9)->GetWidth() / 2.0f;
    for (const Case& c : cases) {
        f.rig.damage.calls.clear();
        f.rig.sounds.plays.clear();
        // 0.5 s from depth 10 to depth 3: 7 units over 30 frames.
        auto* bullet = Launch(new BulletEnsureHit(KaVector{0, 0, -10, 1}, KaVector{c.targetX, 0, -3, 1}, c.stored, 9,
                                                  c.type));
        // The first update tests the starting depth before any movement, so the 30 steps of the
        // flight end in frame 31.
        EXPECT_EQ(FramesToHit(f, bullet, 40), 31) << c.name;
        EXPECT_LE(std::fabs(bullet->GetPosition().z), 3.0f + 1e-4f) << c.name;
        ASSERT_EQ(f.rig.damage.calls.size(), 1u) << c.name;
        const testsupport::DamageCall& call = f.rig.damage.calls[0];
        EXPECT_EQ(call.player, c.victim) << c.name;
        EXPECT_EQ(call.attacker, c.type) << c.name;
        EXPECT_EQ(call.source, c.source) << c.name;
        EXPECT_EQ(call.damage, 9) << c.name;
        EXPECT_EQ(call.position[0] >= halfWidth, c.targetX > 0.0f) << c.name << ": shown where it arrives";
        EXPECT_EQ(f.rig.sounds.Count(kEnsureHitImpactSound), 1) << c.name;
        // Two more frames at rest, then gone; no second hit.
        f.rig.Frame();
        EXPECT_TRUE(Alive(bullet)) << c.name;
        f.rig.Frames(2);
        EXPECT_FALSE(Alive(bullet)) << c.name;
        // The bullet stayed at hit depth while it rested, so a hit test repeated there would have
        // added a second call.
        EXPECT_EQ(f.rig.damage.calls.size(), 1u) << c.name;
    }
}

TEST(SureHitBullet, EdgeCasesOfTheFlight) {
    GunFixture f;
    struct Case {
        const char* name;
        const char* script;
        KaVector start, target;
        int32_t damage;
        int32_t hitFrame;  // -1: removed without a hit
    };
    // Hit frames are one more than the steps needed. From depth 12 to 0 in 30 frames the bullet
    // moves 0.4 a frame and needs 9 / 0.4 = 22.5, so 23 steps, and hits in frame 24. With no
    // flight time one step covers everything, giving frame 2. The slow bullet moves 47 / 120,
    // about 0.39 a frame, and is still far from depth 3 when its life ends.
    const Case cases[] = {
        {"a muzzle already close hits in its first update", "WEAPON_LIGHT_GUN_BULLET_TIME = 0.5", {0, 0, -2, 1}, {0, 0, -3, 1}, 4, 1},
        {"zero damage still hits", "WEAPON_LIGHT_GUN_BULLET_TIME = 0.5", {0, 0, -10, 1}, {0.5f, 0, -3, 1}, 0, 31},
        {"a slow bullet's life ends first", "WEAPON_LIGHT_GUN_BULLET_TIME = 2", {0, 0, -50, 1}, {0, 0, -3, 1}, 5, -1},
        {"a set point on z = 0 is crossed at depth 3", "WEAPON_LIGHT_GUN_BULLET_TIME = 0.5", {0, 0, -12, 1}, {0, 0, 0, 1}, 5, 24},
        {"no flight time crosses in one frame", "WEAPON_LIGHT_GUN_BULLET_TIME = nil", {0, 0, -10, 1}, {0, 0, 0, 1}, 5, 2},
    };
    for (const Case& c : cases) {
        f.rig.Script(c.script);
        f.rig.damage.calls.clear();
        f.rig.sounds.plays.clear();
        auto* bullet = Launch(new BulletEnsureHit(c.start, c.target, 0, c.damage, 38));
        const int32_t hit = FramesToHit(f, bullet, 70);
        EXPECT_EQ(hit, c.hitFrame) << c.name;
        EXPECT_EQ(f.rig.damage.calls.size(), c.hitFrame > 0 ? 1u : 0u) << c.name;
        if (c.hitFrame > 0) {
            EXPECT_EQ(f.rig.damage.calls[0].damage, c.damage) << c.name;
        }
        EXPECT_EQ(f.rig.sounds.Count(kEnsureHitImpactSound), c.hitFrame > 0 ? 1 : 0) << c.name;
        // A bullet that has hit is removed within three frames, so none is left to disturb the
        // next case.
        f.rig.Frames(3);
    }
}

TEST(SureHitBullet, AMuzzleOnItsAimPointStaysPutWithoutNaN) {
    GunFixture f;
    // Start and target are equal, so the flight has no direction, and normalizing its zero length
    // would give NaN.
    auto* bullet = Launch(new BulletEnsureHit(KaVector{1, 1, -10, 1}, KaVector{1, 1, -10, 1}, 0, 5, 38));
    // An arbitrary rotation, which would be overwritten if the bullet still tried to face along
    // its flight.
    SceneNodeRotation turned{100, 200, 300};
    bullet->GetNode()->SetRotation(turned);
    f.rig.Frames(5);
    EXPECT_EQ(bullet->GetPosition().z, -10.0f);
    EXPECT_FALSE(std::isnan(bullet->GetPosition().x));
    EXPECT_EQ(bullet->GetNode()->GetRotation().y, 200) << "the node keeps its rotation";
    // It stays at depth 10, so it never gets as near as the 3 needed for a hit.
    EXPECT_FALSE(bullet->HasHit());
}

TEST(SureHitBullet, VariantsKeepTheirSourceAndAFacingAlongTheFlight) {
    GunFixture f;
    // Each variant reads a key of its own. Both get the same time, so both bullets arrive in frame
    // 31.
    f.rig.Script("WEAPON_LIGHT_GUN_BULLET_TIME_EVILZEPHYRKIN = 0.5 WEAPON_LIGHT_GUN_BULLET_TIME_TYRANTOR = 0.5");
    const PlixEffectData* data = DataMgr_GetCameraMotion(2, kEnsureHitBulletBossEffect);
    auto* zephyrkin = Launch(new BulletEnsureHitEvilZephyrkin(data, KaVector{0, 0, -10, 1}, KaVector{0, 0, -3, 1}, 0, 3, 24));
    auto* tyrantor = Launch(new BulletEnsureHitTyrantor(data, KaVector{0, 0, -10, 1}, KaVector{0, 0, -3, 1}, 0, 3, 17));
    f.rig.Frames(31);
    ASSERT_EQ(f.rig.damage.calls.size(), 2u);
    // The calls come in launch order, so the first belongs to the Evil Zephyrkin bullet.
    EXPECT_EQ(f.rig.damage.calls[0].source, kDamageSourceTank);
    EXPECT_EQ(f.rig.damage.calls[1].source, kDamageSourceBullet);
    // The effect's -Y axis turned onto +z (towards the camera).
    for (BulletEnsureHit* bullet : {static_cast<BulletEnsureHit*>(zephyrkin), static_cast<BulletEnsureHit*>(tyrantor)}) {
        KaMatrix local = bullet->GetNode()->GetLocalMatrix();
        // Elements 4 to 6 hold the matrix's Y row, so -Y pointing along +z means that element 6 is
        // -1.
        EXPECT_NEAR(-local.m[6], 1.0f, 1e-3f) << "-Y row along +z";
    }
}

TEST(SureHitBullet, WeakShootersDealNoDamageOnceGone) {
    struct Case {
        const char* name;
        bool e08;
        int how;  // 0 alive, 1 hit points 0, 2 destroyed
        bool damages;
    };
    const Case cases[] = {
        {"E01 alive", false, 0, true},      {"E01 no hit points", false, 1, false}, {"E01 form gone", false, 2, false},
        {"E08 alive", true, 0, true},       {"E08 no hit points", true, 1, false},  {"E08 enemy gone", true, 2, false},
    };
    for (const Case& c : cases) {
        GunFixture f;
        f.rig.Script("WEAPON_LIGHT_GUN_BULLET_TIME_E08 = 0.5");
        // Above zero, so the shooter counts as alive until a case takes its points away.
        f.enemy->SetHitPoints(10.0f);
        // Naming the base class gives both branches the same pointer type. The E08 bullet is tied
        // to the enemy and the E01 bullet to its form, so the cases cover both kinds of link.
        BulletEnsureHit* bullet =
            c.e08 ? Launch<BulletEnsureHit>(new BulletEnsureHitE08(DataMgr_GetCameraMotion(2, kEnsureHitBulletE08Effect),
                                                                   KaVector{0, 0, -10, 1}, KaVector{0, 0, -3, 1}, 0, 6,
                                                                   7, f.enemy))
                  : Launch<BulletEnsureHit>(
                        new BulletEnsureHitE01(KaVector{0, 0, -10, 1}, KaVector{0, 0, -3, 1}, 0, 6, f.form));
        // The shooter is changed in mid-flight, so the bullet has to look at its state on arrival
        // and not at launch.
        f.rig.Frames(5);
        if (c.how == 1) f.enemy->SetHitPoints(0.0f);
        if (c.how == 2) {
            f.enemy->RemoveFromScene();
            f.enemy->Grabable::Release();
            // The fixture's pointers are cleared too, because the enemy and its form no longer
            // exist after the release.
            f.enemy = nullptr;
            f.form = nullptr;
        }
        // It arrives in its 31st frame and rests two more.
        f.rig.Frames(27);
        // 5 + 27 = 32 frames, one past the arrival in frame 31, so the bullet has hit but is still
        // resting and can be read.
        EXPECT_TRUE(bullet->HasHit()) << c.name;
        EXPECT_EQ(f.rig.damage.calls.size(), c.damages ? 1u : 0u) << c.name;
        if (c.damages) {
            // The E08 bullet reports the type number given to its constructor, while the E01
            // bullet takes it from the form.
            EXPECT_EQ(f.rig.damage.calls[0].attacker, c.e08 ? 7 : testsupport::kGunFormType) << c.name;
            EXPECT_EQ(f.rig.damage.calls[0].source, kDamageSourceBullet) << c.name;
        }
        EXPECT_EQ(f.rig.sounds.Count(kEnsureHitImpactSound), 1) << c.name << ": the impact sounds anyway";
    }
}

TEST(LightGunTracers, StayAtTheMuzzleForTheirLife) {
    GunFixture f;
    const KaVector muzzle{2, 3, -20, 1};
    auto* node = new SceneNode(SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{});
    auto* tracer = new BulletLightGunTarget(muzzle, KaVector{0, 1, 0, 0}, KaVector{2, 3, 0, 1});
    node->Attach(tracer);
    tracer->Release();
    node->Release();
    // The constructor was given +y, but the target lies 20 units along +z from the muzzle, and
    // that direction wins.
    EXPECT_NEAR(tracer->GetDirection().z, 1.0f, 1e-5f) << "the given direction is replaced";
    f.rig.Frames(29);
    ASSERT_EQ(Tracers().size(), 1u);
    // After 29 of its 30 frames the tracer has not left the muzzle, although it has a flight
    // direction.
    testsupport::ExpectNear3(tracer->GetPosition(), 2, 3, -20, "tracer");
    EXPECT_NEAR(tracer->GetNode()->GetPosition().z, -20.0f, 1e-4f);
    f.rig.Frame();
    EXPECT_TRUE(Tracers().empty()) << "removed after 30 frames";
    EXPECT_TRUE(f.rig.damage.calls.empty());
}

}  // namespace

namespace {

bool Logged(testsupport::WeaponRig& rig, const std::string& line) {
    for (const std::string& l : rig.Effects().Log().lines)
        if (l == line) return true;
    return false;
}

TEST(LightGunTracers, EachVariantTakesItsEffectKeysAndRate) {
    GunFixture f;
    // The values differ from the plain tracers' thickness 0.5, length 6 and speed 100, so a
    // variant that missed its own keys would fail.
    f.rig.Script(
        "WEAPON_LIGHT_GUN_BULLET_LENGTH_E08 = 9 WEAPON_LIGHT_GUN_BULLET_THICKNESS_E08 = 0.3 "
        "WEAPON_LIGHT_GUN_BULLET_VELOCITY_E08 = 50 WEAPON_LIGHT_GUN_BULLET_EFFECT_SPEED_E08 = 3 "
        "EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_LENGTH = 11 EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_THICKNESS = 0.7 "
        "EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_VELOCITY = 80 EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_EFFECT_SPEED = 4 "
        "ENEMY_B2C_FEIGN_ATTACK_BULLET_LENGTH = 13 ENEMY_B2C_FEIGN_ATTACK_BULLET_THICKNESS = 0.9 "
        "ENEMY_B2C_FEIGN_ATTACK_BULLET_SPEED = 5");
    const KaVector at{0, 0, -20, 1}, up{0, 1, 0, 0}, target{0, 0, 0, 1}, still{0, 0, 0, 0}, offset{0.5f, 0, 0, 1};
    const PlixEffectData* given = DataMgr_GetCameraMotion(2, 375);
    struct Case {
        const char* name;
        // A function and not a finished object, so each tracer is built inside the loop, after the
        // log has been cleared for its case.
        std::function<LightGunTracer*()> make;
        int32_t effect;
        float thickness, length, speed, rate;
    };
    // A forward length of 0 means the default of 6, while 2 is used as given. The B2C speed key
    // sets the playback rate of 5 and leaves the velocity at 100. The E08 effect speed of 3
    // reaches only the tracers to the camera, whose last argument also picks effect 131 or 120.
    const Case cases[] = {
        {"forward", [&] { return new BulletLightGunForward(at, up, still, given, 0.0f, 1.5f); }, 375, 0.5f, 6, 100, 1.5f},
        {"forward, own length", [&] { return new BulletLightGunForward(at, up, still, given, 2.0f, 1.0f); }, 375, 0.5f, 2, 100, 1},
        {"forward B2C", [&] { return new BulletLightGunForwardB2C(at, up); }, 370, 0.9f, 13, 100, 5},
        {"forward E08", [&] { return new BulletLightGunForwardE08(at, up); }, 131, 0.3f, 9, 50, 1},
        {"forward EvilValorin", [&] { return new BulletLightGunForwardEvilValorin(at, up, given); }, 375, 0.7f, 11, 80, 4},
        {"target", [&] { return new BulletLightGunTarget(at, up, target); }, 370, 0.5f, 6, 100, 2},
        {"target E08", [&] { return new BulletLightGunTargetE08(at, up, target); }, 131, 0.3f, 9, 50, 1},
        {"target EvilValorin", [&] { return new BulletLightGunTargetEvilValorin(at, up, target); }, 120, 0.7f, 11, 80, 1},
        {"to camera", [&] { return new BulletLightGunToCamera(at, up, still, offset); }, 370, 0.5f, 6, 100, 2},
        {"to camera E08 near", [&] { return new BulletLightGunToCameraE08(at, up, still, offset, false); }, 131, 0.3f, 9, 50, 3},
        {"to camera E08 far", [&] { return new BulletLightGunToCameraE08(at, up, still, offset, true); }, 120, 0.3f, 9, 50, 3},
        {"to camera EvilZephyrkin", [&] { return new BulletLightGunToCameraEvilZephyrkin(at, up, still, offset); }, 370, 0.5f, 6, 100, 1},
    };
    for (const Case& c : cases) {
        f.rig.Effects().Log().lines.clear();
        LightGunTracer* tracer = c.make();
        const KaMatrix& scale = tracer->GetLocalMatrix();
        // The effect is scaled by thickness across x and y and by length along z, so the sizes can
        // be read from the matrix diagonal.
        EXPECT_FLOAT_EQ(scale.m[0], c.thickness) << c.name;
        EXPECT_FLOAT_EQ(scale.m[5], c.thickness) << c.name;
        EXPECT_FLOAT_EQ(scale.m[10], c.length) << c.name;
        const KaVector& v = tracer->GetVelocity();
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speed, 1e-3f) << c.name;
        EXPECT_FLOAT_EQ(tracer->m_TimeScale, c.rate) << c.name;
        EXPECT_EQ(tracer->m_TimeScaler, SpeederNOGS::GetInstance()) << c.name << ": real time";
        EXPECT_EQ(tracer->m_AutoRemove, 1) << c.name;
        auto* node = new SceneNode(SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{});
        node->Attach(tracer);
        // From here the node holds the only reference, and the tracer goes when its node does.
        tracer->Release();
        node->Release();
        // The effect writes its update line only when it is run, so one frame has to pass before
        // the log is searched.
        f.rig.Frame();
        EXPECT_TRUE(Logged(f.rig, "update " + std::to_string(c.effect))) << c.name << ": plays its effect";
    }
}

TEST(LightGunTracers, TheCameraTracerAimsAtTheOffsetInTheCameraPlaneLedByItsVelocity) {
    GunFixture f;
    f.rig.PoseCamera(KaVector{5, 0, 0, 1}, KaVector{5, 0, -10, 1});
    // The offset (1, 0) in camera space is the world point (6, 0, 0); a carried velocity of
    // (0, 60, 0) per second leads it by k = 10 / 100 seconds and moves the start one frame.
    auto* tracer = new BulletLightGunToCamera(KaVector{6, 0, -20, 1}, KaVector{0, 1, 0, 0}, KaVector{0, 60, 0, 0},
                                              KaVector{1, 0, 0, 1});
    const KaVector d = tracer->GetDirection();
    // The lead is 60 * 0.1 = 6 units up, so the aim point is (6, 6, 0). Seen from (6, 0, -20) that
    // is (0, 6, 20), with length about 20.88. The 6 also shows that the aim is taken from the
    // start as given, before it is moved.
    const float length = std::sqrt(6.0f * 6.0f + 20.0f * 20.0f);
    EXPECT_NEAR(d.x, 0.0f, 1e-4f);
    EXPECT_NEAR(d.y, 6.0f / length, 1e-4f);
    EXPECT_NEAR(d.z, 20.0f / length, 1e-4f);
    // 60 units a second over one frame of 1/60 s is 1 unit, so y goes from 0 to 1.
    testsupport::ExpectNear3(tracer->GetPosition(), 6, 1, -20, "one frame along the carried velocity");
    // This tracer was never attached to a node, so the test still holds its only reference and has
    // to release it.
    tracer->Release();
}

}  // namespace
