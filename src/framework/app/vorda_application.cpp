/*
 * Runs an application from window creation to teardown. The base class holds the frame loop, the
 * message pump and the shared state; the derived class adds the window, the input servers, and the
 * clear and present of each frame. Window messages reach the object through one global pointer,
 * set by the constructor, so one application at a time receives them. Create has to succeed before
 * Run. Quit requests only set a flag that ends the loop, so that the device can go before the
 * window it draws into.
 */
#include "framework/app/vorda_application.h"

#include "app/app_exit.h"
#include "app/frame_capture.h"
#include "framework/file/vo_file_server.h"
#include "framework/input/vo_keybd.h"
#include "framework/input/vo_mouse.h"
#include "framework/input/vo_pad_server.h"
#include "platform/win32/quit_watchdog.h"
#include "platform/win32/thread.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"

const char kVoAppDefaultTitle[] =
    "\x83\x54\x83\x93\x83\x76\x83\x8B\x83\x74\x83\x8C\x81\x5B\x83\x80\x83\x8F\x81\x5B\x83\x4E";
static_assert(sizeof(kVoAppDefaultTitle) == 23);

// -1 leaves the choice to device creation, which then takes D3DPRESENT_INTERVAL_ONE.
int32_t g_VoPresentationInterval = -1;
bool g_VoUnpacedPresent = false;

namespace {

VordaApplicationBase* g_Application = nullptr;

// Windows calls a plain function and passes no object, so the current application is looked up
// here; without one the message gets default handling.
LRESULT CALLBACK_ForwardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_Application) {
        return g_Application->WindowProc(window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Nulls the caller's own pointer, so that Finalize and then the destructor can both run over the
// same members and release each object once.
template <typename T>
void ReleaseAndNull(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

}  // namespace

VordaApplicationBase* VoGetApplication() {
    return g_Application;
}

VordaApplicationBase::VordaApplicationBase(const char* title, int32_t width, int32_t height,
                                           int32_t backWidth, int32_t backHeight, int32_t frameRate,
                                           int32_t argc, char** argv, DWORD style)
    : m_Title(title ? title : kVoAppDefaultTitle),
      m_WindowWidth(width ? width : 640),
      m_WindowHeight(height ? height : 480),
      m_BackWidth(backWidth ? backWidth : 640),
      m_BackHeight(backHeight ? backHeight : 480),
      m_FrameRate(frameRate ? frameRate : 60),
      m_Argc(argc),
      m_Argv(argv),
      m_WindowStyle(style ? style : VO_APP_DEFAULT_STYLE) {
    m_Tag = VO_TAG_APP_BASE;
    m_Flags = 0;
    // Has to be set before the window is created: WM_CREATE arrives inside CreateWindowExA and
    // must find the object.
    g_Application = this;
    m_D3D = Direct3DCreate9(D3D_SDK_VERSION);
    m_PresentParameters.BackBufferCount = 1;
    m_PresentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_PresentParameters.hDeviceWindow = m_Window;
    m_PresentParameters.Windowed = TRUE;
    m_PresentParameters.EnableAutoDepthStencil = TRUE;
    m_PresentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
}

VordaApplicationBase::~VordaApplicationBase() {
    // Finalize releases the device objects; an object deleted without Run still frees them.
    ReleaseAndNull(m_DynamicVB);
    ReleaseAndNull(m_Device);
    ReleaseAndNull(m_D3D);
    if (g_Application == this) {
        g_Application = nullptr;
    }
    m_Tag = VO_TAG_DEAD;
}

int32_t VordaApplicationBase::Create(HINSTANCE instance) {
    m_Instance = instance;
    VoSystemStart();
    if (CreateWindowAndDevice(instance) < 0) {
        return E_FAIL;
    }
    return 0;
}

void VordaApplicationBase::PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // For WM_QUIT this is the code given to PostQuitMessage, and returning at once keeps a
        // later message from overwriting it: PostQuitMessage(2) makes Run return 2.
        m_LastMessageParam = msg.wParam;
        if (msg.message == WM_QUIT) {
            // The device draws into the window: the window goes after the device, in Finalize.
            m_DestroyWindowPending = 1;
            m_Quit = 1;
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int32_t VordaApplicationBase::Run() {
    m_LastMessageParam = 0;
    if (Initialize() >= 0) {
        while (!m_Quit) {
            if (m_Active) {
                BeginFrame();
                if (m_FileServerEnable) VoFileServerService();
                if (m_PadsEnable) VoPadServerUpdate();
                if (m_MouseEnable) VoMouseServerUpdate();
                if (m_KeyboardEnable) VoKeybdServerUpdate();
                if (UpdateAndDraw() < 0) {
                    SendMessageA(m_Window, WM_DESTROY, 0, 0);
                }
                EndFrame();
            }
            if (m_MessagePumpEnable) PumpMessages();
            Sleep(0);
            // The game's own request to end counts as a close.
            if (App_IsExitRequested()) m_Quit = 1;
            QuitWatchdog_NoteFrame();
        }
    }
    QuitWatchdog_Disarm();
    // Also reached when Initialize failed, so a Finalize override has to cope with a half-finished
    // set-up.
    Finalize();
    return static_cast<int32_t>(m_LastMessageParam);
}

// Runs inside CreateWindowExA, by way of WM_CREATE, once m_Window is stored. The mouse, keyboard
// and pad code gets the window handle before its server is created.
int32_t VordaApplication::OnCreate() {
    VoPadSetWindow(m_Window);
    if (m_MouseEnable) {
        VoMouseSetWindow(m_Window);
        VoMouseServerCreate();
    }
    if (m_KeyboardEnable) {
        VoKeybdSetWindow(m_Window);
        VoKeybdServerCreate();
    }
    VoPadServerClear();
    if (m_PadsEnable) VoPadServerCreate();
    return 0;
}

int32_t VordaApplication::Initialize() {
    if (m_MessagePumpEnable && m_ShowWindowEnable) {
        ShowWindow(m_Window, SW_SHOW);
        UpdateWindow(m_Window);
    }
    if (m_FileServerEnable) VoFileServerCreate();
    return 0;
}

// A negative result from Update skips Draw and is returned as it is; a positive one from either is
// no error, so an Update of 3 and a Draw of 5 come out as 0.
int32_t VordaApplication::UpdateAndDraw() {
    const int32_t update = Update();
    if (update < 0) return update;
    const int32_t draw = Draw();
    return draw < 0 ? draw : 0;
}

int32_t VordaApplication::Finalize() {
    if (m_PadsEnable) VoPadServerDestroy();
    // KavelApplication::Finalize may have destroyed the file server already, hence the second
    // test.
    if (m_FileServerEnable && VoFileServerGet() != nullptr) VoFileServerDestroy();
    if (m_KeyboardEnable) {
        VoKeybdServerDestroy();
        VoKeybdServerEnd();
    }
    if (m_MouseEnable) {
        VoMouseServerDestroy();
        VoMouseServerEnd();
    }
    // The xw layer lets go of the buffer and the device before they are released; the releases
    // then go from child to parent: vertex buffer, device, Direct3D object.
    xwResetDynamicVertexBuffer();
    xwDeviceRelease();
    // DirectDraw is not emulated: the object stays null and there is nothing to release.
    m_DirectDraw = nullptr;
    ReleaseAndNull(m_DynamicVB);
    ReleaseAndNull(m_Device);
    ReleaseAndNull(m_D3D);
    if (m_DestroyWindowPending) {
        DestroyWindow(m_Window);
        UnregisterClassA(m_Title, GetModuleHandleA(nullptr));
        m_DestroyWindowPending = 0;
    }
    VoSystemEnd();
    return 0;
}

int32_t VordaApplication::BeginFrame() {
    uint8_t r = 0, g = 0, b = 0;
    GetClearColor(&r, &g, &b);
    if (!m_Device) return 0;
    // Packed as 0xAARRGGBB with full alpha: 25, 25, 76 gives 0xFF19194C.
    const D3DCOLOR colour = 0xFF000000u | (DWORD{r} << 16) | (DWORD{g} << 8) | DWORD{b};
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    m_Device->BeginScene();
    return 0;
}

int32_t VordaApplication::EndFrame() {
    if (!m_Device) return 0;
    m_Device->EndScene();
    // With the discard swap effect the back buffer's contents are undefined after Present, so the
    // capture has to come before it.
    FrameCapture_BeforePresent(m_Device);
    m_Device->Present(nullptr, nullptr, nullptr, nullptr);
    return 0;
}

int32_t VordaApplication::CreateWindowAndDevice(HINSTANCE instance) {
    RECT rect;
    SetRect(&rect, 0, 0, m_WindowWidth, m_WindowHeight);
    // Grows the rectangle by the borders so that the client area gets the asked size; left and top
    // may turn negative, hence the differences passed on below.
    AdjustWindowRect(&rect, m_WindowStyle, FALSE);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CALLBACK_ForwardWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetStockObject(BLACK_BRUSH);
    windowClass.lpszClassName = m_Title;
    if (!RegisterClassA(&windowClass)) {
        return E_FAIL;
    }
    CreateWindowExA(WS_EX_ACCEPTFILES, m_Title, m_Title, m_WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    // The WM_CREATE handler sets m_Window during the call above, so it is tested in place of the
    // returned handle.
    return m_Window ? 0 : E_FAIL;
}

LRESULT VordaApplication::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            m_Window = window;
            if (OnCreate() < 0) {
                MessageBoxA(window, "Error initializing.  Sample will now exit.", "VordaApplication Sample",
                            MB_ICONERROR);
                PostQuitMessage(2);
                return 1;
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // The pair validates the window's update region; without it Windows would keep sending
            // WM_PAINT.
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_CLOSE:
            // Not passed to DefWindowProcA, which would destroy the window while the device still
            // draws into it.
            m_Quit = 1;
            return 1;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) PostQuitMessage(2);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

void VordaApplication::GetClearColor(uint8_t* r, uint8_t* g, uint8_t* b) {
    *r = 0;
    *g = 0;
    *b = 0;
}
