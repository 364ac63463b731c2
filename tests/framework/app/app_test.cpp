/*
 * Drives a KavelApplication through window creation, initialisation, frames, message pumping and
 * shutdown, and checks each stage from the outside. TestApp overrides the virtual steps, appends a
 * word to one log as each runs and then calls the base, so a test can compare the order of a whole
 * Run with a list. Its switches, set between construction and Run, force failures or call back
 * into the test once a frame. Window class, input servers, device creator and output sink are
 * process-wide, so the fixture cleans them after each test, and a test that makes several
 * applications closes each one itself.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/app/vorda_application.h"
#include "framework/base/vo_debug.h"
#include "framework/file/vo_file_server.h"
#include "framework/input/vo_keybd.h"
#include "framework/input/vo_mouse.h"
#include "framework/input/vo_pad_server.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_memory.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/win32/debug_output.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/store_error_hooks.h"

namespace {

// The print hook receives nothing but text, so the list it appends to has to be global. It is null
// except while one test's Run is going on.
std::vector<std::string>* g_Services = nullptr;

// Each service's "does not exist" warning names the step that ran.
int32_t NoteService(const char* text) {
    const std::string line = text;
    for (const char* name : {"fileserver", "pad server", "mouse server", "keyboard server"}) {
        // The hook remains installed after that Run, so the null check keeps later output from
        // being written into the log of an application that is gone.
        if (line.find(name) != std::string::npos && g_Services) g_Services->push_back(name);
    }
    return 0;
}

// Records the frame's virtual steps and the messages the window procedure sees.
class TestApp : public KavelApplication {
public:
    // A width and height of 0 leave the size to the application, which then gives a client area of
    // 640 by 480.
    explicit TestApp(int32_t width = 0, int32_t height = 0)
        : KavelApplication(nullptr, width, height, 0, 0, 0, 0, nullptr, 0) {}

    // A forced failure returns before the base is called, so nothing the base's OnCreate makes
    // exists then.
    int32_t OnCreate() override { return failCreate ? -1 : KavelApplication::OnCreate(); }
    int32_t Initialize() override {
        // Logged before the forced failure, so that a failing start still shows "init" in the log.
        log.push_back("init");
        if (failInit) return E_FAIL;
        const int32_t result = KavelApplication::Initialize();
        if (dropServers) {
            // With the servers gone, each service step of the frame reports itself.
            VoPadServerDestroy();
            VoFileServerDestroy();
            VoKeybdServerDestroy();
            VoMouseServerDestroy();
            VoSetOutputFlags(VO_OUTPUT_HOOK);
            // The hook goes in after the servers are destroyed, so anything their destruction
            // prints cannot be taken for a step of the frame.
            VoSetPrintHook(NoteService);
        }
        return result;
    }
    int32_t BeginFrame() override {
        log.push_back("begin");
        return KavelApplication::BeginFrame();
    }
    int32_t UpdateAndDraw() override {
        // Counted before the callback runs, so onFrame sees 1 during the first frame.
        ++frames;
        log.push_back("update");
        const int32_t result = KavelApplication::UpdateAndDraw();
        if (onFrame) onFrame(*this);
        // The base step and the callback have run by now even when a failure is forced. Only a
        // negative updateResult replaces the base's result; 0 or more leaves it alone.
        return updateResult < 0 ? updateResult : result;
    }
    int32_t EndFrame() override {
        log.push_back("end");
        return KavelApplication::EndFrame();
    }
    int32_t Finalize() override {
        // Checked before the base finalises, so the entry tells whether the window was still alive
        // when shutdown began.
        log.push_back(IsWindow(m_Window) ? "finalize(window)" : "finalize");
        return KavelApplication::Finalize();
    }
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        // WM_USER serves as a marker: a test posts it, and "pump" appears in the log at the point
        // where the queue is emptied.
        if (message == WM_USER) log.push_back("pump");
        if (message == WM_DESTROY) ++destroys;
        return KavelApplication::WindowProc(window, message, wParam, lParam);
    }

    std::vector<std::string> log;
    int frames = 0;
    int destroys = 0;
    bool failCreate = false;
    bool failInit = false;
    bool dropServers = false;
    int32_t updateResult = 0;
    // A plain function pointer, so a lambda given here cannot capture; it reaches its test's state
    // through the TestApp argument.
    void (*onFrame)(TestApp&) = nullptr;
};

class AppTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no application is created
    // without the arena.
    void SetUp() override { ASSERT_TRUE(arena::Init()); }
    // Every application here registers its class under the default title; a class left behind
    // by a test that did not finalise would make the next test's Create fail.
    // The same holds for the input servers its OnCreate made.
    void TearDown() override {
        UnregisterClassA(kVoAppDefaultTitle, GetModuleHandleA(nullptr));
        delete VoPadServerGet();
        VoPadServerClear();
        delete VoMouseServerGet();
        VoMouseSetWindow(nullptr);
        VoKeybdServerDestroy();
        // Removes FailingCreate, which would otherwise make device creation fail in later tests.
        VoSetDeviceCreateFn(nullptr);
        // The message box test's sink holds a reference to a local string, so it must not remain
        // installed beyond that test.
        win32::SetDebuggerOutputSink({});
    }
};

// Several applications in one test: each must leave its window class behind it.
void CloseWindow(TestApp& app) {
    // The window goes first: Windows does not unregister a class while a window of it still
    // exists.
    DestroyWindow(app.GetWindow());
    UnregisterClassA(app.GetTitle(), GetModuleHandleA(nullptr));
}

void QuitAfterFrames(TestApp& app) {
    if (app.frames >= 3) app.SetQuitFlag(1);
}

TEST_F(AppTest, DefaultsGiveA640By480WindowWithTheDefaultTitle) {
    TestApp app;
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    RECT client{};
    ASSERT_TRUE(GetClientRect(app.GetWindow(), &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(app.GetWindowStyle(), VO_APP_DEFAULT_STYLE);
    EXPECT_STREQ(app.GetTitle(), kVoAppDefaultTitle);
    auto* sdl = static_cast<SDL_Window*>(win32::GetSdlWindow(app.GetWindow()));
    ASSERT_NE(sdl, nullptr);
    // SDL holds titles as UTF-8, so this checks the text that reaches the host's window, which
    // comparing GetTitle with the constant does not.
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "サンプルフレームワーク");
    EXPECT_NE(app.GetDevice(), nullptr);
    EXPECT_EQ(app.GetTag(), VO_TAG_APP_BASE);
    EXPECT_EQ(VoGetApplication(), &app);
}

TEST_F(AppTest, BackBufferHoldsThePlainClearColour) {
    TestApp app(64, 64);
    // The flag is set before Create because the present parameters are settled there.
    app.SetWindowedFlag(1);
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    ASSERT_EQ(app.Initialize(), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(app.GetWorkArea()) % 64, 0u);
    uint8_t r = 0, g = 0, b = 0;
    app.GetClearColor(&r, &g, &b);
    EXPECT_EQ(r, 25);
    EXPECT_EQ(g, 25);
    EXPECT_EQ(b, 76);
    app.BeginFrame();
    IDirect3DDevice9* device = app.GetDevice();
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 64u);
    IDirect3DSurface9* copy = nullptr;
    // A render target cannot normally be locked, so its contents are copied to a system memory
    // surface, which must have the same size and format.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                  &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Row 10 is found through the pitch, since a row may be longer than its pixels; the read below
    // then takes pixel 10 of that row at 4 bytes each.
    const auto* row = static_cast<const uint8_t*>(locked.pBits) + 10 * locked.Pitch;
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + 10 * 4, 4);
    copy->UnlockRect();
    // The mask drops the top byte, which carries no colour. 25, 25, 76 is 0x19, 0x19, 0x4C, hence
    // 0x19194C.
    EXPECT_EQ(pixel & 0x00FFFFFFu, 0x0019194Cu);
    // GetBackBuffer added a reference, so both surfaces are released before Finalize gives up the
    // device.
    copy->Release();
    back->Release();
    app.EndFrame();
    app.Finalize();
}

TEST_F(AppTest, FrameStepsRunInOrderAndCloseEndsTheLoopAfterTheFrame) {
    TestApp app;
    app.onFrame = [](TestApp& a) {
        // Posted, not sent: the message waits in the queue until the loop pumps, which is why
        // "pump" comes after "end". In frame 2 the close is queued behind the marker, so the
        // second "pump" is still logged before the loop ends.
        PostMessageA(a.GetWindow(), WM_USER, 0, 0);
        if (a.frames == 2) PostMessageA(a.GetWindow(), WM_CLOSE, 0, 0);
    };
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    EXPECT_EQ(app.Run(), 0);
    const std::vector<std::string> expected = {"init",  "begin",  "update", "end",  "pump",
                                               "begin", "update", "end",    "pump", "finalize(window)"};
    EXPECT_EQ(app.log, expected);
    EXPECT_EQ(app.GetDevice(), nullptr);
}

TEST_F(AppTest, FrameServesFilesThenPadsMouseAndKeyboardBeforeTheUpdate) {
    TestApp app;
    app.dropServers = true;
    app.onFrame = [](TestApp& a) { a.SetQuitFlag(1); };
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    // Service names and frame steps share one list, so their relative order can be compared.
    g_Services = &app.log;
    EXPECT_EQ(app.Run(), 0);
    g_Services = nullptr;
    const std::vector<std::string> expected = {"init",         "begin",           "fileserver", "pad server",
                                               "mouse server", "keyboard server", "update",     "end"};
    // Finalisation adds entries after "end", so only the first eight are compared; this check
    // keeps that range inside the log.
    ASSERT_GE(app.log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(app.log.begin(), app.log.begin() + expected.size()), expected);
}

TEST_F(AppTest, QuitMessageDestroysTheWindowAndGivesRunItsCode) {
    TestApp app;
    // WM_QUIT carries the 7 to Run, and the frame that posted it still completes, so the count is
    // 1.
    app.onFrame = [](TestApp&) { PostQuitMessage(7); };
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    EXPECT_EQ(app.Run(), 7);
    EXPECT_EQ(app.frames, 1);
    EXPECT_FALSE(IsWindow(app.GetWindow()));
    // The class was unregistered: a second registration under the title succeeds.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = app.GetTitle();
    EXPECT_NE(RegisterClassA(&windowClass), 0);
}

TEST_F(AppTest, OnCreateFailureShowsTheMessageBoxAndQuitsWithTwo) {
    // Declared before the application, so the string outlives anything the application prints
    // while it is destroyed.
    std::string output;
    win32::SetDebuggerOutputSink([&](std::string_view text) { output += text; });
    TestApp app;
    app.failCreate = true;
    // Create reports success although OnCreate failed. The failure shows in the message box text
    // and in Run's result of 2, after one frame.
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    EXPECT_NE(output.find("VordaApplication Sample"), std::string::npos);
    EXPECT_NE(output.find("Error initializing.  Sample will now exit."), std::string::npos);
    EXPECT_EQ(app.Run(), 2);
    EXPECT_EQ(app.frames, 1);
}

TEST_F(AppTest, InitializeFailureSkipsTheLoopAndFinalises) {
    TestApp app;
    app.failInit = true;
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    // Run gives 0 here too, so the result does not reveal a failed Initialize; the log and the
    // frame count do.
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frames, 0);
    const std::vector<std::string> expected = {"init", "finalize(window)"};
    EXPECT_EQ(app.log, expected);
}

TEST_F(AppTest, FailingUpdateSendsDestroyButTheLoopGoesOn) {
    TestApp app;
    app.updateResult = -1;
    // A failing update does not stop the loop, so the callback has to set the quit flag at frame
    // 3. Each of the three failing frames delivers one WM_DESTROY.
    app.onFrame = QuitAfterFrames;
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    app.Run();
    EXPECT_EQ(app.frames, 3);
    EXPECT_EQ(app.destroys, 3);
}

TEST_F(AppTest, InactiveWindowOnlyPumps) {
    TestApp app;
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    app.SetActive(0);
    PostMessageA(app.GetWindow(), WM_USER, 0, 0);
    // No frame runs while the window is inactive, so onFrame could not end the loop; the queued
    // close does, after the marker has been logged.
    PostMessageA(app.GetWindow(), WM_CLOSE, 0, 0);
    app.Run();
    const std::vector<std::string> expected = {"init", "pump", "finalize(window)"};
    EXPECT_EQ(app.log, expected);
}

TEST_F(AppTest, AltEnterFlipsTheWindowedFlagAtTheNextUpdate) {
    TestApp app;
    app.SetWindowedFlag(1);
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    ASSERT_EQ(app.Initialize(), 0);
    IDirect3DDevice9* device = app.GetDevice();
    const int32_t fullScreen = KaGetFullScreenFlag();
    SendMessageA(app.GetWindow(), WM_SYSKEYDOWN, VK_RETURN, 0);  // no Alt bit
    EXPECT_EQ(app.GetToggleRequest(), 0);
    // Bit 29 of lParam is the context code, set while Alt is held. SendMessageA returns after the
    // window procedure has run, so the request can be read at once; the flag itself waits for the
    // update.
    SendMessageA(app.GetWindow(), WM_SYSKEYDOWN, VK_RETURN, LPARAM{1} << 29);
    EXPECT_EQ(app.GetToggleRequest(), 1);
    EXPECT_EQ(app.GetWindowedFlag(), 1);
    app.UpdateAndDraw();
    EXPECT_EQ(app.GetToggleRequest(), 0);
    EXPECT_EQ(app.GetWindowedFlag(), 0);
    EXPECT_NE(KaGetFullScreenFlag(), fullScreen);
    // The same device pointer shows that the switch keeps the device and does not create a new
    // one.
    EXPECT_EQ(app.GetDevice(), device);
    app.Finalize();
}

TEST_F(AppTest, FullScreenOnlyWithAnExact60HzMode) {
    struct Case {
        int32_t width, height;
        BOOL windowed;
    };
    // All three ask for full screen. 700 by 500 matches no display mode, so its device is
    // windowed, though the window keeps the popup style.
    for (const Case c : {Case{640, 480, FALSE}, Case{700, 500, TRUE}, Case{1920, 1080, FALSE}}) {
        TestApp app(c.width, c.height);
        app.SetWindowedFlag(0);
        ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
        const D3DPRESENT_PARAMETERS& pp = app.GetPresentParameters();
        EXPECT_EQ(pp.Windowed, c.windowed) << c.width;
        EXPECT_EQ(app.GetWindowStyle(), static_cast<DWORD>(WS_POPUP));
        EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
        if (!c.windowed) {
            EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 60u);
            EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
        }
        app.Finalize();
        // Each pass uses the same default title as its class name, so the class must be gone
        // before the next Create.
        CloseWindow(app);
    }
}

TEST_F(AppTest, ImmediatePresentationOnlyWhileWindowed) {
    // The request is global and is read at Create: with the windowed flag 1 it is honoured, with 0
    // the interval falls back to ONE.
    g_VoPresentationInterval = static_cast<int32_t>(D3DPRESENT_INTERVAL_IMMEDIATE);
    for (int32_t windowed : {1, 0}) {
        TestApp app(640, 480);
        app.SetWindowedFlag(windowed);
        ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
        EXPECT_EQ(app.GetPresentParameters().PresentationInterval,
                  windowed ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE);
        app.Finalize();
        CloseWindow(app);
    }
}

TEST_F(AppTest, UnsupportedMultisamplingStillSetsTheRenderState) {
    TestApp app;
    app.SetMultiSampleRequest(1);
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    // The sample type falls back to NONE, yet the render state below is still switched on, so the
    // two must not be assumed to agree.
    EXPECT_EQ(app.GetPresentParameters().MultiSampleType, D3DMULTISAMPLE_NONE);
    DWORD value = 0;
    ASSERT_EQ(app.GetDevice()->GetRenderState(D3DRS_MULTISAMPLEANTIALIAS, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
}

std::vector<std::pair<D3DDEVTYPE, DWORD>> g_Attempts;
// How many attempts, counted from the first, are to fail.
int g_FailCount = 0;

HRESULT FailingCreate(IDirect3D9* d3d, D3DDEVTYPE type, HWND window, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                      IDirect3DDevice9** device) {
    g_Attempts.emplace_back(type, flags);
    // The present attempt is already in the list. With a count of 2, sizes 1 and 2 fail and the
    // third attempt goes on to the default creator.
    if (static_cast<int>(g_Attempts.size()) <= g_FailCount) return E_FAIL;
    return VoDefaultDeviceCreate(d3d, type, window, flags, pp, device);
}

TEST_F(AppTest, DeviceCreationFallsBackToSoftwareThenReference) {
    VoSetDeviceCreateFn(FailingCreate);
    // The list is global and its size decides which attempt fails, so it must be empty before
    // Create.
    g_Attempts.clear();
    g_FailCount = 2;
    TestApp app;
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    const std::vector<std::pair<D3DDEVTYPE, DWORD>> expected = {
        {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING}};
    EXPECT_EQ(g_Attempts, expected);
    ASSERT_NE(app.GetDevice(), nullptr);
    EXPECT_TRUE(app.GetDevice()->IsRecording());
}

TEST_F(AppTest, NoDeviceAtAllFailsCreate) {
    VoSetDeviceCreateFn(FailingCreate);
    g_Attempts.clear();
    // One failure for each of the three fallbacks; the size check below shows that no fourth is
    // tried.
    g_FailCount = 3;
    TestApp app;
    EXPECT_EQ(app.Create(GetModuleHandleA(nullptr)), E_FAIL);
    EXPECT_EQ(g_Attempts.size(), 3u);
    EXPECT_EQ(app.GetDevice(), nullptr);
}

// These two do nothing; they only make the hooks non-null, so that the test can see VoSystemStart
// clear them.
void IgnoreStoreError(int32_t, int32_t) {}
int32_t IgnorePrint(const char*) {
    return 0;
}

TEST_F(AppTest, SystemStartResetsTheFrameworkGlobalsAndStartsTheTimer) {
    // Emptied first, so that finding entry 55 afterwards proves that VoSystemStart filled the
    // table.
    KaStoreErrorClearTable();
    KaStoreErrorSetHook(IgnoreStoreError);
    VoSetPrintHook(IgnorePrint);
    VoMemSetDebugFill(1);
    // Must be the first draw from seed 0, or the comparison at the end cannot hold. The seeds set
    // next move the generators away, so only a reset brings the value back.
    const int32_t first = KaMathRandInt(1000000);
    KaMathSetIntSeed(1234, 5678);
    EXPECT_EQ(VoSystemStart(), 1);
    EXPECT_NE(KaStoreErrorFind(55), nullptr);
    EXPECT_EQ(KaStoreErrorGetHook(), nullptr);
    EXPECT_EQ(VoGetPrintHook(), nullptr);
    EXPECT_EQ(VoMemGetDefaultHeap(), nullptr);
    // The generators start over from seed 0.
    EXPECT_EQ(KaMathRandInt(1000000), first);
    EXPECT_EQ(VoSystemEnd(), 1);
}

}  // namespace
