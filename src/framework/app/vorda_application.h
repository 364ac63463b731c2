// The application skeleton: settings and the main loop (VordaApplicationBase), the window, message
// pump and device (VordaApplication), and the scene graphics layer with its clear colour, frame
// brackets and the Alt+Enter full-screen toggle (KavelApplication).
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "platform/d3d9/d3d9_direct3d.h"
#include "platform/win32/window.h"
#include "scenegfx/system/ka_system.h"

struct IDirectDraw;
class VordaApplicationBase;

inline constexpr uint32_t VO_TAG_APP_BASE = VoMakeTag("BASE");
inline constexpr DWORD VO_APP_DEFAULT_STYLE = 0x00CE0000;
inline constexpr uint32_t VO_APP_DYNAMIC_VB_SIZE = 0x100000;
// "サンプルフレームワーク" in Shift-JIS.
extern const char kVoAppDefaultTitle[];

// The presentation interval of windowed devices; -1 (the initial value) means interval one.
extern int32_t g_VoPresentationInterval;
// Set for a fixed frame step: the device presents without waiting, windowed or full screen.
extern bool g_VoUnpacedPresent;
// The one application object, or null.
VordaApplicationBase* VoGetApplication();

// One device-creation attempt; tests replace it to make attempts fail.
using VoDeviceCreateFn = HRESULT (*)(IDirect3D9* d3d, D3DDEVTYPE type, HWND window, DWORD flags,
                                     D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);
void VoSetDeviceCreateFn(VoDeviceCreateFn fn);  // null restores the default
HRESULT VoDefaultDeviceCreate(IDirect3D9* d3d, D3DDEVTYPE type, HWND window, DWORD flags,
                              D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);

// Framework start and close-down.
int32_t VoSystemStart();
int32_t VoSystemEnd();

class VordaApplicationBase : public VoBase {
public:
    VordaApplicationBase(const char* title, int32_t width, int32_t height, int32_t backWidth,
                         int32_t backHeight, int32_t frameRate, int32_t argc, char** argv, DWORD style);
    ~VordaApplicationBase() override;

    int32_t Create(HINSTANCE instance);
    int32_t Run();

    virtual int32_t OnCreate() = 0;
    virtual int32_t Initialize() = 0;
    virtual int32_t UpdateAndDraw() = 0;
    virtual int32_t Finalize() = 0;
    virtual int32_t BeginFrame() = 0;
    virtual int32_t EndFrame() = 0;
    virtual int32_t Update() { return 0; }
    virtual int32_t Draw() { return 0; }
    virtual int32_t CreateWindowAndDevice(HINSTANCE instance) = 0;
    virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void GetClearColor(uint8_t* r, uint8_t* g, uint8_t* b) = 0;

    int32_t GetWindowWidth() const { return m_WindowWidth; }
    int32_t GetWindowHeight() const { return m_WindowHeight; }
    DWORD GetWindowStyle() const { return m_WindowStyle; }
    IDirect3DDevice9* GetDevice() const { return m_Device; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_PresentParameters; }
    HWND GetWindow() const { return m_Window; }
    const char* GetTitle() const { return m_Title; }
    int32_t GetQuitFlag() const { return m_Quit; }
    void SetQuitFlag(int32_t quit) { m_Quit = quit; }
    int32_t GetActive() const { return m_Active; }
    void SetActive(int32_t active) { m_Active = active; }
    int32_t GetMultiSampleRequest() const { return m_MultiSampleRequest; }
    void SetMultiSampleRequest(int32_t request) { m_MultiSampleRequest = request; }

protected:
    // The pump: every queued message through Translate/Dispatch; WM_QUIT sets the quit flag and
    // has Finalize destroy the window and unregister the class once the device is gone.
    void PumpMessages();

    const char* m_AppName = "Vorda Application Base Sample";
    const char* m_Title;
    int32_t m_WindowWidth;
    int32_t m_WindowHeight;
    int32_t m_BackWidth;
    int32_t m_BackHeight;
    int32_t m_FrameRate;
    int32_t m_Quit = 0;
    int32_t m_MessagePumpEnable = 1;
    int32_t m_KeyboardEnable = 1;
    int32_t m_MouseEnable = 1;
    int32_t m_PadsEnable = 1;
    int32_t m_FileServerEnable = 1;
    int32_t m_ShowWindowEnable = 1;
    int32_t m_Active = 1;
    int32_t m_MultiSampleRequest = 0;
    int32_t m_ReservedA = 0;
    HWND m_Window = nullptr;
    int32_t m_ReservedB = 0;
    IDirect3D9* m_D3D = nullptr;
    IDirect3DDevice9* m_Device = nullptr;
    D3DPRESENT_PARAMETERS m_PresentParameters{};
    IDirect3DVertexBuffer9* m_DynamicVB = nullptr;
    IDirectDraw* m_DirectDraw = nullptr;
    int32_t m_Argc;
    char** m_Argv;
    HINSTANCE m_Instance = nullptr;
    DWORD m_WindowStyle;
    WPARAM m_LastMessageParam = 0;
    int32_t m_DestroyWindowPending = 0;
};

class VordaApplication : public VordaApplicationBase {
public:
    using VordaApplicationBase::VordaApplicationBase;

    int32_t OnCreate() override;
    int32_t Initialize() override;
    int32_t UpdateAndDraw() override;
    int32_t Finalize() override;
    int32_t BeginFrame() override;
    int32_t EndFrame() override;
    int32_t CreateWindowAndDevice(HINSTANCE instance) override;
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void GetClearColor(uint8_t* r, uint8_t* g, uint8_t* b) override;
};

class KavelApplication : public VordaApplication {
public:
    KavelApplication(const char* title, int32_t width, int32_t height, int32_t backWidth, int32_t backHeight,
                     int32_t frameRate, int32_t argc, char** argv, DWORD style);

    int32_t Initialize() override;
    int32_t UpdateAndDraw() override;
    int32_t Finalize() override;
    int32_t BeginFrame() override;
    int32_t EndFrame() override;
    int32_t CreateWindowAndDevice(HINSTANCE instance) override;
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void GetClearColor(uint8_t* r, uint8_t* g, uint8_t* b) override;

    int32_t GetWindowedFlag() const { return m_Windowed; }
    void SetWindowedFlag(int32_t windowed) { m_Windowed = windowed; }
    int32_t GetToggleRequest() const { return m_ToggleRequest; }
    const KaInitBlock& GetInitBlock() const { return m_InitBlock; }
    void* GetWorkArea() const { return m_WorkArea; }
    int32_t GetWorkAreaSize() const { return m_WorkAreaSize; }

protected:
    // Takes the first 60 Hz X8R8G8B8 mode of exactly this size into the present parameters.
    void FindFullScreenMode(int32_t width, int32_t height);
    HRESULT CreateDevice();

    int32_t m_WorkAreaSize = 0;
    void* m_WorkArea = nullptr;
    KaInitBlock m_InitBlock{};
    float m_ClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_Reserved2 = 0;
    int32_t m_ToggleRequest = 0;
    int32_t m_Windowed = 1;
};
