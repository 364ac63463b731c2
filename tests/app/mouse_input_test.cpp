#include "app/mouse_input.h"

#include <gtest/gtest.h>

#include "app/display_mode.h"
#include "framework/input/vo_mouse.h"
#include "framework/input/vo_pad.h"
#include "framework/input/vo_pad_server.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/cursor.h"
#include "platform/win32/window_metrics.h"

namespace {

constexpr uint32_t kSdlWindow = 9;

// Scripted devices, a game window at the screen origin and the mouse server, as the framework
// has them before the start-up runs.
class MouseInputTest : public testing::Test {
protected:
    void SetUp() override {
        dinput::UseScriptedInput(true);
        dinput::Hub().Reset();
        win32::SetWindowPlacement(m_Window, win32::WindowPlacement{WS_POPUP, 0, 0, 640, 480, kSdlWindow});
        VoPadServerClear();
        VoPadSetWindow(m_Window);
        VoMouseSetWindow(m_Window);
        m_Mouse = dinput::Hub().AddDevice(dinput::DeviceKind::Mouse, "mouse");
        ASSERT_EQ(VoMouseServerCreate(), 1);
        VoPadServerCreate();
        App_GetDisplayModeSize(&m_Width, &m_Height);
        Input_CreatePadsAndMouse();
        VoMouseServerUpdate();  // a new client reads from the next update on
    }
    void TearDown() override {
        Input_DestroyPadsAndMouse();
        delete VoMouseServerGet();
        delete VoPadServerGet();
        VoMouseSetWindow(nullptr);
        VoPadServerClear();
        win32::RemoveWindowPlacement(m_Window);
        dinput::Hub().Reset();
    }

    // One frame: the framework's mouse read, then the game's update.
    void Frame(LONG x, LONG y) {
        win32::NoteCursorMotion(kSdlWindow, x, y);
        VoMouseServerUpdate();
        Input_FrameUpdate();
    }

    HWND m_Window = reinterpret_cast<HWND>(0x7200);
    uint32_t m_Mouse = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
};

TEST_F(MouseInputTest, CursorOutsideTheDisplayKeepsTheLastInsidePosition) {
    const LONG w = static_cast<LONG>(m_Width);
    const LONG h = static_cast<LONG>(m_Height);
    struct Case {
        LONG x;
        LONG y;
        bool inside;
        float expectX;
        float expectY;
    };
    const Case cases[] = {
        {10, 20, true, 10, 20},       {w - 1, h - 1, true, float(w - 1), float(h - 1)},
        {w, 5, false, float(w - 1), float(h - 1)},  // the display width itself is outside
        {5, h, false, float(w - 1), float(h - 1)},  {0, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        const MouseInputPoint before = g_MouseInput.position;
        Frame(c.x, c.y);
        EXPECT_EQ(g_MouseInput.inside, c.inside ? 1 : 0) << c.x << "," << c.y;
        MouseInputPoint at{};
        MouseInput::GetCursorPosition(&at);
        EXPECT_EQ(at.x, c.expectX) << c.x << "," << c.y;
        EXPECT_EQ(at.y, c.expectY) << c.x << "," << c.y;
        EXPECT_EQ(g_MouseInput.previous.x, before.x);
    }
}

TEST_F(MouseInputTest, ButtonEdgesFollowTheMouse) {
    Frame(1, 1);  // the mouse's first read takes no buttons
    dinput::Hub().SetButton(m_Mouse, 1, true);
    Frame(1, 1);
    EXPECT_TRUE(MouseInput::IsButtonHeld(1));
    EXPECT_TRUE(MouseInput::IsButtonPressed(1));
    EXPECT_FALSE(MouseInput::IsButtonReleased(1));
    EXPECT_FALSE(MouseInput::IsButtonHeld(0));
    EXPECT_EQ(g_MouseInput.held, 0x2);

    dinput::Hub().SetButton(m_Mouse, 1, false);
    Frame(1, 1);
    EXPECT_FALSE(MouseInput::IsButtonHeld(1));
    EXPECT_FALSE(MouseInput::IsButtonPressed(1));
    EXPECT_TRUE(MouseInput::IsButtonReleased(1));

    Frame(1, 1);
    EXPECT_EQ(g_MouseInput.released, 0);
    EXPECT_FALSE(MouseInput::IsButtonHeld(-1));
    EXPECT_FALSE(MouseInput::IsButtonHeld(8));
}

TEST_F(MouseInputTest, PadsAreMadeAgainInTheThirdFrame) {
    ASSERT_NE(Input_GetPad(0), nullptr);
    ASSERT_NE(Input_GetPad(1), nullptr);
    EXPECT_EQ(Input_GetPad(2), nullptr);
    // Mark the first pads so their replacement shows.
    Input_GetPad(0)->m_RepeatDelay = 1.0f;
    const int32_t countdown[] = {2, 1, 0, 0};
    for (int32_t frame = 0; frame < 4; ++frame) {
        Frame(1, 1);
        EXPECT_EQ(Input_GetPadRecreateCountdown(), countdown[frame]) << "frame " << frame + 1;
        EXPECT_FLOAT_EQ(Input_GetPad(0)->m_RepeatDelay, frame < 2 ? 1.0f : 30.0f) << "frame " << frame + 1;
    }
    for (int32_t port = 0; port < INPUT_PAD_COUNT; ++port) {
        const VoPad* pad = Input_GetPad(port);
        EXPECT_EQ(pad->m_Port, port);
        EXPECT_EQ(pad->m_Mode, 0x81);  // mode 1, marked as set
        EXPECT_FLOAT_EQ(pad->m_RepeatInterval, 4.0f);
        for (int32_t axis : {0, 1, 2, 3}) EXPECT_EQ(pad->m_Analog[axis].deadZone, 32) << port << ":" << axis;
    }
}

TEST_F(MouseInputTest, DestroyClearsTheRecord) {
    Frame(3, 4);
    Input_DestroyPadsAndMouse();
    EXPECT_EQ(g_MouseInput.mouse, nullptr);
    EXPECT_EQ(g_MouseInput.valid, 0);
    EXPECT_EQ(g_MouseInput.inside, 0);
    EXPECT_EQ(Input_GetPad(0), nullptr);
    // An update without the mouse object reads nothing.
    Input_FrameUpdate();
    EXPECT_EQ(g_MouseInput.held, 0);
}

}  // namespace
