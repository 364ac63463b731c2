/*
 * Checks the enemy code's small maths helpers against values worked out by hand, then two visual
 * effects frame by frame. The maths tests call free functions directly, apart from the view
 * direction test, which needs a rig for its camera and screen. The effect tests set their script
 * values before creating the effect, then advance it and read the update log or the layers' alpha.
 * Their expectations depend on the exact number of updates made so far, so an extra frame would
 * shift them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/display_mode.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_energy_shield_effect.h"
#include "scene/entity/entity_obj.h"
#include "enemy/eye_effect.h"
#include "enemy/rotation_helpers.h"
#include "game/data_mgr.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/enemy/weapon_rig.h"

namespace {

TEST(EnemyUtilities, SecondEulerDecompositionAtAndAwayFromItsPoles) {
    struct Case {
        float axis[3];
        float angle;
        float x, y, z;
    };
    // Half of pi about y brings the matrix element m02 to -1 or 1, where x and z turn about the
    // same axis and cannot be told apart.
    const float half = 1.57079633f;
    const Case cases[] = {
        {{1, 0, 0}, 0.5f, 0.5f, 0, 0},   {{0, 1, 0}, 0.5f, 0, 0.5f, 0},  {{0, 0, 1}, 0.5f, 0, 0, 0.5f},
        {{0, 1, 0}, half, 0, half, 0},   // m02 at -1
        {{0, 1, 0}, -half, 0, -half, 0},  // m02 at 1
    };
    for (const Case& c : cases) {
        RotationMatrix m;
        RotationMatrixFromAxisAngle(&m, c.axis, c.angle);
        float angles[3];
        RotationMatrixToEulerXYZ(m, angles);
        EXPECT_NEAR(angles[0], c.x, 1e-5f) << c.angle;
        EXPECT_NEAR(angles[1], c.y, 1e-5f) << c.angle;
        EXPECT_NEAR(angles[2], c.z, 1e-5f) << c.angle;
    }
    // At the pole the roll is folded into x with the sign of the pole.
    RotationMatrix pole{};
    // Three entries carry this case: m02 selects the pole, and m10 and m11 hold the sine and
    // cosine of a roll of 0.3. With m02 at 1 the roll comes out as x = -0.3, with m02 at -1 as x =
    // 0.3.
    pole.m[0][2] = 1.0f;
    pole.m[1][0] = std::sin(0.3f), pole.m[1][1] = std::cos(0.3f);
    float angles[3];
    RotationMatrixToEulerXYZ(pole, angles);
    EXPECT_NEAR(angles[0], -0.3f, 1e-5f);
    EXPECT_NEAR(angles[1], -half, 1e-5f);
    pole.m[0][2] = -1.0f;
    RotationMatrixToEulerXYZ(pole, angles);
    EXPECT_NEAR(angles[0], 0.3f, 1e-5f);
    EXPECT_NEAR(angles[1], half, 1e-5f);
}

TEST(EnemyUtilities, EqualVectorsGiveTheIdentity) {
    const float a[3] = {0.3f, -2.0f, 5.0f};
    // Twice the first vector, so only the direction may count. Parallel vectors have a zero cross
    // product, which gives no rotation axis to work with.
    const float b[3] = {0.6f, -4.0f, 10.0f};
    RotationMatrix m;
    RotationMatrixFromVectors(&m, a, b);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) EXPECT_NEAR(m.m[row][column], row == column ? 1.0f : 0.0f, 1e-6f);
}

TEST(EnemyUtilities, ClampsBlendsAndEases) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN fails every ordered comparison, and the expected result for it is the upper bound, 1.
    // The blend below likewise ends at q for NaN.
    const std::pair<float, float> clamps[] = {{nan, 1}, {-0.5f, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {7, 1}};
    for (const auto& [in, out] : clamps) EXPECT_EQ(Clamp01(in), out) << in;
    const float p = 10.0f, q = 20.0f;
    const std::pair<float, float> blends[] = {{-1, 10}, {0, 10}, {0.5f, 15}, {1, 20}, {3, 20}, {nan, 20}};
    for (const auto& [t, out] : blends) EXPECT_FLOAT_EQ(SmoothStepBlend(&p, &q, t), out) << t;
    // The weight is 3t² - 2t³: for t = 0.25 that is 0.1875 - 0.03125 = 0.15625, so the blend gives
    // 11.5625 where a linear one would give 12.5.
    EXPECT_NEAR(SmoothStepBlend(&p, &q, 0.25f), 10.0f + 10.0f * 0.15625f, 1e-5f);
    EXPECT_NEAR(EaseSine(2, 6, 10, 10), 6.0f, 1e-4f);
    // Half of the duration means a quarter of pi, so the result is 2 + 4 * 0.7071, about 4.83,
    // already past the midpoint of 4.
    EXPECT_NEAR(EaseSine(2, 6, 10, 5), 2.0f + 4.0f * std::sin(0.785398f), 1e-4f);
    EXPECT_NEAR(EaseSine(2, 6, 0.0f, 1), 6.0f, 1e-4f) << "a zero duration counts as 1";
    // Plain asin returns NaN outside -1 to 1; the input is clamped first, so 3 is treated as 1.
    EXPECT_NEAR(ClampedAsin(3.0f), 1.5707963f, 1e-6f);
    EXPECT_NEAR(ClampedAsin(-3.0f), -1.5707963f, 1e-6f);
}

TEST(EnemyUtilities, ScreenPointToViewDirWithAndWithoutAScreen) {
    testsupport::WeaponRig rig;
    KaScreen* screen = CameraTable_GetScreen(9);
    ASSERT_NE(screen, nullptr);
    float cx = 0, cy = 0;
    screen->GetOffset(&cx, &cy);
    const float height = static_cast<float>(static_cast<int32_t>(screen->GetHeight()));
    // The distance at which the screen height fills a vertical angle of 60 degrees: half the
    // height divided by tan 30. A height of 480 would give about 415.7.
    const float depth = height / (2.0f * std::tan(30.0f * 3.14159265f / 180.0f));
    const float centre[2] = {cx, cy};
    float dir[3] = {9, 9, 9};
    ASSERT_TRUE(ScreenPointToViewDir(9, centre, dir));
    EXPECT_NEAR(dir[0], 0.0f, 1e-5f);
    EXPECT_NEAR(dir[2], -1.0f, 1e-5f);
    // Moving right and up by exactly the depth makes the three components equal in size, hence 1 /
    // sqrt(3) for each after normalizing.
    const float corner[2] = {cx + depth, cy - depth};
    ASSERT_TRUE(ScreenPointToViewDir(9, corner, dir));
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(dir[0], third, 1e-3f);
    EXPECT_NEAR(dir[1], third, 1e-3f) << "screen y grows downwards";
    EXPECT_NEAR(dir[2], -third, 1e-3f);
    // Without a screen the display mode gives the centre (integer halves) and the height.
    uint32_t modeWidth = 0, modeHeight = 0;
    App_GetDisplayModeSize(&modeWidth, &modeHeight);
    ASSERT_GT(modeHeight, 0u);
    const float modeDepth = static_cast<float>(modeHeight) / (2.0f * std::tan(30.0f * 3.14159265f / 180.0f));
    // Only x is moved, to the left by the depth, which gives the direction (-1, 0, -1) before
    // normalizing.
    const float modeCorner[2] = {static_cast<float>(modeWidth / 2) - modeDepth, static_cast<float>(modeHeight / 2)};
    ViewDirThroughScreenPoint(10923, nullptr, modeCorner, dir);
    EXPECT_NEAR(dir[0], -std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(dir[1], 0.0f, 1e-5f);
    EXPECT_NEAR(dir[2], -std::sqrt(0.5f), 1e-3f);
    float nothing[3] = {5, 5, 5};
    EXPECT_FALSE(ScreenPointToViewDir(99, centre, nothing)) << "no camera outside the table";
    // A failed call must leave the output as it was, so the preset 5 has to survive.
    EXPECT_EQ(nothing[0], 5.0f);
}

}  // namespace

namespace {

// Compares whole lines, so a longer line that merely contains the text is not counted.
int32_t CountLines(const testsupport::NodeLog& log, const std::string& line) {
    int32_t count = 0;
    for (const std::string& l : log.lines) count += l == line ? 1 : 0;
    return count;
}

TEST(EnemyEyeEffect, ExtraStepsAboveTheSpeedThreshold) {
    testsupport::WeaponRig rig;
    // 216 km/h is 1 unit per 60 Hz frame.
    rig.Script("ENEMY_EYE_EFFECT_TAIL_HIDE_SPEED = 216");
    EyeEffect* eye = NewEyeEffect(0, DataMgr_GetCameraMotion(2, 400));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->GetExtraSteps(), 3);
    auto* node = new SceneNode(SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{});
    node->Attach(eye);
    node->Release();
    eye->Start();
    rig.Frame();
    struct Step {
        float move;
        int32_t updates;
    };
    // The step from 0.99 to 1.01 crosses the threshold and raises one update to 1 + 3 = 4. Moving
    // 3.0 also gives 4, so the extra steps do not grow with speed, and standing still returns to
    // one.
    const Step steps[] = {{0.5f, 1}, {0.99f, 1}, {1.01f, 4}, {3.0f, 4}, {0.0f, 1}};
    float x = 0.0f;
    for (const Step& step : steps) {
        // Moves are distances per frame, so they add up to the absolute position the node needs.
        x += step.move;
        node->SetPosition(KaVector{x, 0, 0, 1});
        rig.Effects().Log().lines.clear();
        rig.Frame();
        EXPECT_EQ(CountLines(rig.Effects().Log(), "update 400"), step.updates) << "moved " << step.move;
    }
    eye->Release();
}

}  // namespace

namespace {

TEST(EnemyEnergyShield, LayersFadeInOneAfterAnotherThenOutTogether) {
    testsupport::WeaponRig rig;
    rig.Script("ENEMY_ENERGY_SHIELD_OFFSET_X = 0 ENEMY_ENERGY_SHIELD_OFFSET_Y = 0 ENEMY_ENERGY_SHIELD_OFFSET_Z = 0");
    EnemyEnergyShieldEffect shield;
    // The shares 0.2, 0.5 and 0.8 of 100 frames put the boundaries at frames 20, 50 and 80: one
    // layer fades in during each stretch, and the common fade-out fills the rest.
    shield.Create(KaVector{0, 0, -30, 1}, 100.0f, 0.2f, 0.5f, 0.8f, 2.0f);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(shield.GetLayer(i), nullptr);
        EXPECT_EQ(shield.GetLayer(i)->GetAlpha(), 0.0f);
        EXPECT_EQ(shield.GetLayer(i)->GetChannel15Highlight(), 1);
        EXPECT_EQ(shield.GetLayer(i)->GetHighlightColor()[2], 10.0f);
        EXPECT_NEAR(shield.GetLayer(i)->GetNode()->GetLocalMatrix().m[14], -30.0f, 1e-3f);
    }
    // After 31 updates the last time read is 30, which is 10 frames into the second layer's 30, so
    // its alpha is 0.4 * sin(30°) = 0.2. After 91 updates the fade-out is 10 frames in, leaving
    // 0.4 - 0.4 * sin(45°), about 0.117.
    struct Step {
        int32_t frames;  // updates so far
        float alpha[3];
    };
    // Each update reads the time before counting the frame; a layer keeps its last value.
    const Step steps[] = {
        {11, {std::sin(1.570795f / 20.0f * 10.0f), 0, 0}},
        {31, {std::sin(1.570795f / 20.0f * 19.0f), 0.4f * std::sin(1.570795f / 30.0f * 10.0f), 0}},
        {61, {std::sin(1.570795f / 20.0f * 19.0f), 0.4f * std::sin(1.570795f / 30.0f * 29.0f),
              0.2f * std::sin(1.570795f / 30.0f * 10.0f)}},
        {91, {0.4f * std::sin(1.570795f / 20.0f * 10.0f) * -1.0f + 0.4f, 0, 0}},
    };
    int32_t done = 0;
    for (const Step& step : steps) {
        for (; done < step.frames; ++done) shield.Update();
        if (step.frames < 91) {
            for (int i = 0; i < 3; ++i) {
                // A zero in the table means that the layer is not checked at this step, not that
                // its alpha must be 0.
                if (step.alpha[i] == 0.0f) continue;
                EXPECT_NEAR(shield.GetLayer(i)->GetAlpha(), step.alpha[i], 2e-3f) << step.frames << " layer " << i;
            }
        } else {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(shield.GetLayer(i)->GetAlpha(), step.alpha[0], 2e-3f) << "fading together, layer " << i;
        }
    }
    // Update 101 is the first to read time 100, the full duration, and that is when the layers go.
    for (; done < 101; ++done) shield.Update();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shield.GetLayer(i), nullptr) << "destroyed after the duration";
}

}  // namespace
