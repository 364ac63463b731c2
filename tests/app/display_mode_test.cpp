#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/display_mode.h"
#include "app/exec_options.h"
#include "framework/base/vo_debug.h"

namespace {

struct Sizes {
    int32_t mode;
    uint32_t displayWidth, displayHeight, windowWidth, windowHeight, renderWidth, renderHeight;
};

Sizes Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "RI2_Dir");
    App_ResetDisplayModeForTest();
    testing::internal::CaptureStderr();
    ParseExecOptions(static_cast<int32_t>(args.size()), args.data());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ParseDisplayModeOptions(static_cast<int32_t>(args.size()), args.data()), 1);
    Sizes s{};
    s.mode = App_GetDisplayMode();
    App_GetDisplayModeSize(&s.displayWidth, &s.displayHeight);
    App_GetWindowModeSize(&s.windowWidth, &s.windowHeight);
    App_GetRenderTargetSize(&s.renderWidth, &s.renderHeight);
    return s;
}

std::string g_messages;
int32_t Capture(const char* text) {
    g_messages += text;
    return 0;
}

}  // namespace

TEST(DisplayMode, SwitchesAndTheirCombinations) {
    struct Case {
        std::vector<const char*> args;
        Sizes expected;
    };
    const Case cases[] = {
        {{}, {15, 1920, 1080, 1920, 1080, 1280, 720}},
        // A mode name is parsed, but the final choice always replaces it.
        {{"-xga"}, {15, 1920, 1080, 1920, 1080, 1280, 720}},
        {{"-vga"}, {15, 1920, 1080, 1920, 1080, 1280, 720}},
        {{"-vgatwin"}, {15, 1920, 1080, 1920, 1080, 1280, 720}},
        {{"-vga", "-xga"}, {15, 1920, 1080, 1920, 1080, 1280, 720}},
        {{"-vga", "-RESOLUTION_FDP"}, {21, 1360, 768, 1360, 768, 1280, 722}},
        {{"-VGA"}, {15, 1920, 1080, 1920, 1080, 1280, 720}},
        {{"-vga", "-rsw320"}, {15, 1920, 1080, 1920, 1080, 320, 180}},
        {{"-qvga", "-RESOLUTION_XGA"}, {10, 1024, 768, 1024, 768, 1024, 768}},
        {{"-rsw1920"}, {15, 1920, 1080, 1920, 1080, 1920, 1080}},
        {{"-RESOLUTION_XGA"}, {10, 1024, 768, 1024, 768, 1024, 768}},
        {{"-RESOLUTION_FDP"}, {21, 1360, 768, 1360, 768, 1280, 722}},
        {{"-RESOLUTION_FDP", "-RESOLUTION_XGA"}, {10, 1024, 768, 1024, 768, 1024, 768}},
        {{"-RESOLUTION_XGA", "-rsw2048"}, {10, 1024, 768, 1024, 768, 2048, 1536}},
        {{"-rsw640", "-rsw800"}, {15, 1920, 1080, 1920, 1080, 800, 450}},
        {{"-resolution_xga", "-RSW640"}, {15, 1920, 1080, 1920, 1080, 1280, 720}},
    };
    for (const Case& c : cases) {
        Sizes s = Parse(c.args);
        std::string label;
        for (const char* arg : c.args) label += std::string(arg) + " ";
        EXPECT_EQ(s.mode, c.expected.mode) << label;
        EXPECT_EQ(s.displayWidth, c.expected.displayWidth) << label;
        EXPECT_EQ(s.displayHeight, c.expected.displayHeight) << label;
        EXPECT_EQ(s.windowWidth, c.expected.windowWidth) << label;
        EXPECT_EQ(s.windowHeight, c.expected.windowHeight) << label;
        EXPECT_EQ(s.renderWidth, c.expected.renderWidth) << label;
        EXPECT_EQ(s.renderHeight, c.expected.renderHeight) << label;
    }
}

// A test run's mode (VO_TEST_DISPLAY_MODE) replaces the command line's choice after it; a name not
// in the table changes nothing and says so.
TEST(DisplayMode, ATestRunsModeReplacesTheChoiceAndAnUnknownNameIsRefused) {
    struct Case {
        std::vector<const char*> args;
        const char* testMode;
        bool applied;
        Sizes expected;
    };
    const Case cases[] = {
        {{}, "vga", true, {1, 640, 480, 640, 480, 640, 480}},
        {{"-RESOLUTION_XGA"}, "vgatwin", true, {3, 640, 480, 1280, 480, 640, 480}},
        {{"-rsw1920"}, "vga", true, {1, 640, 480, 640, 480, 1920, 1440}},
        {{"-xga"}, "", false, {15, 1920, 1080, 1920, 1080, 1280, 720}},
        {{"-RESOLUTION_FDP"}, "VGA", false, {21, 1360, 768, 1360, 768, 1280, 722}},
        {{}, nullptr, false, {15, 1920, 1080, 1920, 1080, 1280, 720}},
    };
    for (const Case& c : cases) {
        Parse(c.args);
        g_messages.clear();
        const VoPrintHook previousHook = VoGetPrintHook();
        const uint32_t previousFlags = VoGetOutputFlags();
        VoSetPrintHook(Capture);
        VoSetOutputFlags(VO_OUTPUT_HOOK);
        const bool applied = App_ApplyTestDisplayMode(c.testMode);
        VoSetOutputFlags(previousFlags);
        VoSetPrintHook(previousHook);
        const std::string label = c.testMode != nullptr ? c.testMode : "(none)";
        EXPECT_EQ(applied, c.applied) << label;
        Sizes s{};
        s.mode = App_GetDisplayMode();
        App_GetDisplayModeSize(&s.displayWidth, &s.displayHeight);
        App_GetWindowModeSize(&s.windowWidth, &s.windowHeight);
        App_GetRenderTargetSize(&s.renderWidth, &s.renderHeight);
        EXPECT_EQ(s.mode, c.expected.mode) << label;
        EXPECT_EQ(s.windowWidth, c.expected.windowWidth) << label;
        EXPECT_EQ(s.windowHeight, c.expected.windowHeight) << label;
        EXPECT_EQ(s.renderWidth, c.expected.renderWidth) << label;
        EXPECT_EQ(s.renderHeight, c.expected.renderHeight) << label;
        if (c.testMode != nullptr && c.testMode[0] != '\0' && !c.applied) {
            EXPECT_NE(g_messages.find("names no display mode"), std::string::npos) << label << ": " << g_messages;
        }
    }
}

TEST(DisplayMode, RenderWidthOutsideTheRangeIsRefusedWithAMessage) {
    VoSetOutputFlags(VO_OUTPUT_HOOK);
    VoSetPrintHook(Capture);
    for (const char* bad : {"-rsw", "-rswx", "-rsw0", "-rsw-5", "-rsw8193", "-rsw99999999999999999999"}) {
        g_messages.clear();
        Sizes s = Parse({bad});
        EXPECT_EQ(s.renderWidth, 1280u) << bad;
        EXPECT_EQ(s.renderHeight, 720u) << bad;
        EXPECT_NE(g_messages.find("render width"), std::string::npos) << bad;
    }
    Sizes s = Parse({"-rsw8192", "-RESOLUTION_XGA"});
    EXPECT_EQ(s.renderWidth, 8192u);
    EXPECT_EQ(s.renderHeight, 6144u);
    VoSetPrintHook(nullptr);
}

TEST(DisplayMode, TableRows) {
    uint32_t w = 1, h = 1;
    App_GetModeSize(&w, &h, 13);
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 768u);
    App_GetModeSize(&w, &h, 27);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
    EXPECT_STREQ(App_GetDisplayModeRow(22)->name, "sxga+");
    EXPECT_EQ(App_GetDisplayModeRow(3)->windowWidth, 1280u);
    EXPECT_EQ(App_GetDisplayModeRow(-1), nullptr);
    EXPECT_EQ(App_GetSettingsIniPath(), nullptr);
}
