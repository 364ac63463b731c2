#include "platform/win32/window_metrics.h"

#include <mutex>
#include <unordered_map>

namespace {

constexpr int kDialogFrame = 3;
constexpr int kCaption = 22;

struct Registry {
    std::mutex lock;
    std::unordered_map<HWND, win32::WindowPlacement> windows;
    int screenWidth = 1920;
    int screenHeight = 1080;
    HWND foreground = nullptr;
};

Registry& Windows() {
    static Registry registry;
    return registry;
}

}  // namespace

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: {
            std::lock_guard<std::mutex> guard(Windows().lock);
            return Windows().screenWidth;
        }
        case SM_CYSCREEN: {
            std::lock_guard<std::mutex> guard(Windows().lock);
            return Windows().screenHeight;
        }
        case SM_CYCAPTION:
            return kCaption;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return kDialogFrame;
        default:
            return 0;
    }
}

LONG GetWindowLongA(HWND window, int index) {
    win32::WindowPlacement placement{};
    if (index != GWL_STYLE || !win32::GetWindowPlacement(window, &placement)) return 0;
    return placement.style;
}

HWND GetForegroundWindow() {
    std::lock_guard<std::mutex> guard(Windows().lock);
    return Windows().foreground;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    win32::WindowPlacement placement{};
    if (rect == nullptr || !win32::GetWindowPlacement(window, &placement)) return FALSE;
    LONG frameX = 0;
    LONG frameY = 0;
    win32::GetFrameOffsets(placement.style, &frameX, &frameY);
    // The right and bottom frame edges are as thick as the left one; the caption is only on top.
    rect->left = placement.clientX - frameX;
    rect->top = placement.clientY - frameY;
    rect->right = placement.clientX + placement.clientWidth + frameX;
    rect->bottom = placement.clientY + placement.clientHeight + (frameX == 0 ? 0 : kDialogFrame);
    return TRUE;
}

namespace win32 {

void SetWindowPlacement(HWND window, const WindowPlacement& placement) {
    std::lock_guard<std::mutex> guard(Windows().lock);
    Windows().windows[window] = placement;
}

void RemoveWindowPlacement(HWND window) {
    std::lock_guard<std::mutex> guard(Windows().lock);
    Windows().windows.erase(window);
    if (Windows().foreground == window) Windows().foreground = nullptr;
}

void NoteForegroundWindow(HWND window) {
    std::lock_guard<std::mutex> guard(Windows().lock);
    Windows().foreground = window;
}

bool GetWindowPlacement(HWND window, WindowPlacement* out) {
    std::lock_guard<std::mutex> guard(Windows().lock);
    auto found = Windows().windows.find(window);
    if (found == Windows().windows.end()) return false;
    if (out != nullptr) *out = found->second;
    return true;
}

HWND FindWindowBySdlId(uint32_t sdlWindowId, WindowPlacement* out) {
    if (sdlWindowId == 0) return nullptr;
    std::lock_guard<std::mutex> guard(Windows().lock);
    for (const auto& [window, placement] : Windows().windows) {
        if (placement.sdlWindowId == sdlWindowId) {
            if (out != nullptr) *out = placement;
            return window;
        }
    }
    return nullptr;
}

HWND FindWindowAtPoint(LONG x, LONG y, WindowPlacement* out) {
    std::lock_guard<std::mutex> guard(Windows().lock);
    for (const auto& [window, placement] : Windows().windows) {
        if (x >= placement.clientX && x < placement.clientX + placement.clientWidth &&
            y >= placement.clientY && y < placement.clientY + placement.clientHeight) {
            if (out != nullptr) *out = placement;
            return window;
        }
    }
    return nullptr;
}

void GetFrameOffsets(LONG style, LONG* x, LONG* y) {
    if ((style & WS_POPUP) != 0) {
        *x = 0;
        *y = 0;
        return;
    }
    *x = GetSystemMetrics(SM_CXDLGFRAME);
    *y = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
}

void SetScreenSize(int width, int height) {
    std::lock_guard<std::mutex> guard(Windows().lock);
    Windows().screenWidth = width;
    Windows().screenHeight = height;
}

}  // namespace win32
