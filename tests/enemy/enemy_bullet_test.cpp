/*
 * Flies straight bullets frame by frame and checks how long they live, where they are and what
 * they leave behind. LaunchBullet hands a bullet over to a node under the scene root, the rig
 * advances the frames, and IsOnScene and ImpactEffects then search the effects under that root. A
 * bullet with an impact effect ends at its target and leaves the effect there; without one it
 * flies for a default time. Since the scene owns the bullet, a test may read it only while it is
 * still in flight.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/frame_timer.h"
#include "enemy/enemy_alloc.h"
#include "enemy/weapon/bullet.h"
#include "game/data_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "support/enemy/weapon_rig.h"
#include "support/scene/cam_ctrl_rig.h"

using testsupport::EffectsUnder;
using testsupport::WeaponRig;

namespace {

constexpr int32_t kFlightEffect = 370;
constexpr int32_t kImpactEffect = 400;
constexpr int32_t kImpactSound = 0x30005;

// A bullet on a node under the scene root; the node holds the only reference.
Bullet* LaunchBullet(const KaVector& start, const KaVector& target) {
    Bullet* bullet = NewBullet(DataMgr_GetCameraMotion(2, kFlightEffect), start, target);
    auto* node = new SceneNode(SceneMgr_GetRootNode(), start, SceneNodeRotation{});
    node->Attach(bullet);
    bullet->Release();
    // The root keeps the node and the node keeps the bullet, so the returned pointer is borrowed
    // and becomes invalid when the flight ends.
    node->Release();
    return bullet;
}

// Compares addresses without reading through the pointer, so it can be asked about a bullet that
// has already ended.
bool IsOnScene(const Bullet* bullet) {
    for (PlixEffect* effect : EffectsUnder(SceneMgr_GetRootNode()))
        if (effect == bullet) return true;
    return false;
}

// Effects under the root that are not bullets, with their world positions.
std::vector<KaVector> ImpactEffects() {
    std::vector<KaVector> found;
    for (PlixEffect* effect : EffectsUnder(SceneMgr_GetRootNode())) {
        if (dynamic_cast<Bullet*>(effect) != nullptr) continue;
        const KaMatrix& world = effect->GetNode()->GetWorldMatrix();
        // Elements 12 to 14 of the world matrix hold the translation.
        found.push_back(KaVector{world.m[12], world.m[13], world.m[14], 1.0f});
    }
    return found;
}

TEST(StraightBullet, SettersInAnyOrderTheLastDecides) {
    WeaponRig rig;
    const PlixEffectData* impact = DataMgr_GetCameraMotion(2, kImpactEffect);
    struct Case {
        std::string steps;  // i impact effect, s speed 4, f 10 flight frames, 0 speed 0, z 0 flight frames
        float life;
        float speed;  // along +z
    };
    // The path is 100 long and the default speed is 2. Without an impact effect the life is 120 or
    // the frames set, and the speed is untouched. With one, life and speed are tied to the path:
    // "i" gives 100 / 2 = 50 frames, "is" 100 / 4 = 25, and "if" a speed of 100 / 10 = 10. In "fi"
    // the effect comes last and works the life out again from speed 2, so the 10 frames are lost.
    const Case cases[] = {
        {"", 120, 2},   {"i", 50, 2},   {"is", 25, 4},   {"si", 25, 4},  {"if", 10, 10},
        {"fi", 50, 2},  {"s", 120, 4},  {"f", 10, 2},    {"ifs", 25, 4}, {"isf", 10, 10},
        {"iz", 0, 0},   {"i0", 0, 0},   {"0i", 0, 0},
    };
    for (const Case& c : cases) {
        Bullet* bullet = NewBullet(DataMgr_GetCameraMotion(2, kFlightEffect), KaVector{0, 0, 0, 1},
                                   KaVector{0, 0, 100, 1});
        ASSERT_NE(bullet, nullptr);
        for (const char step : c.steps) {
            if (step == 'i') bullet->SetImpactEffect(impact);
            if (step == 's') bullet->SetSpeed(4.0f);
            if (step == '0') bullet->SetSpeed(0.0f);
            if (step == 'f') bullet->SetFlightFrames(10.0f);
            if (step == 'z') bullet->SetFlightFrames(0.0f);
        }
        EXPECT_FLOAT_EQ(bullet->GetLife(), c.life) << "steps '" << c.steps << "'";
        EXPECT_FLOAT_EQ(bullet->GetVelocityPerFrame().z, c.speed) << "steps '" << c.steps << "'";
        EXPECT_TRUE(std::isfinite(bullet->GetVelocityPerFrame().z) && std::isfinite(bullet->GetLife()));
        bullet->Release();
    }
}

TEST(StraightBullet, AZeroPathStaysPutAndEndsAtOnceWithAnImpact) {
    WeaponRig rig;
    Bullet* bullet = LaunchBullet(KaVector{3, 4, 5, 1}, KaVector{3, 4, 5, 1});
    // Start and target coincide, so there is no length to divide by; the direction must be exactly
    // zero and not NaN.
    for (float component : {bullet->GetDirection().x, bullet->GetDirection().y, bullet->GetDirection().z})
        EXPECT_EQ(component, 0.0f);
    bullet->SetImpactEffect(DataMgr_GetCameraMotion(2, kImpactEffect));
    EXPECT_EQ(bullet->GetLife(), 0.0f);
    rig.Frame();
    EXPECT_FALSE(IsOnScene(bullet));
    const std::vector<KaVector> impacts = ImpactEffects();
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_FLOAT_EQ(impacts[0].x, 3.0f);
}

TEST(StraightBullet, TheImpactLandsOnTheTargetWithItsSoundOnce) {
    WeaponRig rig;
    Bullet* bullet = LaunchBullet(KaVector{0, 0, 0, 1}, KaVector{0, 0, 100, 1});
    bullet->SetImpactEffect(DataMgr_GetCameraMotion(2, kImpactEffect));
    bullet->SetSpeed(4.0f);
    bullet->SetImpactSound(kImpactSound);
    // Speed 4 over a path of 100 makes 25 frames, so after 24 the bullet is at 96 and has one
    // frame left.
    rig.Frames(24);
    ASSERT_TRUE(IsOnScene(bullet));
    EXPECT_NEAR(bullet->GetPosition().z, 96.0f, 1e-3f);
    EXPECT_NEAR(bullet->GetNode()->GetPosition().z, 92.0f, 1e-3f) << "the node shows the previous position";
    EXPECT_TRUE(ImpactEffects().empty());
    rig.Frame();
    EXPECT_FALSE(IsOnScene(bullet));
    const std::vector<KaVector> impacts = ImpactEffects();
    ASSERT_EQ(impacts.size(), 1u);
    testsupport::ExpectNear3(impacts[0], 0, 0, 100, "impact at the target");
    EXPECT_EQ(rig.sounds.Count(kImpactSound), 1);
    // More frames after the end show that the sound is not started again.
    rig.Frames(3);
    EXPECT_EQ(rig.sounds.Count(kImpactSound), 1);
}

TEST(StraightBullet, AnEarlyEndStillPutsTheImpactOnTheTarget) {
    WeaponRig rig;
    Bullet* bullet = LaunchBullet(KaVector{0, 0, 0, 1}, KaVector{0, 0, 100, 1});
    bullet->SetImpactEffect(DataMgr_GetCameraMotion(2, kImpactEffect));
    bullet->SetFlightFrames(10.0f);
    bullet->SetSpeed(1.0f);
    // The last call decides, as in the "isf" case above: 100 / 5 = 20 per frame, whatever the two
    // calls before it had set.
    bullet->SetFlightFrames(5.0f);
    rig.Frames(5);
    EXPECT_FALSE(IsOnScene(bullet));
    const std::vector<KaVector> impacts = ImpactEffects();
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_NEAR(impacts[0].z, 100.0f, 1e-3f);
}

TEST(StraightBullet, WithoutAnImpactEffectNoSoundAndTheDefaultFlight) {
    WeaponRig rig;
    Bullet* bullet = LaunchBullet(KaVector{0, 0, 0, 1}, KaVector{0, 0, 10, 1});
    bullet->SetImpactSound(kImpactSound);
    // The default life of 120 frames applies although the target is only 10 away: after 119 frames
    // at speed 2 the bullet is at 238.
    rig.Frames(119);
    ASSERT_TRUE(IsOnScene(bullet));
    EXPECT_NEAR(bullet->GetPosition().z, 238.0f, 1e-2f) << "flies past the target";
    rig.Frame();
    EXPECT_FALSE(IsOnScene(bullet));
    EXPECT_TRUE(ImpactEffects().empty());
    EXPECT_EQ(rig.sounds.Count(kImpactSound), 0);
}

TEST(StraightBullet, HalfGameSpeedTakesTwiceTheFrames) {
    WeaponRig rig;
    GameSpeed = 0.5f;
    Bullet* bullet = LaunchBullet(KaVector{0, 0, 0, 1}, KaVector{0, 0, 100, 1});
    bullet->SetImpactEffect(DataMgr_GetCameraMotion(2, kImpactEffect));
    bullet->SetFlightFrames(10.0f);
    // Ten flight frames mean a speed of 10, of which half is covered per frame: 19 * 5 = 95, and
    // the twentieth frame reaches the target.
    rig.Frames(19);
    ASSERT_TRUE(IsOnScene(bullet));
    EXPECT_NEAR(bullet->GetPosition().z, 95.0f, 1e-3f);
    rig.Frame();
    EXPECT_FALSE(IsOnScene(bullet));
    EXPECT_EQ(ImpactEffects().size(), 1u);
    // The game speed is global, so it is set back for the tests that follow.
    GameSpeed = 1.0f;
}

TEST(StraightBullet, OrientedMatrixTurnsPlusZOntoTheDirection) {
    // The set includes vectors that are not of unit length, such as {1, 2, -2} with length 3, and
    // {0, 0, -1}, directly opposite to +z, where a cross product with +z is zero and yields no
    // axis to turn about.
    const KaVector directions[] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, -3, 0, 0}, {1, 2, -2, 0}, {0, 0, -1, 0}};
    for (const KaVector& d : directions) {
        KaMatrix m;
        MakeOrientedMatrix(&m, KaVector{7, 8, 9, 1}, d);
        const KaVector z{0, 0, 1, 0};
        KaVector turned;
        // Transforming as a normal leaves out the translation, so the position 7, 8, 9 does not
        // mix into the direction and is checked separately below.
        KaVecTransformNormal(&turned, &m, &z);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        testsupport::ExpectNear3(turned, d.x / length, d.y / length, d.z / length, "turned +z");
        EXPECT_FLOAT_EQ(m.m[12], 7.0f);
        EXPECT_FLOAT_EQ(m.m[13], 8.0f);
        EXPECT_FLOAT_EQ(m.m[14], 9.0f);
        EXPECT_FLOAT_EQ(m.m[15], 1.0f);
    }
}

}  // namespace
