/*
 * Puts the scene graphics layer on top of the base application and creates the Direct3D device.
 * Once the window exists, the present parameters are settled and the device attempts run;
 * Initialize then gives the scene layer one work area sized from the init block. Each frame nests
 * the scene layer's begin and end inside the base's, and Finalize takes the scene layer down
 * before the device. Alt+Enter only leaves a request, which the next update carries out.
 */
#include "framework/app/vorda_application.h"

#include "framework/base/vo_debug.h"
#include "framework/file/vo_file_server.h"
#include "framework/memory/vo_memory.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"
#include "xw/device/xw_state_cache.h"

namespace {

constexpr auto kMultiSample2 = static_cast<D3DMULTISAMPLE_TYPE>(2);
// The scene graphics layer's work area must start on 64 bytes; it carves it with no slack.
constexpr uint32_t kWorkAreaAlignment = 64;

VoDeviceCreateFn g_DeviceCreate = VoDefaultDeviceCreate;

// The stand-in's back buffers are single-sampled: 2x multisampling is never available.
HRESULT CheckMultiSample2(IDirect3D9*) {
    return D3DERR_NOTAVAILABLE;
}

}  // namespace

HRESULT VoDefaultDeviceCreate(IDirect3D9* d3d, D3DDEVTYPE type, HWND window, DWORD flags,
                              D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    if (!d3d) return E_FAIL;
    if (type == D3DDEVTYPE_REF) {
        // There is no reference rasteriser: the last attempt records calls only.
        VoPrintWarning(
            "CreateDevice: the reference device is the recording null device; nothing is drawn.\n");
        return d3d9::CreateRecordingDevice(*parameters, nullptr, device);
    }
    return d3d->CreateDevice(0, type, win32::GetSdlWindow(window), flags, parameters, device);
}

// Takes effect at the next CreateDevice call, so it has to be set before the window is created;
// null brings the default back.
void VoSetDeviceCreateFn(VoDeviceCreateFn fn) {
    g_DeviceCreate = fn ? fn : VoDefaultDeviceCreate;
}

KavelApplication::KavelApplication(const char* title, int32_t width, int32_t height, int32_t backWidth,
                                   int32_t backHeight, int32_t frameRate, int32_t argc, char** argv,
                                   DWORD style)
    : VordaApplication(title, width, height, backWidth, backHeight, frameRate, argc, argv, style) {
    m_InitBlock.frameRate = 59.94f;
    m_InitBlock.displayMode = 1;
    m_InitBlock.screenWidth = static_cast<uint32_t>(width);
    m_InitBlock.screenHeight = static_cast<uint32_t>(height);
    m_InitBlock.backBufferWidth = 640;
    m_InitBlock.backBufferHeight = 480;
    m_InitBlock.displayValue5 = 0;
    m_InitBlock.fullScreen = 1;
    m_InitBlock.unread = 0;
    m_InitBlock.reservedAreaSize = 0;
    // Initialize sizes the work area from this block, so a heap size changed after that comes too
    // late. 0x100000 is 1 MiB, 0x200000 is 2 MiB and the texture heap's 0x1000000 is 16 MiB.
    m_InitBlock.objectHeapSize = 0x100000;
    m_InitBlock.textureHeapSize = 0x1000000;
    m_InitBlock.textureSystemParam = 4096;
    m_InitBlock.entryWorkSize = 0x100000;
    m_InitBlock.spareAreaSize = 0x200000;
    m_InitBlock.generalHeapSize = 0x100000;
    m_InitBlock.debugTextCharCapacity = 1024;
    m_InitBlock.debugTextFormatSize = 256;
}

int32_t KavelApplication::Initialize() {
    const int32_t result = VordaApplication::Initialize();
    m_WorkAreaSize = KaGetWorkAreaSize(&m_InitBlock);
    m_WorkArea = VoMemAllocAligned(static_cast<size_t>(m_WorkAreaSize), kWorkAreaAlignment, 0);
    if (KaInit(0, reinterpret_cast<intptr_t>(m_Window), 0, &m_InitBlock, m_WorkArea) != 1) {
        return E_FAIL;
    }
    m_ClearColor[0] = 0.1f;
    m_ClearColor[1] = 0.1f;
    m_ClearColor[2] = 0.3f;
    m_ClearColor[3] = 1.0f;
    KaSetClearColorRGBA(m_ClearColor);
    return result;
}

int32_t KavelApplication::UpdateAndDraw() {
    // The key press is only noted in WindowProc and acted on here, at the start of an update;
    // several presses before the next update make one toggle.
    if (m_ToggleRequest) {
        m_Windowed = !m_Windowed;
        KaToggleFullScreenFlag();
        m_ToggleRequest = 0;
    }
    return VordaApplication::UpdateAndDraw();
}

int32_t KavelApplication::Finalize() {
    // The file server's assign records come from the scene layer's heap once it exists: the
    // server goes before the work area that holds that heap.
    if (m_FileServerEnable && VoFileServerGet() != nullptr) VoFileServerDestroy();
    // The scene layer works inside the work area, so it shuts down before that memory is freed;
    // the base's Finalize releases the device after both.
    KaShutdown();
    VoMemFree(m_WorkArea);
    m_WorkArea = nullptr;
    return VordaApplication::Finalize();
}

int32_t KavelApplication::BeginFrame() {
    VordaApplication::BeginFrame();
    KaBeginFrame();
    return 0;
}

int32_t KavelApplication::EndFrame() {
    KaEndFrame();
    return VordaApplication::EndFrame();
}

int32_t KavelApplication::CreateWindowAndDevice(HINSTANCE instance) {
    // Must come before the base call, which reads the style both to size and to create the window.
    if (!m_Windowed) m_WindowStyle = static_cast<DWORD>(WS_POPUP);
    const int32_t result = VordaApplication::CreateWindowAndDevice(instance);
    if (result == 0 && !m_Windowed) FindFullScreenMode(m_WindowWidth, m_WindowHeight);
    if (CreateDevice() < 0) return E_FAIL;
    return result;
}

LRESULT KavelApplication::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Bit 29 of lParam is set while Alt is held, which tells Alt+Enter from a system key sent
    // because no window has the focus. The message still goes on to the base.
    if (message == WM_SYSKEYDOWN && (lParam & (LPARAM{1} << 29)) && wParam == VK_RETURN) {
        m_ToggleRequest = 1;
    }
    return VordaApplication::WindowProc(window, message, wParam, lParam);
}

void KavelApplication::GetClearColor(uint8_t* r, uint8_t* g, uint8_t* b) {
    const float* colour = KaGetClearColor();
    *r = static_cast<uint8_t>(colour[0] * 255.0f);
    *g = static_cast<uint8_t>(colour[1] * 255.0f);
    *b = static_cast<uint8_t>(colour[2] * 255.0f);
}

// Looks for an exact match of width, height and 60 Hz. Only a match clears Windowed; without one
// it keeps the TRUE set by the base constructor, and CreateDevice goes on with a windowed device.
void KavelApplication::FindFullScreenMode(int32_t width, int32_t height) {
    m_PresentParameters.FullScreen_RefreshRateInHz = 0;
    if (!m_D3D) return;
    const UINT count = m_D3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (m_D3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode) != D3D_OK) continue;
        if (mode.Width == static_cast<UINT>(width) && mode.Height == static_cast<UINT>(height) &&
            mode.RefreshRate == 60) {
            m_PresentParameters.BackBufferWidth = static_cast<UINT>(width);
            m_PresentParameters.BackBufferHeight = static_cast<UINT>(height);
            m_PresentParameters.FullScreen_RefreshRateInHz = 60;
            m_PresentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
            m_PresentParameters.Windowed = FALSE;
            m_PresentParameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
            return;
        }
    }
}

HRESULT KavelApplication::CreateDevice() {
    D3DPRESENT_PARAMETERS& pp = m_PresentParameters;
    pp.hDeviceWindow = m_Window;
    if (pp.Windowed) {
        pp.Windowed = TRUE;
        pp.BackBufferFormat = D3DFMT_UNKNOWN;
        pp.PresentationInterval = g_VoPresentationInterval == -1
                                      ? D3DPRESENT_INTERVAL_ONE
                                      : static_cast<UINT>(g_VoPresentationInterval);
    }
    if (g_VoUnpacedPresent) pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (m_MultiSampleRequest) {
        // CheckMultiSample2 never answers D3D_OK, so a request ends with D3DMULTISAMPLE_NONE here;
        // the other branch sets the discard swap effect, the only one Direct3D 9 allows with
        // multisampling.
        if (CheckMultiSample2(m_D3D) == D3D_OK) {
            pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
            pp.MultiSampleType = kMultiSample2;
        } else {
            pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        }
    }
    if (pp.Windowed) {
        // The back buffer takes the client size.
        pp.BackBufferWidth = static_cast<UINT>(m_WindowWidth);
        pp.BackBufferHeight = static_cast<UINT>(m_WindowHeight);
    } else {
        win32::SetWindowFullScreen(m_Window, true);
    }
    struct Attempt {
        D3DDEVTYPE type;
        DWORD flags;
    };
    // In order of preference: hardware vertex processing, then software, then the reference type,
    // which VoDefaultDeviceCreate turns into the recording device. An attempt counts only with a
    // non-negative result and a non-null device, so a replacement function that reports success
    // without a device leads on to the next attempt.
    const Attempt attempts[] = {{D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                                {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
                                {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING}};
    for (const Attempt& attempt : attempts) {
        if (g_DeviceCreate(m_D3D, attempt.type, m_Window, attempt.flags, &pp, &m_Device) >= 0 && m_Device)
            break;
        m_Device = nullptr;
    }
    if (!m_Device) {
        VoPrintError("CreateDevice: no device could be created.\n");
        return E_FAIL;
    }
    XwDeviceInit(m_Device, &pp, 4, 4);
    if (m_MultiSampleRequest) xwSetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    // A failure here is not fatal: the function still returns 0, only without a dynamic vertex
    // buffer set for the xw layer.
    if (m_Device->CreateVertexBuffer(VO_APP_DYNAMIC_VB_SIZE, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT,
                                     &m_DynamicVB, nullptr) >= 0) {
        xwSetDynamicVertexBuffer(m_DynamicVB, VO_APP_DYNAMIC_VB_SIZE);
    }
    // DirectDraw is not emulated; the object was created and never used.
    m_DirectDraw = nullptr;
    return 0;
}
