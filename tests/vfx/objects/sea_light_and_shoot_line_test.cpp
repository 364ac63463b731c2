// The sea light in front of the game camera and the snipe gun's aiming line.
#include <cmath>

#include "../effect/plix_effect_fixture.h"
#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "vfx/effect/plixomen_forester.h"
#include "vfx/objects/sea_light_effect.h"
#include "vfx/objects/shoot_line_effect.h"

namespace vfxtest {
namespace {

// Checks where the sea light places itself relative to game camera 9, how it hides and goes away,
// and how the snipe gun's aiming line is turned and offset. The light is one shared object reached
// through the SeaLight_ functions, so a test creates it, poses the camera, runs a rig frame and
// then reads the node's position. The aim matrix is tested as a plain function without the rig.
// The line object is tested on the same fixture, with player 1's offset mirrored in x.
class SeaLightTest : public EffectTest {
protected:
    SeaLightTest() {
        // Filled in the constructor, which gtest runs before SetUp, so the sets are in place when
        // EffectTest::SetUp runs.
        sets[kSeaLightCommonEffect] = testsupport::EndlessEffectSet(20);
        sets[390] = testsupport::EndlessEffectSet(390);
        sets[391] = testsupport::EndlessEffectSet(391);
    }
    void SetUp() override {
        EffectTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure()) return;
        SetScriptGlobalNumber("SEA_LIGHT_EFFECT_DISTANCE_TO_CAMERA", 10.0);
        SetScriptGlobalNumber("SEA_LIGHT_EFFECT_HEIGHT", 5.0);
    }
    void TearDown() override {
        // Destroyed while the rig still stands. A second SeaLight_Destroy does nothing, so tests
        // may destroy the light themselves.
        SeaLight_Destroy();
        EffectTest::TearDown();
    }
};

TEST_F(SeaLightTest, TheLightSitsAheadOfTheCameraOrAboveItWhenItLooksStraightUp) {
    SeaLight_Create();
    SeaLightEffect* light = SeaLight_Get();
    ASSERT_NE(light, nullptr);
    SeaLight_Create();
    EXPECT_EQ(SeaLight_Get(), light) << "one sea light at most";
    EXPECT_FLOAT_EQ(light->GetDistance(), 10.0f);
    KaCamera* camera = CameraTable_GetCamera(9);
    struct Case {
        KaVector eye, target, expected;
    };
    // The height is added to the eye's y and the distance runs along the horizontal view
    // direction. For the first case (3, 4) has length 5, so 10 units ahead give x 6 and z 8, and y
    // is 0 + 5. With no horizontal part, x and z stay at the eye and y is 2 + 5 = 7.
    const Case cases[] = {
        {{0, 0, 0, 1}, {3, 7, 4, 1}, {6, 5, 8, 1}},
        {{1, 2, 3, 1}, {1, 50, 3, 1}, {1, 7, 3, 1}},  // straight up: no horizontal direction
        {{1, 2, 3, 1}, {1, -9, 3, 1}, {1, 7, 3, 1}},
    };
    for (const Case& c : cases) {
        camera->SetPositionTarget(&c.eye, &c.target);
        rig->Frame();
        const KaVector& at = light->GetNode()->GetPosition();
        EXPECT_NEAR(at.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(at.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(at.z, c.expected.z, 1e-4f);
    }
    SeaLight_Set(20.0f, 1.0f);
    const KaVector eye{0, 0, 0, 1}, target{0, 0, 1, 1};
    camera->SetPositionTarget(&eye, &target);
    rig->Frame();
    EXPECT_NEAR(light->GetNode()->GetPosition().z, 20.0f, 1e-4f) << "taken at the next update";
    EXPECT_NEAR(light->GetNode()->GetPosition().y, 1.0f, 1e-4f);
}

TEST_F(SeaLightTest, HidingCountsRealTimeAndDestroyForgetsTheLight) {
    SeaLight_HideFor(5.0f);  // no light: nothing
    SeaLight_Set(1.0f, 1.0f);
    SeaLight_Create();
    SeaLightEffect* light = SeaLight_Get();
    SceneNode* node = light->GetNode();
    // The extra reference keeps the node readable after SeaLight_Destroy.
    node->Grab();
    GameSpeed = 0.0f;
    SeaLight_HideFor(3.0f);
    EXPECT_EQ(light->m_Visible, 0);
    rig->Frames(2);
    EXPECT_EQ(light->m_Visible, 0);
    rig->Frame();
    EXPECT_EQ(light->m_Visible, 1) << "three real-time frames even at game speed 0";
    SeaLight_Destroy();
    EXPECT_EQ(SeaLight_Get(), nullptr);
    EXPECT_TRUE(node->IsDead());
    SeaLight_Destroy();
    node->Release();
}

TEST(ShootLineAim, TheLinePointsFromItsOriginThroughTheReticlesFarPoint) {
    // The aspect 1.5 differs from 1280 / 720, about 1.78, so a matrix built from the pixel size
    // instead of the aspect would fail in the corner cases.
    const ShootLineView view{1.0f, 1.5f, 1.0f, 100.0f, 1280.0f, 720.0f};
    struct Case {
        float x, y;
        D3DXVECTOR3 origin;
    };
    const Case cases[] = {{640.0f, 360.0f, {0.0f, 0.0f, 0.0f}},
                          {640.0f, 360.0f, {2.0f, -1.0f, 0.5f}},
                          {0.0f, 0.0f, {-2.0f, -1.0f, 0.5f}},
                          {1280.0f, 720.0f, {0.0f, 0.0f, 0.0f}}};
    const float halfHeight = 100.0f * std::tan(0.5f);
    for (const Case& c : cases) {
        // The far-plane point under the pixel, computed from the frustum's shape.
        const float nx = (c.x / view.width - 0.5f) * 2.0f,
                    ny = ((view.height - c.y) / view.height - 0.5f) * 2.0f;
        // Pixel (0, 0) gives nx -1 and ny 1, since pixel y runs downward: with a half height of
        // about 54.6 the point is (-81.9, 54.6, -100).
        D3DXVECTOR3 farPoint(nx * halfHeight * view.aspect, ny * halfHeight, -100.0f);
        D3DXVECTOR3 want = farPoint - c.origin;
        D3DXVec3Normalize(&want, &want);
        const D3DXMATRIX m = ShootLine_AimMatrix(view, c.x, c.y, c.origin);
        // The third row is the line's own z axis in view space and the fourth row its origin.
        EXPECT_NEAR(m._31, want.x, 1e-3f) << c.x;
        EXPECT_NEAR(m._32, want.y, 1e-3f) << c.x;
        EXPECT_NEAR(m._33, want.z, 1e-3f) << c.x;
        EXPECT_FLOAT_EQ(m._41, c.origin.x);
        EXPECT_FLOAT_EQ(m._43, c.origin.z);
        EXPECT_NEAR(m._11 * m._11 + m._12 * m._12 + m._13 * m._13, 1.0f, 1e-4f) << "a pure rotation";
    }
}

TEST_F(SeaLightTest, TheAimingLineOfPlayerOneStartsAtTheMirroredOffset) {
    SetScriptGlobalNumber("SNIPE_GUN_LINE_EFFECT_OFFSET_X", 3.0);
    SetScriptGlobalNumber("SNIPE_GUN_LINE_EFFECT_OFFSET_Y", -2.0);
    SetScriptGlobalNumber("SNIPE_GUN_LINE_EFFECT_OFFSET_Z", -1.0);
    KaCamera* ui = CameraTable_GetCamera(62);
    ASSERT_NE(ui, nullptr);
    for (int32_t player : {0, 1}) {
        ShootLineEffect* line = ShootLineEffect_Create(player);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetNode()->GetParent(), SceneMgr_GetUICameraNode());
        EXPECT_EQ(line->GetDrawLayer(), kShootLineLayer);
        EXPECT_FLOAT_EQ(line->GetLocalMatrix().m[0], 0.05f);
        EXPECT_FLOAT_EQ(line->GetLocalMatrix().m[10], 1.0f);
        EXPECT_EQ(line->GetForester()->IsPlaying(-1), 1);
        rig->Frame();
        const KaMatrix& local = line->GetNode()->GetLocalMatrix();
        EXPECT_FLOAT_EQ(local.m[12], player == 1 ? -3.0f : 3.0f) << player;
        EXPECT_FLOAT_EQ(local.m[13], -2.0f);
        // The line must leave the scene and the test's reference be dropped before the next
        // player's turn.
        line->RemoveFromScene();
        line->Release();
    }
}

}  // namespace
}  // namespace vfxtest
