#include "platform/win32/window.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/win32/debug_output.h"
#include "platform/win32/quit_watchdog.h"
#include "platform/win32/window_events.h"
#include "util/memory/address_sanitizer.h"

#if defined(VO_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

struct HWND__ {
    std::string className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    SDL_Window* sdl = nullptr;
    LONG clientWidth = 0;
    LONG clientHeight = 0;
};

namespace {

// The window layer runs on the thread that owns the windows; like the original, one thread.
std::map<std::string, WNDCLASSA> g_Classes;
// Owned here so that windows still open at exit are not reported as leaks.
std::map<HWND, std::unique_ptr<HWND__>> g_Windows;
std::deque<MSG> g_Queue;
bool g_QuitPosted = false;
int g_QuitCode = 0;
int g_StockAnchor;
int g_CursorAnchor;
int g_PaintAnchor;

// SDL's video layer and the GL driver keep allocations made while windows are created and
// destroyed for the life of the process; the leak checker is not to count them.
struct DriverAllocations {
#if defined(VO_ASAN)
    DriverAllocations() {
        __lsan_disable();
    }
    ~DriverAllocations() {
        __lsan_enable();
    }
#else
    DriverAllocations() {}
#endif
};

// Called as each event enters SDL's queue, on the thread that pumps or pushes it: a close
// request arms the quit watchdog then, even when the frame loop reads the queue much later.
int WatchCloseRequests(void*, SDL_Event* event) {
    if (event->type == SDL_QUIT ||
        (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE)) {
        QuitWatchdog_ArmForClose();
    }
    return 0;
}

void WatchCloseRequestsOnce() {
    static bool watching = false;
    if (!watching) {
        SDL_AddEventWatch(WatchCloseRequests, nullptr);
        watching = true;
    }
}

bool EnsureVideo() {
    DriverAllocations scope;
    WatchCloseRequestsOnce();
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return true;
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Window titles are Shift-JIS; SDL wants UTF-8.
std::string TitleToUtf8(const char* text) {
    return win32::ShiftJisToUtf8(text ? text : "");
}

void NotePlacement(HWND window) {
    win32::WindowPlacement placement{};
    placement.style = static_cast<LONG>(window->style);
    placement.clientWidth = window->clientWidth;
    placement.clientHeight = window->clientHeight;
    if (window->sdl) {
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(window->sdl, &x, &y);
        placement.clientX = x;
        placement.clientY = y;
        placement.sdlWindowId = SDL_GetWindowID(window->sdl);
    }
    win32::SetWindowPlacement(window, placement);
}

HWND FindBySdlId(uint32_t id) {
    for (const auto& [window, record] : g_Windows) {
        if (record->sdl && SDL_GetWindowID(record->sdl) == id) {
            return window;
        }
    }
    return nullptr;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_Queue.push_back(MSG{window, message, wParam, lParam, SDL_GetTicks(), {0, 0}});
}

void TranslateSdlEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT) {
            HWND window = FindBySdlId(event.window.windowID);
            if (!window) {
                continue;
            }
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                Post(window, WM_CLOSE, 0, 0);
            } else if (event.window.event == SDL_WINDOWEVENT_MOVED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                SDL_GetWindowSize(window->sdl, &window->clientWidth, &window->clientHeight);
                NotePlacement(window);
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                Post(window, WM_PAINT, 0, 0);
            }
        } else if (event.type == SDL_QUIT) {
            // An interrupt or a session end: close the windows as their close buttons would.
            for (const auto& entry : g_Windows) {
                Post(entry.first, WM_CLOSE, 0, 0);
            }
        } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN &&
                   (event.key.keysym.mod & KMOD_ALT)) {
            HWND window = FindBySdlId(event.key.windowID);
            if (window) {
                Post(window, WM_SYSKEYDOWN, VK_RETURN, LPARAM{1} << 29);
            }
        }
    }
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window && msg.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) {
        return 0;
    }
    const std::string name = windowClass->lpszClassName;
    if (g_Classes.count(name)) {
        return 0;
    }
    g_Classes[name] = *windowClass;
    return static_cast<ATOM>(0xC000 + g_Classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (!className) {
        return FALSE;
    }
    return g_Classes.erase(className) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID) {
    if (!className) {
        return nullptr;
    }
    auto found = g_Classes.find(className);
    if (found == g_Classes.end()) {
        return nullptr;
    }
    auto window = std::make_unique<HWND__>();
    window->className = className;
    window->proc = found->second.lpfnWndProc;
    window->style = style;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, style, FALSE);
    window->clientWidth = width - (frame.right - frame.left);
    window->clientHeight = height - (frame.bottom - frame.top);
    if (window->clientWidth < 1) window->clientWidth = 1;
    if (window->clientHeight < 1) window->clientHeight = 1;
    if (EnsureVideo()) {
        DriverAllocations scope;
        const int px = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x;
        const int py = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
        if (static_cast<LONG>(style) & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
        if (style & static_cast<DWORD>(WS_THICKFRAME)) flags |= SDL_WINDOW_RESIZABLE;
        window->sdl = SDL_CreateWindow(TitleToUtf8(windowName).c_str(), px, py, window->clientWidth,
                                       window->clientHeight, flags);
        if (!window->sdl) {
            std::string line = std::string("CreateWindowExA: no SDL window: ") + SDL_GetError() + "\n";
            OutputDebugStringA(line.c_str());
        }
    } else {
        std::string line = std::string("CreateWindowExA: no video driver: ") + SDL_GetError() + "\n";
        OutputDebugStringA(line.c_str());
    }
    HWND handle = window.get();
    g_Windows.emplace(handle, std::move(window));
    NotePlacement(handle);
    if (handle->proc(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

BOOL DestroyWindow(HWND window) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    window->proc(window, WM_DESTROY, 0, 0);
    if (window->sdl) {
        DriverAllocations scope;
        SDL_DestroyWindow(window->sdl);
    }
    win32::RemoveWindowPlacement(window);
    for (auto it = g_Queue.begin(); it != g_Queue.end();) {
        it = it->hwnd == window ? g_Queue.erase(it) : it + 1;
    }
    g_Windows.erase(window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return window && g_Windows.count(window) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    if (window->sdl) {
        if (command == SW_HIDE) {
            SDL_HideWindow(window->sdl);
        } else {
            SDL_ShowWindow(window->sdl);
        }
        NotePlacement(window);
    }
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    window->proc(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect) {
        return FALSE;
    }
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL) {
    if (!rect) {
        return FALSE;
    }
    LONG x = 0;
    LONG y = 0;
    win32::GetFrameOffsets(static_cast<LONG>(style), &x, &y);
    // The frame is symmetric except for the caption, which sits above the client area only.
    const LONG caption =
        (static_cast<LONG>(style) & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    rect->left -= x;
    rect->right += x;
    rect->top -= y;
    rect->bottom += y - caption;
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!IsWindow(window) || !rect) {
        return FALSE;
    }
    *rect = RECT{0, 0, window->clientWidth, window->clientHeight};
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    }
    return 0;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) {
        return 0;
    }
    return window->proc(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !IsWindow(window)) {
        return FALSE;
    }
    Post(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    g_QuitPosted = true;
    g_QuitCode = exitCode;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        return FALSE;
    }
    TranslateSdlEvents();
    for (auto it = g_Queue.begin(); it != g_Queue.end(); ++it) {
        if (Matches(*it, window, filterMin, filterMax)) {
            *msg = *it;
            if (removeFlags & PM_REMOVE) {
                g_Queue.erase(it);
            }
            return TRUE;
        }
    }
    if (g_QuitPosted && Matches(MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}}, nullptr, filterMin, filterMax)) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_QuitCode), 0, SDL_GetTicks(), {0, 0}};
        if (removeFlags & PM_REMOVE) {
            g_QuitPosted = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    return msg && msg->message == WM_KEYDOWN ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !IsWindow(msg->hwnd)) {
        return 0;
    }
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!IsWindow(window) || !paint) {
        return nullptr;
    }
    paint->hdc = &g_PaintAnchor;
    paint->fErase = FALSE;
    paint->rcPaint = RECT{0, 0, window->clientWidth, window->clientHeight};
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT*) {
    return IsWindow(window);
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) {
    return &g_CursorAnchor;
}

HGDIOBJ GetStockObject(int) {
    return &g_StockAnchor;
}

int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type) {
    std::string line =
        std::string("MessageBox: ") + (caption ? caption : "") + ": " + (text ? text : "") + "\n";
    OutputDebugStringA(line.c_str());
    if (win32::HasDisplay()) {
        const Uint32 flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        SDL_Window* parent = IsWindow(window) ? window->sdl : nullptr;
        SDL_ShowSimpleMessageBox(flags, TitleToUtf8(caption).c_str(), TitleToUtf8(text).c_str(), parent);
    }
    return 1;
}

namespace win32 {

void PumpWindowEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    WatchCloseRequestsOnce();
    SDL_PumpEvents();
}

void* GetSdlWindow(HWND window) {
    return IsWindow(window) ? window->sdl : nullptr;
}

bool SetWindowFullScreen(HWND window, bool fullScreen) {
    if (!IsWindow(window) || !window->sdl) {
        return false;
    }
    if (fullScreen) {
        SDL_DisplayMode mode{};
        mode.format = SDL_PIXELFORMAT_RGB888;
        mode.w = window->clientWidth;
        mode.h = window->clientHeight;
        mode.refresh_rate = 60;
        SDL_SetWindowDisplayMode(window->sdl, &mode);
    }
    const bool ok = SDL_SetWindowFullscreen(window->sdl, fullScreen ? SDL_WINDOW_FULLSCREEN : 0) == 0;
    NotePlacement(window);
    return ok;
}

bool HasDisplay() {
    if (!EnsureVideo()) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

}  // namespace win32
