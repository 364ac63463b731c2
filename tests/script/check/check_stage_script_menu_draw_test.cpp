// The checker's menu as the drawing device receives it: the row and column lines of the three
// stage columns, and the part names as large debug text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../../effect/core/draw/draw_fixture.h"
#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/font/ka_debug_text.h"
#include "scenegfx/screen/ka_screen.h"
#include "script/check/check_stage_script_checker.h"
#include "support/script/stage_check_fixture.h"

namespace {

struct DebugChar {
    int32_t x, y;
    std::string text;
    uint32_t colour;
    bool operator==(const DebugChar&) const = default;
};
std::vector<DebugChar> g_Chars;
void RecordChar(int32_t x, int32_t y, const char* text) { g_Chars.push_back({x, y, text, KaDebugTextGetColor()}); }

class CheckStageScriptMenuDraw : public drawtest::DrawDeviceTest {
protected:
    void SetUp() override {
        DrawDeviceTest::SetUp();
        m_Env.SetCamera(&m_Camera);
        m_Env.SetScreen(&m_Screen);
        RenderChannel_RegisterEnv(CHECK_STAGE_SCRIPT_MENU_CHANNEL, &m_Env);
        g_Chars.clear();
        KaDebugTextSetObserver(RecordChar);
    }
    void TearDown() override {
        KaDebugTextSetObserver(nullptr);
        RenderChannel_RegisterEnv(CHECK_STAGE_SCRIPT_MENU_CHANNEL, nullptr);
        m_Env.SetCamera(nullptr);
        m_Env.SetScreen(nullptr);
        DrawDeviceTest::TearDown();
    }
    KaEnv m_Env{8};
    KaCamera m_Camera;
    KaScreen m_Screen;
};

TEST_F(CheckStageScriptMenuDraw, LinesAndNamesOfTheThreeColumns) {
    testsupport::StageCheckFixture fixture("\n");
    fixture.Checker()->GetStage(2)[7].enabled = false;
    m_Draws.clear();
    g_Chars.clear();
    fixture.Checker()->Draw();
    // Column 0: six row lines; columns 1 and 2: seven row lines and a vertical line drawn nine
    // times (thickness 5: itself and shifted by 1 and 2 each way).
    ASSERT_EQ(m_Draws.size(), 6u + 2u * (7u + 9u));
    const auto first = drawtest::VerticesOf(m_Draws[0]);
    ASSERT_EQ(first.size(), 4u);
    const std::vector<std::pair<float, float>> row = {{0, 103.5f}, {426, 103.5f}, {0, 102.5f}, {426, 102.5f}};
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_NEAR(first[i].x, row[i].first, 1e-3f) << i;
        EXPECT_NEAR(first[i].y, row[i].second, 1e-3f) << i;
        EXPECT_EQ(first[i].colour, 0xFFFFFF00u) << i;
    }
    // Column 1's vertical line runs from the top to the last pixel row, clamped to the layout.
    const auto vertical = drawtest::VerticesOf(m_Draws[6 + 7]);
    EXPECT_NEAR(vertical[0].x, 425.5f, 1e-3f);
    EXPECT_NEAR(vertical[0].y, 0.0f, 1e-3f);
    EXPECT_NEAR(vertical[1].y, 719.0f, 1e-3f);
    // "1-0" centred in the first cell, one character per 60 pixels; the disabled "3-E" dimmed.
    ASSERT_EQ(g_Chars.size(), 3u * (7u + 8u + 8u));
    EXPECT_EQ(g_Chars[0], (DebugChar{123, 30, "1", 0xFFFFFF00u}));
    EXPECT_EQ(g_Chars[1], (DebugChar{183, 30, "-", 0xFFFFFF00u}));
    EXPECT_EQ(g_Chars[2], (DebugChar{243, 30, "0", 0xFFFFFF00u}));
    // Column 2 (x from 853): w / 2 + 2 w - 90 = 975; row 7 of 90 pixels: 45 - 21 + 630 = 654.
    const size_t last = g_Chars.size() - 3;
    EXPECT_EQ(g_Chars[last], (DebugChar{975, 654, "3", 0xFF3F3F00u}));
    EXPECT_EQ(g_Chars[last + 2], (DebugChar{1095, 654, "E", 0xFF3F3F00u}));
}

TEST_F(CheckStageScriptMenuDraw, NothingWhileTheChannelIsNotReady) {
    testsupport::StageCheckFixture fixture("\n");
    m_Env.SetScreen(nullptr);
    m_Draws.clear();
    fixture.Checker()->Draw();
    EXPECT_TRUE(m_Draws.empty());
    EXPECT_TRUE(g_Chars.empty());
}

}  // namespace
