// Window handles, window style and frame metrics, and the window rectangle.
//
// The window layer owns the SDL window; it records each window's style and client-area placement
// here, so these calls answer from one place. SDL places and reports a window by its client area,
// so the outer rectangle is derived from the client origin and the frame metrics of the style:
// a cursor at screen p reads p - frame - window origin = p - client origin in either style.
#pragma once

#include "platform/win32/win32_types.h"

struct HWND__;
using HWND = HWND__*;

struct POINT {
    LONG x;
    LONG y;
};

inline constexpr int GWL_STYLE = -16;

inline constexpr LONG WS_OVERLAPPED = 0x00000000;
inline constexpr LONG WS_POPUP = static_cast<LONG>(0x80000000u);
inline constexpr LONG WS_VISIBLE = 0x10000000;
inline constexpr LONG WS_CAPTION = 0x00C00000;
inline constexpr LONG WS_BORDER = 0x00800000;
inline constexpr LONG WS_DLGFRAME = 0x00400000;
inline constexpr LONG WS_SYSMENU = 0x00080000;
inline constexpr LONG WS_THICKFRAME = 0x00040000;
inline constexpr LONG WS_MINIMIZEBOX = 0x00020000;
inline constexpr LONG WS_MAXIMIZEBOX = 0x00010000;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;

// The classic fixed metrics at 96 dpi; SM_CXSCREEN/SM_CYSCREEN answer the registered screen size.
int GetSystemMetrics(int index);
// GWL_STYLE of a registered window; 0 for any other index or an unknown window.
LONG GetWindowLongA(HWND window, int index);
// Outer rectangle in screen coordinates; FALSE (rectangle untouched) for an unknown window.
BOOL GetWindowRect(HWND window, RECT* rect);
// The window that has the keyboard focus, or null while none of the program's windows has it.
HWND GetForegroundWindow();

namespace win32 {

struct WindowPlacement {
    LONG style;
    LONG clientX;  // screen position of the client area's top-left corner
    LONG clientY;
    LONG clientWidth;
    LONG clientHeight;
    uint32_t sdlWindowId;  // 0 when the window has no SDL window
};

// Kept current by the window layer whenever a window is created, moved, resized or restyled.
void SetWindowPlacement(HWND window, const WindowPlacement& placement);
void RemoveWindowPlacement(HWND window);
bool GetWindowPlacement(HWND window, WindowPlacement* out);
// The registered window showing the SDL window, or null.
HWND FindWindowBySdlId(uint32_t sdlWindowId, WindowPlacement* out);
// The registered window whose client area contains the screen point, or null.
HWND FindWindowAtPoint(LONG x, LONG y, WindowPlacement* out);
// Frame thickness that a style adds left of and above the client area.
void GetFrameOffsets(LONG style, LONG* x, LONG* y);
void SetScreenSize(int width, int height);
// Told by the input feed when a window gains (the window) or loses (null) the focus.
void NoteForegroundWindow(HWND window);

}  // namespace win32
