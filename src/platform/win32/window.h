// Window classes, windows and the message queue over SDL.
//
// A window is an SDL window (hidden until shown) plus its class's procedure; the queue holds
// posted messages and the SDL events the pump turns into messages: a window's close button
// becomes WM_CLOSE, Alt+Enter becomes WM_SYSKEYDOWN VK_RETURN with bit 29 of lParam set.
// Without a video driver windows still exist and receive messages, with no SDL window.
#pragma once

#include <cstdint>

#include "platform/win32/module_path.h"
#include "platform/win32/window_metrics.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = WORD;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HGDIOBJ = void*;
using HDC = void*;
using HMENU = void*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr int IDCANCEL = 2;
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
inline constexpr UINT MB_OK = 0;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x10;
inline constexpr int BLACK_BRUSH = 4;
inline const LPCSTR IDC_ARROW = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32512));

inline constexpr WORD LOWORD(WPARAM value) {
    return static_cast<WORD>(value & 0xFFFF);
}

ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Sends WM_CREATE before returning; a procedure answering -1 fails the creation (null).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY, then closes the SDL window.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
// Sends WM_PAINT.
BOOL UpdateWindow(HWND window);
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
// Grows the client rectangle by the frame of the style.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL GetClientRect(HWND window, RECT* rect);

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Turns pending SDL events into messages first. A null window filter takes every message;
// WM_QUIT comes only when nothing else is queued.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);

HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HGDIOBJ GetStockObject(int index);
// Writes caption and text to the debugger output; shows a dialog only when a real display
// exists (never under the offscreen or dummy video drivers). Returns 1 (IDOK).
int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type);

namespace win32 {

// The SDL_Window* showing the window, or null (no video driver, unknown window).
void* GetSdlWindow(HWND window);
// Full-screen (at 60 Hz) or windowed presentation of the SDL window; the style is kept.
bool SetWindowFullScreen(HWND window, bool fullScreen);
// Whether SDL has a video driver that shows windows on a display.
bool HasDisplay();

}  // namespace win32
