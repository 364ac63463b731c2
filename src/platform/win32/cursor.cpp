#include "platform/win32/cursor.h"

#include <mutex>

namespace {

struct CursorState {
    std::mutex lock;
    POINT screen{0, 0};
    win32::CursorWarpHook warp = nullptr;
    win32::CursorVisibilityHook visibility = nullptr;
    int displayCount = 0;
};

CursorState& Cursor() {
    static CursorState state;
    return state;
}

}  // namespace

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) return FALSE;
    std::lock_guard<std::mutex> guard(Cursor().lock);
    *point = Cursor().screen;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    win32::CursorWarpHook warp;
    {
        std::lock_guard<std::mutex> guard(Cursor().lock);
        Cursor().screen = POINT{x, y};
        warp = Cursor().warp;
    }
    if (warp == nullptr) return TRUE;
    // A point inside a window's client area moves the pointer inside that window, in client
    // coordinates, which is the form SDL can honour on every video driver.
    win32::WindowPlacement placement{};
    if (win32::FindWindowAtPoint(x, y, &placement) != nullptr && placement.sdlWindowId != 0) {
        warp(placement.sdlWindowId, x - placement.clientX, y - placement.clientY, x, y);
    } else {
        warp(0, 0, 0, x, y);
    }
    return TRUE;
}

int ShowCursor(BOOL show) {
    win32::CursorVisibilityHook hook;
    int count;
    bool changed;
    {
        std::lock_guard<std::mutex> guard(Cursor().lock);
        const int before = Cursor().displayCount;
        count = before + (show ? 1 : -1);
        Cursor().displayCount = count;
        changed = (before >= 0) != (count >= 0);
        hook = Cursor().visibility;
    }
    if (changed && hook != nullptr) hook(count >= 0);
    return count;
}

namespace win32 {

void SetCursorVisibilityHook(CursorVisibilityHook hook) {
    bool visible;
    {
        std::lock_guard<std::mutex> guard(Cursor().lock);
        Cursor().visibility = hook;
        visible = Cursor().displayCount >= 0;
    }
    // A pointer hidden before the hook existed is hidden once the hook can act.
    if (hook != nullptr && !visible) hook(false);
}

bool IsCursorVisible() {
    std::lock_guard<std::mutex> guard(Cursor().lock);
    return Cursor().displayCount >= 0;
}

void SetCursorWarpHook(CursorWarpHook hook) {
    std::lock_guard<std::mutex> guard(Cursor().lock);
    Cursor().warp = hook;
}

void NoteCursorMotion(uint32_t sdlWindowId, LONG clientX, LONG clientY) {
    WindowPlacement placement{};
    LONG x = clientX;
    LONG y = clientY;
    if (FindWindowBySdlId(sdlWindowId, &placement) != nullptr) {
        x += placement.clientX;
        y += placement.clientY;
    }
    std::lock_guard<std::mutex> guard(Cursor().lock);
    Cursor().screen = POINT{x, y};
}

}  // namespace win32
