/*
 * Checks the camera table, which holds a camera and a screen for each of its 67 slots, numbered 0
 * to 66. The display mode and the system data must be set before the table is created, because the
 * slots take their sizes from them at that moment. The tests cover those sizes, the slot range,
 * binding a slot to an environment and projecting points through a slot. Creation, destruction and
 * display mode are global state, which the fixture puts back after each test.
 */
#include "scene/camera/cam_screen_table_services.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/display_mode.h"
#include "app/exec_options.h"
#include "cabinet/sysdata/sys_data.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/scenegfx/layer_fixture.h"

namespace {

// Sets the display mode as a command line would, with a program name and at most one option. The
// reset comes first, so a null option yields the default mode and not the one left by the previous
// call. Text that the first parser writes to stderr is captured and dropped.
void UseDisplayMode(const char* option) {
    std::vector<const char*> argv = {"RI2_Dir"};
    if (option != nullptr) argv.push_back(option);
    App_ResetDisplayModeForTest();
    testing::internal::CaptureStderr();
    ParseExecOptions(static_cast<int32_t>(argv.size()), argv.data());
    testing::internal::GetCapturedStderr();
    ParseDisplayModeOptions(static_cast<int32_t>(argv.size()), argv.data());
}

class CameraTableTest : public testsupport::LayerTest {
protected:
    // Each test may run alone: the display mode is chosen here, not left from another test.
    void SetUp() override {
        LayerTest::SetUp();
        UseDisplayMode(nullptr);
    }
    void TearDown() override {
        // Runs also when an assertion left a test early with the table still present. Tests that
        // already destroyed it are fine, since destroying twice is allowed.
        CameraTable_Destroy();
        SysData_Destroy();
        UseDisplayMode(nullptr);
        LayerTest::TearDown();
    }
};

// Expects a rectangle that starts at (0, 0); elements 2 and 3 are then its width and height.
void ExpectRect(const float* got, float w, float h, const std::string& label) {
    EXPECT_FLOAT_EQ(got[0], 0.0f) << label;
    EXPECT_FLOAT_EQ(got[1], 0.0f) << label;
    EXPECT_FLOAT_EQ(got[2], w) << label;
    EXPECT_FLOAT_EQ(got[3], h) << label;
}

TEST_F(CameraTableTest, SlotsTakeTheDisplayAndLayoutSizes) {
    struct Case {
        const char* option;
        uint32_t cabinetW, cabinetH;  // system data screen: picks the layout size
        // Size of the display, then size of the layout.
        float w, h, lw, lh;
    };
    // The two sizes are independent: the default case pairs a 1920 by 1080 display with a 1024 by
    // 768 layout. In the last case the 1000 by 1000 system screen gives a layout of 1024 by 768.
    const Case cases[] = {
        {nullptr, 1024, 768, 1920, 1080, 1024, 768},
        {"-RESOLUTION_FDP", 1280, 768, 1360, 768, 1280, 768},
        {"-RESOLUTION_XGA", 1000, 1000, 1024, 768, 1024, 768},
    };
    for (const Case& c : cases) {
        const std::string label = c.option != nullptr ? c.option : "default";
        UseDisplayMode(c.option);
        SysData_Create(c.cabinetW, c.cabinetH);
        CameraTable_Create();
        ASSERT_TRUE(CameraTable_Exists()) << label;
        for (int32_t slot = 0; slot < kCameraTableSlotCount; ++slot) {
            const std::string at = label + " slot " + std::to_string(slot);
            KaCamera* camera = CameraTable_GetCamera(slot);
            KaScreen* screen = CameraTable_GetScreen(slot);
            ASSERT_NE(camera, nullptr) << at;
            ASSERT_NE(screen, nullptr) << at;
            EXPECT_FLOAT_EQ(camera->GetPositionPtr()->y, 1.0f) << at;
            EXPECT_FLOAT_EQ(camera->GetPositionPtr()->z, 10.0f) << at;
            EXPECT_FLOAT_EQ(camera->GetTargetPtr()->z, 0.0f) << at;
            EXPECT_EQ(camera->GetFovy(), 8191) << at;
            // The aspect comes from the display size in every slot, including the three whose
            // rectangle has the layout size.
            EXPECT_FLOAT_EQ(camera->GetAspect(), c.w / c.h) << at;
            EXPECT_FLOAT_EQ(camera->GetNear(), 1.0f) << at;
            EXPECT_FLOAT_EQ(camera->GetFar(), 10000.0f) << at;
            EXPECT_EQ(camera->GetRoll(nullptr), 0) << at;

            // Slots 61 to 63 have a rectangle of the layout size, but their viewport still covers
            // the display. In the default case slot 62 has a rectangle of 1024 by 768, an offset
            // of (512, 384) and a viewport of 1920 by 1080.
            const bool layout = slot >= 61 && slot <= 63;
            float rect[4], ox, oy;
            screen->GetRect(&rect[0], &rect[1], &rect[2], &rect[3]);
            screen->GetOffset(&ox, &oy);
            ExpectRect(rect, layout ? c.lw : c.w, layout ? c.lh : c.h, at);
            ExpectRect(screen->GetViewportRect(), c.w, c.h, at);
            EXPECT_FLOAT_EQ(ox, (layout ? c.lw : c.w) / 2) << at;
            EXPECT_FLOAT_EQ(oy, (layout ? c.lh : c.h) / 2) << at;
        }
        // Needed before the next case: creating over an existing table keeps the old one, and with
        // it the old sizes.
        CameraTable_Destroy();
        SysData_Destroy();
    }
}

TEST_F(CameraTableTest, SlotsOutsideTheTableAreNull) {
    EXPECT_EQ(CameraTable_GetCamera(9), nullptr);  // no table yet
    CameraTable_Create();
    KaCamera* game = CameraTable_GetCamera(9);
    CameraTable_Create();  // a second creation keeps the table
    EXPECT_EQ(CameraTable_GetCamera(9), game);
    for (int32_t slot : {0, 66}) {
        EXPECT_NE(CameraTable_GetCamera(slot), nullptr) << slot;
        EXPECT_NE(CameraTable_GetScreen(slot), nullptr) << slot;
    }
    // The two extreme integers catch a range check that does arithmetic on the slot number and
    // overflows.
    for (int32_t slot : {-1, 67, INT_MIN, INT_MAX}) {
        EXPECT_EQ(CameraTable_GetCamera(slot), nullptr) << slot;
        EXPECT_EQ(CameraTable_GetScreen(slot), nullptr) << slot;
    }
    EXPECT_NE(CameraTable_GetCamera(0), CameraTable_GetCamera(1));
    CameraTable_Destroy();
    CameraTable_Destroy();
    EXPECT_FALSE(CameraTable_Exists());
    EXPECT_EQ(CameraTable_GetScreen(9), nullptr);
}

TEST_F(CameraTableTest, FillEnvBindsTheSlotsCameraAndScreen) {
    CameraTable_Create();
    KaEnv env(2);
    EXPECT_EQ(CameraTable_FillEnv(nullptr, 9), 0);
    EXPECT_EQ(CameraTable_FillEnv(&env, 67), 0);
    EXPECT_EQ(CameraTable_FillEnv(&env, -1), 0);
    // Still null, so the refused calls above have not touched the environment.
    EXPECT_EQ(env.GetCamera(), nullptr);
    EXPECT_EQ(CameraTable_FillEnv(&env, 62), 1);
    EXPECT_EQ(env.GetCamera(), CameraTable_GetCamera(62));
    EXPECT_EQ(env.GetScreen(), CameraTable_GetScreen(62));
    // The three binding functions are used in turn on one environment, and each replaces what the
    // one before had bound.
    EXPECT_EQ(CameraTable_BindChannel(&env, 9), 1);
    EXPECT_EQ(env.GetCamera(), CameraTable_GetCamera(9));
    EXPECT_EQ(CameraTable_BindEnv(&env, 8), 1);
    EXPECT_EQ(env.GetScreen(), CameraTable_GetScreen(8));
}

TEST_F(CameraTableTest, ProjectionsThroughASlot) {
    const KaVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
    // The camera stands at z 10 and looks toward z 0, so a point at z 20 lies behind it and cannot
    // be projected.
    const KaVector behind = {0.0f, 1.0f, 20.0f, 1.0f};
    // Starts at 7 so that the z of 0 expected below proves that the call wrote it.
    KaVector out = {7.0f, 7.0f, 7.0f, 7.0f};
    EXPECT_EQ(CameraTable_WorldToScreenRatio(&out, &origin, 9), 0);  // no table
    D3DXVECTOR4 screen(0, 0, 0, 0);
    int32_t w = 0, h = 0;
    EXPECT_FALSE(CameraTable_ProjectPoint(9, D3DXVECTOR4(0, 0, 0, 1), &screen, &w, &h));

    CameraTable_Create();
    // The slot cameras look from (0, 1, 10) at the origin: it lands on the screen's centre.
    ASSERT_EQ(CameraTable_WorldToScreenRatio(&out, &origin, 9), 1);
    // This function answers in fractions of the screen, so the centre is 0.5; the point projection
    // below answers in pixels, where the same point is 0.5 * 1920 = 960 across and 0.5 * 1080 =
    // 540 down.
    EXPECT_NEAR(out.x, 0.5f, 1e-5f);
    EXPECT_NEAR(out.y, 0.5f, 1e-5f);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(CameraTable_WorldToScreenRatio(&out, &behind, 9), 0);
    EXPECT_EQ(CameraTable_WorldToScreenRatio(&out, &origin, 67), 0);

    ASSERT_TRUE(CameraTable_ProjectPoint(9, D3DXVECTOR4(0, 0, 0, 1), &screen, &w, &h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_NEAR(screen.x, 960.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 540.0f, 1e-3f);
    EXPECT_FALSE(CameraTable_ProjectPoint(9, D3DXVECTOR4(0, 1, 20, 1), &screen, &w, &h));
    CameraTable_Destroy();
    EXPECT_FALSE(CameraTable_ProjectPoint(9, D3DXVECTOR4(0, 0, 0, 1), &screen, &w, &h));
}

}  // namespace
