// The water, endless-ocean, sea-jump, volume-light-mask and bullet-mark functions as a stage
// script calls them, in the script manager's state: the ocean grid on the recording device and
// when it queues its draw, the endless ocean keeping its shape across a switch-off, the single
// sea-jump effect, fades that do not overlap and clearing a list of no marks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding_test_calls.h"
#include "game/script_mgr.h"
#include "render/light/light_mgr.h"
#include "render/light/volume_light_mask.h"
#include "render/water/water_fixture.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "support/framework/print_capture.h"
#include "support/script/script_test_state.h"
#include "support/ui/slot_recorder.h"
#include "support/vfx/effect_rig.h"
#include "vfx/marks/bullet_mark_mgr.h"
#include "vfx/objects/jump_sea_effect.h"
#include "vfx/objects/light_updaters.h"

namespace {

using testsupport::ScriptTestState;

TEST(OceanSeaBinding, EveryFunctionIsRegisteredAndAMismatchNamesIt) {
    const std::vector<const char*> names = {
        "BulletMarkClearList",    "InfiniteOceanAmplitudeSet",
        "InfiniteOceanSetEnable", "InfiniteOceanSetEnableAvoidBlackBoarder",
        "InfiniteOceanWaveSet",   "JumpSeaCreate",
        "JumpSeaDestroy",
    };
    ScriptTestState lua;
    bindingtest::ExpectFunctions(lua, names);
    // A switch wants a real boolean: 0 is refused, not converted. JumpSeaCreate takes no
    // arguments, so its first one is already a surplus.
    const std::vector<bindingtest::ArgumentFailure> failures = {
        {"InfiniteOceanWaveSet(1, 2, 3, 4)", 5, "[no object]", "number"},
        {"InfiniteOceanSetEnable(0)", 1, "number", "boolean"},
        {"JumpSeaCreate(1)", 1, "number", "[no object]"},
    };
    bindingtest::ExpectArgumentFailures(lua, failures);
}

// Both oceans are created under the rig's root and held here as plain pointers that this fixture
// does not delete. The tests drive their Main and Draw by hand and reach them from scripts through
// the script manager's own Lua state.
class WaterBindingTest : public watertest::WaterTest {
protected:
    void SetUp() override {
        WaterTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // code below would go on with a rig that may not be there.
        if (HasFatalFailure()) return;
        ocean = static_cast<Ocean*>(Ocean_Create(rig->Root()));
        endless = static_cast<InfiniteOcean*>(InfiniteOcean_Create(rig->Root()));
        ASSERT_TRUE(ocean != nullptr && endless != nullptr);
        // Run by hand once before the first Main, because the tests step this object themselves.
        endless->Pre();
        lua = std::make_unique<ScriptTestState>(ScriptMgr_GetLuaState());
    }
    void TearDown() override {
        // The wrapper is built on a Lua state it got from the script manager, so it is dropped
        // before the base fixture takes its own parts down.
        lua.reset();
        WaterTest::TearDown();
    }
    void Run(const std::string& code) { bindingtest::Call(*lua, code); }
    // Whether the ocean's Draw queues its surface batch on channel 11.
    bool OceanQueuesItsDraw() {
        // Only the growth of the entry count matters, so entries left on the channel by earlier
        // draws do no harm.
        const int32_t before = RenderChannel_GetEnv(11)->GetEntryCount();
        ocean->Draw();
        return RenderChannel_GetEnv(11)->GetEntryCount() > before;
    }
    bool EndlessQueuesItsDraw() {
        // Main runs before the count is taken, so the draw reflects the script's last switch and
        // anything Main itself might queue is not counted as the draw.
        endless->Main();
        const int32_t before = RenderChannel_GetEnv(11)->GetEntryCount();
        endless->Draw();
        return RenderChannel_GetEnv(11)->GetEntryCount() > before;
    }

    Ocean* ocean = nullptr;
    InfiniteOcean* endless = nullptr;
    std::unique_ptr<ScriptTestState> lua;
};

TEST_F(WaterBindingTest, AnOceanEnabledBeforeItsMeshWaitsForItAndANewMeshNeedsEnablingAgain) {
    Run("OceanSetEnable(true)\nOceanSetEnableDraw(true)");
    EXPECT_FALSE(OceanQueuesItsDraw()) << "no mesh yet";
    Run("OceanCreateOceanMesh(2, 1, 3, 4)");
    // The first two arguments are the grid step, the last two the vertex counts per side: 3 * 4 =
    // 12.
    EXPECT_EQ(ocean->GetVertexCount(), 12u);
    EXPECT_FLOAT_EQ(ocean->GetGridStep().x, 2.0f);
    // Both switches were set before there was a mesh and still hold, so creating it is enough to
    // start the drawing.
    EXPECT_TRUE(OceanQueuesItsDraw());
    Run("OceanDestroyOceanMesh()\nOceanCreateOceanMesh(1, 1, 2, 2)");
    // Replacing the mesh clears the enable switch. The draw switch, set once at the top, is not
    // needed again: OceanSetEnable alone brings the drawing back.
    EXPECT_EQ(ocean->m_Enabled, 0);
    EXPECT_FALSE(OceanQueuesItsDraw());
    Run("OceanSetEnable(true)");
    EXPECT_TRUE(OceanQueuesItsDraw());

    // Sizes that must be refused, chosen so that checking the product alone would not do: a side
    // of 1, two negative sides whose product is a harmless 16, 257 * 256 = 65792 vertices, which
    // is more than 16-bit indices can number, and 65536 * 65536, which wraps to 0 in 32 bits.
    for (const char* call :
         {"OceanCreateOceanMesh(1, 1, 1, 10)", "OceanCreateOceanMesh(1, 1, -4, -4)",
          "OceanCreateOceanMesh(1, 1, 257, 256)", "OceanCreateOceanMesh(1, 1, 65536, 65536)"}) {
        // A fresh capture per call makes each refused size print its own message. The 4 vertices
        // are those of the 2 by 2 mesh made above.
        testsupport::PrintCapture print;
        Run(call);
        EXPECT_EQ(ocean->GetVertexCount(), 4u) << call << ": the mesh stays";
        EXPECT_NE(print.Text().find("OceanCreateOceanMesh"), std::string::npos)
            << call << ": " << print.Text();
    }
}

// The numbers differ from one setter to the next, so a value written to the wrong field would
// show. Booleans arrive as 1, and the two centre arguments fill the plane centre in order.
TEST_F(WaterBindingTest, OceanSettersReachTheOceanUnchanged) {
    Run("OceanAltitudeSet(-3.5)\nOceanCenterSet(10, -20)\nOceanSetScale(2.5)\nOceanSetWaveHeight(0.75)\n"
        "OceanSetWaveSpeed(3)\nOceanSetWaveSpeedRot(1.25)\nOceanWaterColorSet(0.1, 0.2, 0.3, 0.4)\n"
        "OceanSetEnableSpecialOcean(true)\nOceanSetEnableAvoidBlackBoarder(true)");
    EXPECT_FLOAT_EQ(ocean->m_Altitude, -3.5f);
    EXPECT_FLOAT_EQ(ocean->m_PlaneCenter[0], 10.0f);
    EXPECT_FLOAT_EQ(ocean->m_PlaneCenter[1], -20.0f);
    EXPECT_FLOAT_EQ(ocean->m_Scale, 2.5f);
    EXPECT_FLOAT_EQ(ocean->m_WaveHeight, 0.75f);
    EXPECT_FLOAT_EQ(ocean->m_WaveSpeed, 3.0f);
    EXPECT_FLOAT_EQ(ocean->m_WaveRotation, 1.25f);
    EXPECT_FLOAT_EQ(ocean->m_WaterColor[3], 0.4f);
    EXPECT_EQ(ocean->m_SpecialOcean, 1);
    EXPECT_EQ(ocean->m_AvoidBlackBorder, 1);
}

TEST_F(WaterBindingTest, TheEndlessOceanStopsDrawingAtOnceAndKeepsItsShapeForTheNextEnable) {
    // The eye stands at height 100 and looks slightly down, so the surface set to 60 below lies
    // under it.
    PlaceGameCamera(0, 100, 0, 0, 99, -5);
    Run("InfiniteOceanAmplitudeSet(60)\nInfiniteOceanWaveSet(1, 2, 3, 4, 5)\nInfiniteOceanSetEnable(true)");
    EXPECT_TRUE(EndlessQueuesItsDraw());
    Run("InfiniteOceanSetEnable(false)");
    EXPECT_FALSE(EndlessQueuesItsDraw());
    // What InfiniteOceanAmplitudeSet was given is kept as the plane's height.
    EXPECT_FLOAT_EQ(endless->m_PlaneHeight, 60.0f);
    // Listed in the order of InfiniteOceanWaveSet's arguments, 1 to 5, so entry i must hold i + 1.
    const float waves[5] = {endless->m_WaveWidth, endless->m_WaveHeight, endless->m_WaveDepth,
                            endless->m_UVSpeedX, endless->m_UVSpeedY};
    for (int32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(waves[i], float(i + 1)) << i;
    // Nothing sets the shape again before this, so the values checked afterwards can only be those
    // from the first script.
    Run("InfiniteOceanSetEnable(true)");
    EXPECT_TRUE(EndlessQueuesItsDraw());
    EXPECT_FLOAT_EQ(endless->m_PlaneHeight, 60.0f);
    EXPECT_FLOAT_EQ(endless->m_UVSpeedY, 5.0f);
}

// The sea-jump splash, the mask and the marks over a plain scene with the splash's effects.
class SeaBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<testsupport::EffectRig>();
        ASSERT_TRUE(rig->LoadCommonBank(
            {{11, testsupport::EndlessEffectSet(11)}, {13, testsupport::EndlessEffectSet(13)}}));
        lua = std::make_unique<ScriptTestState>(ScriptMgr_GetLuaState());
        // The splash and the mask take their settings from Lua globals, so these are set before a
        // test creates either. The 0.8 is the alpha the fade test expects at the end of a fade-in.
        Run("VOLUME_LIGHT_MASK_MAX_ALPHA = 0.8\nJUMP_SEA_EFFECT_DELTA_01 = 0\nJUMP_SEA_EFFECT_DELTA_02 = 0\n"
            "JUMP_SEA_EFFECT_DISTANCE_TO_CAMERA_01 = 10\nJUMP_SEA_EFFECT_DISTANCE_TO_CAMERA_02 = 20\n"
            "JUMP_SEA_EFFECT_HEIGHT_OFFSET = 2");
    }
    // The script calls come first because they need the Lua wrapper, and the rig goes last. They
    // also run when a test made none of these objects, so the destroy functions must accept having
    // nothing to destroy.
    void TearDown() override {
        Run("JumpSeaDestroy()\nVolumeLightMask_Destroy()\nLightDestroyFollowCamera()");
        BulletMarkMgr_Destroy();
        lua.reset();
        rig.reset();
    }
    void Run(const std::string& code) { bindingtest::Call(*lua, code); }
    // Counts the splashes among the scene root's children instead of asking JumpSeaEffect_Get,
    // whose single pointer could not reveal a second one. A destroyed node may still be linked, so
    // dead ones are left out; a node without an object fails the cast and is skipped too.
    static size_t LiveSeaJumps() {
        size_t count = 0;
        SceneMgr_GetRootNode()->ForEachLinkedChild([&](SceneNode* node) {
            if (!node->IsDead() && dynamic_cast<JumpSeaEffect*>(node->GetObject()) != nullptr) ++count;
        });
        return count;
    }

    // Declared first, so it exists before SetUp builds the rig and is destroyed after the other
    // members.
    testsupport::SlotRecorder slots;
    std::unique_ptr<testsupport::EffectRig> rig;
    std::unique_ptr<ScriptTestState> lua;
};

TEST_F(SeaBindingTest, ASecondSeaJumpCreateMakesNoSecondSoOneDestroyLeavesNone) {
    Run("JumpSeaDestroy()");
    EXPECT_EQ(JumpSeaEffect_Get(), nullptr);
    Run("JumpSeaCreate()\nJumpSeaCreate()");
    EXPECT_EQ(LiveSeaJumps(), 1u);
    Run("JumpSeaDestroy()");
    EXPECT_EQ(JumpSeaEffect_Get(), nullptr);
    EXPECT_EQ(LiveSeaJumps(), 0u);
    // The old splash already counts as gone before this frame; running one lets the scene move on
    // before the next create.
    rig->Frame();
    Run("JumpSeaCreate()");
    EXPECT_EQ(LiveSeaJumps(), 1u) << "made anew";
}

TEST_F(SeaBindingTest, AVolumeLightFadeIgnoresTheOppositeFadeUntilItHasEnded) {
    Run("VolumeLightMask_FadeIn(10)");
    EXPECT_EQ(VolumeLightMask_Get(), nullptr) << "no mask: ignored";
    Run("VolumeLightMask_Create()\nVolumeLightMask_Create()");
    VolumeLightMask* mask = VolumeLightMask_Get();
    ASSERT_NE(mask, nullptr);
    // Both calls run in one script with no frame between them, so the fade-in must count as
    // running from the moment it is asked for. The later attempt, after 5 of 10 frames, covers the
    // middle of the fade.
    Run("VolumeLightMask_FadeIn(10)\nVolumeLightMask_FadeOut(10)");
    EXPECT_EQ(mask->GetState(), VOLUME_LIGHT_MASK_FADING_IN) << "the fade-out is ignored";
    rig->Frames(5);
    Run("VolumeLightMask_FadeOut(10)");
    EXPECT_EQ(mask->GetState(), VOLUME_LIGHT_MASK_FADING_IN);
    // Makes 11 frames in all, one more than the fade's length, by which time the mask must be idle
    // and accept the opposite fade.
    rig->Frames(6);
    ASSERT_EQ(mask->GetState(), VOLUME_LIGHT_MASK_IDLE);
    EXPECT_FLOAT_EQ(slots.Slot(kVolumeLightMaskSlot).colour[3], 0.8f);
    Run("VolumeLightMask_FadeOut(10)");
    EXPECT_EQ(mask->GetState(), VOLUME_LIGHT_MASK_FADING_OUT);
    Run("VolumeLightMask_Destroy()");
    EXPECT_EQ(VolumeLightMask_Get(), nullptr);
}

TEST_F(SeaBindingTest, TheFollowCameraLightIsSingleAndRefusesALightOutsideZeroToSeven) {
    KaCamera* camera = CameraTable_GetCamera(9);
    ASSERT_NE(camera, nullptr);
    // The view runs along -z with x and y unchanged, so a light 5 ahead of the eye belongs at z =
    // 3 - 5 = -2.
    const KaVector eye{1, 2, 3, 1}, target{1, 2, -7, 1}, up{0, 1, 0, 0};
    camera->SetPositionTarget(&eye, &target);
    camera->SetUpVector(&up);
    for (const char* call : {"LightCreateFollowCamera(8, 0, 0, 5)", "LightCreateFollowCamera(-1, 0, 0, 5)"}) {
        testsupport::PrintCapture print;
        Run(call);
        EXPECT_EQ(FollowCameraLightUpdaterObj_Get(), nullptr) << call;
        EXPECT_NE(print.Text().find("LightCreateFollowCamera"), std::string::npos)
            << call << ": " << print.Text();
    }
    Run("LightCreateFollowCamera(2, 0, 0, 5)");
    FollowCameraLightUpdaterObj* light = FollowCameraLightUpdaterObj_Get();
    ASSERT_NE(light, nullptr);
    // Neither the index nor the distance of this call may take effect: light 3 would otherwise end
    // up at z = 3 - 9 = -6, while it is checked below to stay at 0.
    Run("LightCreateFollowCamera(3, 0, 0, 9)");
    EXPECT_EQ(FollowCameraLightUpdaterObj_Get(), light) << "one at most";
    // The light is placed during a frame, so its position is read only after one has run.
    rig->Frame();
    const BGPointLight* placed = g_CLightMgr->GetBGPointLight(2);
    EXPECT_NEAR(placed->position[0], 1.0f, 1e-4f);
    EXPECT_NEAR(placed->position[1], 2.0f, 1e-4f);
    EXPECT_NEAR(placed->position[2], -2.0f, 1e-4f) << "five ahead along the view";
    EXPECT_FLOAT_EQ(g_CLightMgr->GetBGPointLight(3)->position[2], 0.0f);
    Run("LightDestroyFollowCamera()\nLightDestroyFollowCamera()");
    EXPECT_EQ(FollowCameraLightUpdaterObj_Get(), nullptr);
    camera->SetPositionTarget(&target, &eye);
    rig->Frame();
    EXPECT_NEAR(g_CLightMgr->GetBGPointLight(2)->position[2], -2.0f, 1e-4f)
        << "stays where it was last placed";
}

TEST_F(SeaBindingTest, ClearingBulletMarksWithNoneOrWithoutTheManagerDoesNothing) {
    // SetUp makes no mark manager, so the first clear runs without one. The later clears find a
    // manager whose list is empty, and TearDown destroys it.
    ASSERT_EQ(g_BulletMarkMgr, nullptr);
    Run("BulletMarkClearList()");
    BulletMarkMgr_Create();
    ASSERT_NE(g_BulletMarkMgr, nullptr);
    ASSERT_TRUE(g_BulletMarkMgr->GetMarks().empty());
    Run("BulletMarkClearList()\nBulletMarkClearList()");
    EXPECT_TRUE(g_BulletMarkMgr->GetMarks().empty());
    EXPECT_TRUE(g_BulletMarkMgr->GetPool().empty());
}

}  // namespace
