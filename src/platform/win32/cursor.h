// The system cursor in screen coordinates.
//
// The cursor is what SDL last reported: the input layer forwards every SDL mouse motion (window id
// and client position) here, and the screen position is that window's client origin plus the
// client position. SetCursorPos records the new position and asks the installed warp hook to move
// the real pointer.
#pragma once

#include "platform/win32/window_metrics.h"

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Raises (show) or lowers the display count and returns the new count; the cursor is visible
// while the count is at least 0, which it is at start. The visibility hook hears each change.
int ShowCursor(BOOL show);

namespace win32 {

// Moves the real pointer: to a client position of the SDL window when the screen point lies in a
// registered window (sdlWindowId non-zero), else to the screen point.
using CursorWarpHook = void (*)(uint32_t sdlWindowId, int clientX, int clientY, int screenX, int screenY);
void SetCursorWarpHook(CursorWarpHook hook);
// Shows or hides the real pointer; called when the display count crosses between -1 and 0.
using CursorVisibilityHook = void (*)(bool visible);
void SetCursorVisibilityHook(CursorVisibilityHook hook);
bool IsCursorVisible();

// An SDL mouse motion: the client position in the SDL window (0 when the window is unknown, the
// position is then taken as a screen position).
void NoteCursorMotion(uint32_t sdlWindowId, LONG clientX, LONG clientY);

}  // namespace win32
