#include <gtest/gtest.h>

#include "platform/win32/cursor.h"
#include "platform/win32/window_metrics.h"

namespace {

HWND Handle(uintptr_t value) {
    return reinterpret_cast<HWND>(value);
}

TEST(WindowMetrics, FrameDependsOnThePopupBit) {
    LONG x = -1;
    LONG y = -1;
    win32::GetFrameOffsets(WS_POPUP | WS_VISIBLE, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    win32::GetFrameOffsets(WS_CAPTION | WS_SYSMENU, &x, &y);
    EXPECT_EQ(x, GetSystemMetrics(SM_CXDLGFRAME));
    EXPECT_EQ(y, GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
}

// For either style, cursor minus frame offset minus window origin is the client position.
TEST(WindowMetrics, WindowRectangleKeepsTheCursorInClientCoordinates) {
    for (LONG style : {WS_POPUP, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX}) {
        HWND window = Handle(0x5000);
        win32::SetWindowPlacement(window, win32::WindowPlacement{style, 200, 100, 640, 480, 0});
        EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), style);
        RECT rect{};
        ASSERT_TRUE(GetWindowRect(window, &rect));
        LONG frameX = 0;
        LONG frameY = 0;
        win32::GetFrameOffsets(style, &frameX, &frameY);
        ASSERT_TRUE(SetCursorPos(200 + 17, 100 + 9));
        POINT cursor{};
        ASSERT_TRUE(GetCursorPos(&cursor));
        EXPECT_EQ(cursor.x - frameX - rect.left, 17) << style;
        EXPECT_EQ(cursor.y - frameY - rect.top, 9) << style;
        win32::RemoveWindowPlacement(window);
    }
    RECT untouched{1, 2, 3, 4};
    EXPECT_FALSE(GetWindowRect(Handle(0x5000), &untouched));
    EXPECT_EQ(untouched.left, 1);
    EXPECT_EQ(GetWindowLongA(Handle(0x5000), GWL_STYLE), 0);
}

TEST(Cursor, MotionOfAKnownWindowIsOffsetByItsClientOrigin) {
    HWND window = Handle(0x6000);
    win32::SetWindowPlacement(window, win32::WindowPlacement{WS_POPUP, 300, 50, 320, 240, 77});
    win32::NoteCursorMotion(77, 10, 20);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 310);
    EXPECT_EQ(cursor.y, 70);

    static int warps = 0;
    static int lastClientX = 0;
    static uint32_t lastWindow = 0;
    win32::SetCursorWarpHook([](uint32_t id, int clientX, int, int, int) {
        ++warps;
        lastWindow = id;
        lastClientX = clientX;
    });
    SetCursorPos(305, 60);
    EXPECT_EQ(warps, 1);
    EXPECT_EQ(lastWindow, 77u);
    EXPECT_EQ(lastClientX, 5);
    SetCursorPos(10, 10);
    EXPECT_EQ(lastWindow, 0u) << "outside every window: a screen position";
    win32::SetCursorWarpHook(nullptr);
    win32::RemoveWindowPlacement(window);
}

}  // namespace
