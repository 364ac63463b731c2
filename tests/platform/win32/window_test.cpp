#include "platform/win32/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<UINT> g_Seen;
LRESULT g_CreateResult = 0;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_Seen.push_back(message);
    if (message == WM_CREATE) return g_CreateResult;
    return DefWindowProcA(window, message, wParam, lParam);
}

ATOM Register(const char* name) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = name;
    return RegisterClassA(&windowClass);
}

constexpr DWORD kStyle = 0x00CE0000;

TEST(Win32Window, ClassNamesAreUniqueUntilUnregistered) {
    EXPECT_NE(Register("one"), 0);
    EXPECT_EQ(Register("one"), 0);
    EXPECT_TRUE(UnregisterClassA("one", nullptr));
    EXPECT_FALSE(UnregisterClassA("one", nullptr));
    EXPECT_NE(Register("one"), 0);
    WNDCLASSA noProc{};
    noProc.lpszClassName = "two";
    EXPECT_EQ(RegisterClassA(&noProc), 0);
    EXPECT_EQ(CreateWindowExA(0, "missing", "t", kStyle, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

TEST(Win32Window, OuterSizeGivesTheClientSizeBackAndThePlacementIsRecorded) {
    RECT rect;
    SetRect(&rect, 0, 0, 320, 200);
    AdjustWindowRect(&rect, kStyle, FALSE);
    EXPECT_GT(rect.right - rect.left, 320);
    EXPECT_GT(rect.bottom - rect.top, 200);
    ASSERT_NE(Register("placed"), 0);
    HWND window =
        CreateWindowExA(0, "placed", "\x83\x54", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                        rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);
    win32::WindowPlacement placement{};
    ASSERT_TRUE(win32::GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.clientWidth, 320);
    EXPECT_EQ(placement.style, static_cast<LONG>(kStyle));
    auto* sdl = static_cast<SDL_Window*>(win32::GetSdlWindow(window));
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ(placement.sdlWindowId, SDL_GetWindowID(sdl));
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "サ");  // Shift-JIS title shown as UTF-8
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(win32::GetWindowPlacement(window, &placement));
}

TEST(Win32Window, CreateSendsCreateAndMinusOneRefusesTheWindow) {
    ASSERT_NE(Register("refused"), 0);
    g_CreateResult = -1;
    g_Seen.clear();
    EXPECT_EQ(CreateWindowExA(0, "refused", "t", kStyle, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    g_CreateResult = 0;
    const std::vector<UINT> expected = {WM_CREATE, WM_DESTROY};
    EXPECT_EQ(g_Seen, expected);
}

TEST(Win32Window, QueueDeliversPostedMessagesBeforeQuit) {
    ASSERT_NE(Register("queue"), 0);
    HWND window =
        CreateWindowExA(0, "queue", "t", kStyle, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    PostQuitMessage(9);
    PostMessageA(window, WM_USER, 1, 2);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
    g_Seen.clear();
    DispatchMessageA(&msg);
    EXPECT_EQ(g_Seen, std::vector<UINT>{WM_USER});
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(Win32Window, DefaultCloseDestroysTheWindowAndDropsItsMessages) {
    ASSERT_NE(Register("closing"), 0);
    HWND window =
        CreateWindowExA(0, "closing", "t", kStyle, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_USER, 0, 0);
    g_Seen.clear();
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    const std::vector<UINT> expected = {WM_CLOSE, WM_DESTROY};
    EXPECT_EQ(g_Seen, expected);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(Win32Window, MessageBoxOnlyLogsWithoutADisplay) {
    ASSERT_FALSE(win32::HasDisplay());  // tests run under the offscreen driver
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_ICONERROR), 1);
}

}  // namespace
