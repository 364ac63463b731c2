// The snipe camera controller over the game camera of slot 9: the mask's fade-in, the turn
// towards the live targets, the zoom in along its curve with the rise, the zoom out, the sway's
// start sweep and its seeded loop arcs, and the hit shake.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "enemy/enemy.h"
#include "player/player.h"
#include "player/snipe/scope_mask.h"
#include "player/snipe/snipe_camera_ctrl.h"
#include "player/snipe/snipe_gun_core.h"
#include "player/snipe/snipe_script_entries.h"
#include "player/snipe_fixture.h"
#include "game/script_globals.h"
#include "player/weapon/weapon_matrix.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_random.h"
#include "ui2d/math/cubic_bezier.h"

namespace playertest {
namespace {

// A quarter turn: sin(kHalfPi * t / n) climbs from 0 at t = 0 to 1 at t = n, the ease that the
// expected turn, rise and zoom out are built with.
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegrees = 0.017453292f;

class SnipeCameraTest : public SnipeTest {
protected:
    static KaCamera* Cam() { return CameraTable_GetCamera(kPlayerAimCamera); }
    static D3DXVECTOR3 Eye() {
        KaVector v{};
        Cam()->GetPosition(&v);
        return D3DXVECTOR3(v.x, v.y, v.z);
    }
    static D3DXVECTOR3 Look() {
        KaVector v{};
        Cam()->GetTarget(&v);
        return D3DXVECTOR3(v.x, v.y, v.z) - Eye();
    }
    void View(const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
        Camera(KaVector{eye.x, eye.y, eye.z, 1.0f}, KaVector{target.x, target.y, target.z, 1.0f}, 8192,
               16.0f / 9.0f);
    }
    static void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const char* what, int32_t at) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what << " " << at;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what << " " << at;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what << " " << at;
    }
    // Places the enemies' nodes.
    void Settle() { Step(); }
    // The sway's point ahead for forward (0, 0, -1) from the origin at distance 10.
    static D3DXVECTOR3 SwayPoint(float x, float y, float lift) { return D3DXVECTOR3(x, lift + y, -10.0f); }
};

TEST_F(SnipeCameraTest, TheMaskFadesInOverItsTimeOrAtOnceWhenTheTimeIsZero) {
    struct Case {
        float time;
        std::vector<float> frames;
    };
    // Each Update shows time / length x 30 and then steps the time: with 5 frames, 0/5 gives 0 and
    // 4/5 gives 24, so 30 itself is not shown. A zero length goes straight to 30.
    const Case cases[] = {
        {5.0f, {0.0f, 6.0f, 12.0f, 18.0f, 24.0f}},
        {0.0f, {30.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        SetScriptGlobalNumber("SNIPE_FADE_IN_TIME", c.time);
        {
            // The block ends the controller's life, which is what frees the mask's slot for the
            // check after it.
            SnipeGunCameraCtrl ctrl;
            const testsupport::RecordedSlot& mask = m_Slots.Slot(kScopeMaskSlot);
            ASSERT_TRUE(mask.used);
            EXPECT_TRUE(mask.paused);
            EXPECT_EQ(ctrl.GetMode(), SnipeGunCameraCtrl::kFadeIn);
            std::vector<float> shown;
            // The cap of 20 ends the loop if the mode never leaves the fade; the comparison below
            // then fails instead of the test hanging.
            while (ctrl.GetMode() == SnipeGunCameraCtrl::kFadeIn && shown.size() < 20) {
                ctrl.Update();
                shown.push_back(Mask());
            }
            EXPECT_EQ(shown, c.frames);
            ctrl.Update();
            EXPECT_EQ(Mask(), c.frames.back()) << "idle";
        }
        EXPECT_FALSE(m_Slots.Slot(kScopeMaskSlot).used);
    }
}

TEST_F(SnipeCameraTest, TheRotateEasesTheViewTowardsTheAimBesideTheLiveTargets) {
    Spawn(5, 10.0f, 0.0f, -10.0f);
    Settle();
    View({0, 0, 0}, {0, 0, -10});
    SnipeGunCameraCtrl ctrl;
    ctrl.AddEnemy(5);
    ctrl.StartRotate(4.0f, 2.0f, 1.0f);
    // The eye looks at the enemy along (1, 0, -1) / sqrt(2), whose right-hand side is (1, 0, 1) /
    // sqrt(2). The offset of 2 along it adds sqrt(2) to x and to z, and the offset of 1 goes to
    // the height.
    const D3DXVECTOR3 aim(10.0f + std::sqrt(2.0f), 1.0f, -10.0f + std::sqrt(2.0f));
    ExpectNear(ctrl.AimPoint(), aim, "aim", 0);
    const D3DXVECTOR3 from(0, 0, -1);
    const D3DXVECTOR3 to = WeaponNormalize3(aim);
    for (int32_t t = 0; t < 4; ++t) {
        ASSERT_EQ(ctrl.GetMode(), SnipeGunCameraCtrl::kRotate);
        ctrl.Update();
        ExpectNear(Eye(), D3DXVECTOR3(0, 0, 0), "eye", t);
        // The look vector follows the straight chord between the two unit directions and is not
        // normalised again. At t = 1 it has covered sin(22.5 degrees) = 0.383 of the chord and on
        // the last frame 0.924, so the turn stops short of the aim.
        ExpectNear(Look(), from + (to - from) * std::sin(kHalfPi * static_cast<float>(t) / 4.0f), "look", t);
        EXPECT_FLOAT_EQ(Mask(), 270.0f + 15.0f * static_cast<float>(t));
    }
    EXPECT_EQ(ctrl.GetMode(), SnipeGunCameraCtrl::kIdle);
    const D3DXVECTOR3 last = Look();
    ctrl.Update();
    ExpectNear(Look(), last, "idle", 4);
}

TEST_F(SnipeCameraTest, DeadFinishedAndMissingTargetsDoNotCountAndDuplicatesWeighTheCentre) {
    Spawn(5, 10.0f, 0.0f, -10.0f);
    Spawn(6, -2.0f, 4.0f, 0.0f);
    Spawn(7, 50.0f, 0.0f, 0.0f)->SetHitPoints(0.0f);
    Spawn(8, 0.0f, 50.0f, 0.0f)->SetFinished();
    Settle();
    View({0, 0, 0}, {0, 0, -10});
    SnipeGunCameraCtrl ctrl;
    // Enemy 7 has no hit points, 8 is finished and 9 was never spawned, so none of them is live.
    for (int32_t id : {7, 8, 9}) ctrl.AddEnemy(id);
    EXPECT_FALSE(ctrl.HasLiveTarget());
    ExpectNear(ctrl.TargetCentre(), D3DXVECTOR3(0, 0, 0), "none live", 0);
    // With no live target the view keeps its direction for the whole turn.
    ctrl.StartRotate(3.0f, 0.0f, 0.0f);
    for (int32_t t = 0; t < 3; ++t) {
        ctrl.Update();
        ExpectNear(Look(), D3DXVECTOR3(0, 0, -1), "kept", t);
    }
    for (int32_t id : {5, 6, 5}) ctrl.AddEnemy(id);
    EXPECT_TRUE(ctrl.HasLiveTarget());
    EXPECT_TRUE(ctrl.IsTargetListed(5));
    EXPECT_FALSE(ctrl.IsTargetListed(4));
    // Enemy 5 is listed twice and 6 once, so the mean is over three entries: x = (10 - 2 + 10) / 3
    // = 6, y = 4 / 3, z = (-10 + 0 - 10) / 3. The dead, finished and missing ones add neither to
    // the sum nor to the count.
    ExpectNear(ctrl.TargetCentre(), D3DXVECTOR3(6.0f, 4.0f / 3.0f, -20.0f / 3.0f), "centre", 1);
    ctrl.ClearEnemies();
    EXPECT_TRUE(ctrl.GetTargets().empty());
}

TEST_F(SnipeCameraTest, TheZoomInFollowsTheCurveWithTheRiseAndTheZoomOutEasesBack) {
    Spawn(5, 0.0f, 0.0f, -20.0f);
    Settle();
    View({0, 0, 0}, {0, 0, -1});
    SnipeGunCameraCtrl ctrl;
    ctrl.AddEnemy(5);
    ctrl.StartZoomIn(5.0f, 10.0f);
    // These control points repeat the SNIPE_ZOOM_IN_CURVE keys of the fixture; changing one side
    // alone breaks the eye check.
    const CubicBezier curve(0.3f, 0.0f, 0.7f, 1.0f);
    for (int32_t t = 0; t < 10; ++t) {
        ASSERT_EQ(ctrl.GetMode(), SnipeGunCameraCtrl::kZoomIn);
        ctrl.Update();
        const float ft = static_cast<float>(t);
        // The rise climbs to 0.5, the fixture's SNIPE_GUN_ZOOM_OFFSET, in the first half and falls
        // in the second. Both branches give 0.5 at t = 5, so there is no jump; at t = 9 about
        // 0.024 is left.
        const float rise = ft < 5.0f ? 0.5f * std::sin(kHalfPi * ft / 5.0f)
                                     : 0.5f - 0.5f * std::sin(kHalfPi * (ft - 5.0f) / 5.0f);
        // The enemy is 20 units away and the zoom stops 5 before it, so the full way is 15. The
        // curve is symmetric, so t = 5 puts the eye at (0, 0.5, -7.5).
        ExpectNear(Eye(), D3DXVECTOR3(0.0f, rise, -15.0f * curve.Solve(ft / 10.0f, 1e-5f)), "eye", t);
        ExpectNear(Look(), D3DXVECTOR3(0, 0, -1), "look", t);
        EXPECT_FLOAT_EQ(Mask(), 30.0f + 6.0f * ft);
    }
    EXPECT_EQ(ctrl.GetMode(), SnipeGunCameraCtrl::kIdle);
    EXPECT_NEAR(ctrl.ZoomRise(), 0.0f, 1e-6f) << "the rise is over with the zoom-in's time";

    // The zoom out starts from the eye as last shown, at t = 9, short of -15 and with a little of
    // the rise left, so the expected path is built from the camera and not from the nominal end.
    const D3DXVECTOR3 from = Eye();
    ctrl.StartZoomOut(6.0f);
    for (int32_t t = 0; t < 6; ++t) {
        ctrl.Update();
        const float k = std::sin(kHalfPi * static_cast<float>(t) / 6.0f);
        ExpectNear(Eye(), from + (D3DXVECTOR3(0, 0, 0) - from) * k, "back", t);
        ExpectNear(Look(), WeaponNormalize3(from), "back look", t);
        EXPECT_FLOAT_EQ(Mask(), 210.0f + 10.0f * static_cast<float>(t));
    }
    EXPECT_EQ(ctrl.GetMode(), SnipeGunCameraCtrl::kIdle);
}

TEST_F(SnipeCameraTest, WithoutALiveTargetTheZoomInHeadsForTheOriginPlusTheOffsets) {
    View({0, 0, 10}, {0, 0, 0});
    SnipeGunCameraCtrl ctrl;
    // StartZoomIn takes no offsets; it uses the ones the last StartRotate left behind. One Update
    // finishes this one-frame turn, and since sin(0) = 0 it does not move the view.
    ctrl.StartRotate(1.0f, 2.0f, 1.0f);
    ctrl.Update();
    ctrl.StartZoomIn(0.0f, 4.0f);
    const D3DXVECTOR3 aim(2.0f, 1.0f, 0.0f);
    ExpectNear(ctrl.AimPoint(), aim, "aim", 0);
    for (int32_t t = 0; t < 4; ++t) {
        ctrl.Update();
        ExpectNear(Look(), WeaponNormalize3(aim - D3DXVECTOR3(0, 0, 10)), "towards", t);
    }
    // The last step is short of the end of the curve; the line heads for the aim point.
    const D3DXVECTOR3 eye = Eye() - D3DXVECTOR3(0.0f, ctrl.ZoomRise(), 0.0f);
    const D3DXVECTOR3 along = eye - D3DXVECTOR3(0, 0, 10);
    // The cross product of the way travelled with (2, -10), the line's x and z, is zero on the
    // line: halfway, (1, -5) gives 10 - 10. Leaving y out keeps the rise from counting.
    EXPECT_NEAR(along.x * 10.0f + along.z * 2.0f, 0.0f, 1e-4f);
    EXPECT_LT(along.z, -5.0f);
}

TEST_F(SnipeCameraTest, TheSwayStartSweepsToNinetyDegreesAndEndsOnlyAfterItsLength) {
    struct Case {
        float length;
        std::vector<float> angles;
    };
    // The sweep turns 180 degrees down from 270, so a length of 4 gives 45 a frame, and the angle
    // moves before it is shown: 225 comes first. The fourth Update reaches 90 and a fifth is
    // needed to leave the mode. A zero length shows 90 once and moves on.
    const Case cases[] = {
        {4.0f, {225.0f, 180.0f, 135.0f, 90.0f, 90.0f}},
        {0.0f, {90.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        View({0, 0, 0}, {0, 0, -1});
        SnipeGunCameraCtrl ctrl;
        ctrl.StartSway(10.0f, c.length, 5.0f, 4.0f, 2.0f, 2.0f, 1.0f);
        std::vector<float> angles;
        for (size_t i = 0; i < c.angles.size(); ++i) {
            ASSERT_EQ(ctrl.GetMode(), SnipeGunCameraCtrl::kSwayStart) << i;
            ctrl.Update();
            angles.push_back(std::round(ctrl.GetAngle() * 1000.0f) / 1000.0f);
            const float a = ctrl.GetAngle() * kDegrees;
            // The start circle has radii 2 and 1 and is lifted by 1, so 270 degrees is straight
            // ahead and 90 degrees is (0, 2), the top where the loop's first arc begins.
            const D3DXVECTOR3 p = SwayPoint(std::cos(a) * 2.0f, std::sin(a) * 1.0f, 1.0f);
            ExpectNear(Look(), WeaponNormalize3(p), "look", static_cast<int32_t>(i));
            EXPECT_EQ(Mask(), 150.0f + static_cast<float>(i));
        }
        EXPECT_EQ(angles, c.angles);
        EXPECT_EQ(ctrl.GetMode(), SnipeGunCameraCtrl::kSwayLoop);
    }
}

TEST_F(SnipeCameraTest, TheSwayLoopRunsItsArcsWithNewSeededRadiiAndTheMaskLoops) {
    View({0, 0, 0}, {0, 0, -1});
    SnipeGunCameraCtrl ctrl;
    // Seeded just before StartSway, because the radii are drawn from there on and the same seed is
    // replayed below.
    KaMathSetFloatSeed(99, 0);
    ctrl.StartSway(10.0f, 1.0f, 5.0f, 4.0f, 2.0f, 2.0f, 1.0f);
    std::vector<float> radii = {ctrl.GetRadiusX()};
    ctrl.Update();
    ctrl.Update();
    ASSERT_EQ(ctrl.GetMode(), SnipeGunCameraCtrl::kSwayLoop);
    EXPECT_EQ(ctrl.GetRadiusY(), 2.0f) << "the first arc starts at the maximum height";
    // The first arc goes from 90 to 0 degrees; each arc takes its length and one frame more.
    std::vector<float> firstArc;
    std::vector<int32_t> indices;
    std::vector<float> masks;
    for (int32_t frame = 0; frame < 24; ++frame) {
        const int32_t index = ctrl.GetArcIndex();
        ctrl.Update();
        masks.push_back(Mask());
        if (frame < 6) {
            firstArc.push_back(std::round(ctrl.GetAngle() * 1000.0f) / 1000.0f);
            if (frame < 5) {
                const float a = ctrl.GetAngle() * kDegrees;
                const D3DXVECTOR3 p = SwayPoint(std::cos(a) * radii[0], std::sin(a) * 2.0f, 0.0f);
                ExpectNear(Look(), WeaponNormalize3(p), "loop", frame);
            }
        }
        if (ctrl.GetArcIndex() != index) {
            indices.push_back(ctrl.GetArcIndex());
            // The end of arc 0 or 2 draws a new height, the end of arc 1 or 3 a new width. Arc 0
            // ends at 0 degrees, where the sine is 0, so the new height does not make the view
            // jump.
            radii.push_back(index == 0 || index == 2 ? ctrl.GetRadiusY() : ctrl.GetRadiusX());
        }
    }
    EXPECT_EQ(firstArc, (std::vector<float>{72.0f, 54.0f, 36.0f, 18.0f, 0.0f, 0.0f}));
    EXPECT_EQ(indices, (std::vector<int32_t>{1, 2, 3, 0}));
    ASSERT_EQ(radii.size(), 5u);
    KaMathSetFloatSeed(99, 0);
    // A braced list is evaluated left to right, so the draws come in the loop's order: width,
    // height, width, height, width. Widths lie from 2 to 4, heights from 1 to 2.
    const float expected[5] = {2.0f + KaMathRandFloat(2.0f), 1.0f + KaMathRandFloat(1.0f), 2.0f + KaMathRandFloat(2.0f),
                               1.0f + KaMathRandFloat(1.0f), 2.0f + KaMathRandFloat(2.0f)};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(radii[i], expected[i]) << i;
    // The counter went on from the start sweep's two frames.
    EXPECT_EQ(masks.front(), 152.0f);
    EXPECT_EQ(masks.back(), 175.0f);
    for (int32_t frame = 0; frame < 40; ++frame) ctrl.Update();
    // 175 + 40 = 215; the counter wraps from 210 to 150, a period of 60, which leaves 155.
    EXPECT_EQ(Mask(), 155.0f) << "back to 150 at 210";
}

TEST_F(SnipeCameraTest, TheHitShakeActsOnlyInTheLoopAndDecaysWithoutAccumulating) {
    // A length that 192 is no multiple of: whole frames then give shake angles other than 0.
    SetScriptGlobalNumber("SNIPE_GUN_VIBRATE_TIMER", 7.0);
    View({0, 0, 0}, {0, 0, -1});
    SnipeGunCameraCtrl ctrl;
    ctrl.StartHitShake();
    EXPECT_FALSE(ctrl.IsHitShaking()) << "idle";
    // An arc of 50 frames keeps the ten frames below inside the first arc, so no new radius is
    // drawn while the shake is measured.
    ctrl.StartSway(10.0f, 1.0f, 50.0f, 4.0f, 2.0f, 2.0f, 1.0f);
    ctrl.Update();
    ctrl.StartHitShake();
    EXPECT_FALSE(ctrl.IsHitShaking()) << "sway start";
    ctrl.Update();
    ASSERT_EQ(ctrl.GetMode(), SnipeGunCameraCtrl::kSwayLoop);
    ctrl.StartHitShake();
    ASSERT_TRUE(ctrl.IsHitShaking());
    float deviated = 0.0f;
    for (int32_t frame = 0; frame < 10; ++frame) {
        // Read before Update, which shakes with this amplitude and only then lowers it by the
        // attenuation of 0.25.
        const float amplitudeBefore = ctrl.GetShakePitchAmplitude();
        ctrl.Update();
        const float a = ctrl.GetAngle() * kDegrees;
        // The sway's own direction for the same angle; what is left between it and the view is the
        // shake alone.
        const D3DXVECTOR3 steady =
            WeaponNormalize3(SwayPoint(std::cos(a) * ctrl.GetRadiusX(), std::sin(a) * ctrl.GetRadiusY(), 0.0f));
        const D3DXVECTOR3 look = WeaponNormalize3(Look());
        // Rounding can lift the dot product just above 1, where acos gives NaN.
        const float angle = std::acos(std::fmin(1.0f, D3DXVec3Dot(&look, &steady)));
        if (frame < 7) {
            // No more than this frame's pitch and yaw: 2 and 3 degrees at most, scaled by k.
            const float k = (7.0f - static_cast<float>(frame)) / 7.0f;
            // On frame 0 the bound is (2 + 3) x 1 = 5 degrees, on frame 6 it is (0.5 + 3) / 7 =
            // 0.5 degrees.
            EXPECT_LE(angle, (amplitudeBefore + 3.0f) * k * kDegrees + 1e-3f) << frame;
            EXPECT_EQ(ctrl.GetShakePitchAmplitude(), amplitudeBefore - 0.25f) << frame;
            deviated = std::fmax(deviated, angle);
        } else {
            EXPECT_NEAR(angle, 0.0f, 1e-3f) << "over after its length";
        }
    }
    // The bounds above would also hold with no shake at all, so this asks for a visible one.
    EXPECT_GT(deviated, 1e-3f);
    EXPECT_FALSE(ctrl.IsHitShaking());
}

TEST_F(SnipeCameraTest, APlayerHitShakesTheSwayThroughTheWeaponManager) {
    ASSERT_NE(Equip(), nullptr);
    Weapon_SnipeEnableRandomShake(10.0f, 1.0f, 50.0f, 4.0f, 2.0f, 2.0f, 1.0f);
    SnipeGunCameraCtrl* ctrl = SnipeGunCore_Get()->GetCameraCtrl();
    // The start sweep of length 1 takes two updates before the loop can begin.
    Steps(3);
    ASSERT_EQ(ctrl->GetMode(), SnipeGunCameraCtrl::kSwayLoop);
    EXPECT_FALSE(ctrl->IsHitShaking());
    EXPECT_EQ(Hit(0, 1, 10), 1);
    EXPECT_TRUE(ctrl->IsHitShaking());
    Weapon_SnipeDisableRandomShake();
    EXPECT_EQ(ctrl->GetMode(), SnipeGunCameraCtrl::kIdle);
}

TEST_F(SnipeCameraTest, TheScriptEntriesDoNothingWithoutTheCoreAndRefuseNonFiniteNumbers) {
    Weapon_SnipeAddEnemy(3);
    Weapon_SnipeRotate(4.0f, 0.0f, 0.0f);
    Weapon_SnipeZoomIn(1.0f, 4.0f);
    Weapon_SnipeZoomOut(4.0f);
    Weapon_SnipeEnableRandomShake(10.0f, 1.0f, 5.0f, 4.0f, 2.0f, 2.0f, 1.0f);
    Weapon_SnipeDisableRandomShake();
    Weapon_SnipeClearEnemy();
    EXPECT_FALSE(Weapon_SnipeIsShoot1P() || Weapon_SnipeIsShoot2P());
    EXPECT_EQ(SnipeGunCore_Get(), nullptr);

    ASSERT_NE(Equip(), nullptr);
    SnipeGunCameraCtrl* ctrl = SnipeGunCore_Get()->GetCameraCtrl();
    Weapon_SnipeAddEnemy(3);
    EXPECT_TRUE(ctrl->IsTargetListed(3));
    const float nan = std::nanf("");
    Weapon_SnipeRotate(nan, 0.0f, 0.0f);
    Weapon_SnipeZoomIn(1.0f, INFINITY);
    Weapon_SnipeEnableRandomShake(10.0f, 1.0f, 5.0f, 4.0f, nan, 2.0f, 1.0f);
    EXPECT_EQ(ctrl->GetMode(), SnipeGunCameraCtrl::kFadeIn);
    // A call with a finite number does change the mode from here, so it was the numbers that were
    // refused above.
    Weapon_SnipeZoomOut(4.0f);
    EXPECT_EQ(ctrl->GetMode(), SnipeGunCameraCtrl::kZoomOut);
    Weapon_SnipeClearEnemy();
    EXPECT_FALSE(ctrl->IsTargetListed(3));
}

}  // namespace
}  // namespace playertest
