/*
 * Checks that the layout size and aspect number follow the screen size held in the system data,
 * with the display mode's size as the fallback.
 */
#include <gtest/gtest.h>

#include "app/display_mode.h"
#include "app/exec_options.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/layout_screen.h"

TEST(LayoutScreen, SizeFollowsTheScreenAspect) {
    const char* argv[] = {"RI2_Dir"};
    // Keeps what the option parser prints to stderr out of the test output.
    testing::internal::CaptureStderr();
    ParseExecOptions(1, argv);
    testing::internal::GetCapturedStderr();
    ParseDisplayModeOptions(1, argv);  // mode 15: 1920 x 1080

    struct Case {
        uint32_t screenWidth, screenHeight;
        int32_t aspect;
        uint32_t width, height;
    };
    const Case cases[] = {
        {1024, 768, 1, 1024, 768},
        {1280, 768, 2, 1280, 768},
        {1920, 1080, 5, 1920, 1080},
        {1000, 1000, -1, 1920, 1080},
    };
    for (const Case& c : cases) {
        SysData_Create(c.screenWidth, c.screenHeight);
        uint32_t w = 0, h = 0;
        EXPECT_EQ(App_GetLayoutScreenSize(&w, &h), c.aspect) << c.screenWidth;
        EXPECT_EQ(w, c.width) << c.screenWidth;
        EXPECT_EQ(h, c.height) << c.screenWidth;
        SysData_Destroy();
    }
    uint32_t w = 0, h = 0;
    // The loop destroyed the system data, so this call takes the same fallback without any.
    EXPECT_EQ(App_GetLayoutScreenSize(&w, &h), -1);
    EXPECT_EQ(w, 1920u);
}
