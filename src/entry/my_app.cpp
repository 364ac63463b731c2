/*
 * Runs the game's start-up, frame and shutdown from the application framework's virtual steps. The
 * constructor fills the init block, and Initialize then sets the directory, starts the base class
 * and, only if that succeeds, the joystick and the game. In a frame the game's own step comes
 * before the base class's update and draw. Finalize goes the other way and closes the base class
 * last.
 */
#include "entry/my_app.h"

#include <cstring>

#include "app/frame_timer.h"
#include "cabinet/gun/gun_services.h"
#include "cabinet/shell/shell_mgr.h"
#include "entry/game_frame.h"
#include "entry/game_startup.h"
#include "entry/module_folder.h"
#include "framework/base/vo_debug.h"
#include "platform/win32/ini.h"
#include "platform/win32/module_path.h"

namespace {

// As a signed 32-bit factor it allows sizes below 2048 MiB; the largest here, 850, gives
// 891289600.
constexpr int32_t kMiB = 1024 * 1024;

bool IsHeapCustomized() {
    return GetPrivateProfileIntA("HeapCustomized", "ENABLE_HEAP_CUSTOMIZED", 1, nullptr) != 0;
}

}  // namespace

MyApp::MyApp(const char* title, int32_t width, int32_t height, int32_t argc, char** argv)
    : KavelApplication(title, width, height, width, height, 60, argc, argv, 0) {
    // The key name carries a trailing space; read with no file, its default applies.
    m_Windowed = !GetPrivateProfileIntA("FullScreen", "ENABLE_FULLSCREEN ", 1, nullptr);
    m_ToggleRequest = 0;
    FillInitBlock(width, height);
    m_MultiSampleRequest = 1;
}

void MyApp::FillInitBlock(int32_t width, int32_t height) {
    // Must come before the assignments, because fields not named below are meant to stay zero.
    std::memset(&m_InitBlock, 0, sizeof(m_InitBlock));
    const bool customized = IsHeapCustomized();
    m_InitBlock.frameRate = 59.94f;
    m_InitBlock.displayMode = 1;
    m_InitBlock.screenWidth = static_cast<uint32_t>(width);
    m_InitBlock.screenHeight = static_cast<uint32_t>(height);
    m_InitBlock.backBufferWidth = static_cast<uint32_t>(width);
    m_InitBlock.backBufferHeight = static_cast<uint32_t>(height);
    m_InitBlock.fullScreen = 1;
    m_InitBlock.userParamCount = 46;
    m_InitBlock.objectHeapSize = customized ? 850 * kMiB : 0;
    m_InitBlock.textureSystemParam = 4096;
    m_InitBlock.entryWorkSize = 4 * kMiB;
    m_InitBlock.generalHeapSize = customized ? 32 * kMiB : 0;
    m_InitBlock.debugTextCharCapacity = 4352;
    m_InitBlock.debugTextFormatSize = 512;
    m_InitBlock.tempAreaSize = 512 * 1024;
}

int32_t MyApp::Initialize() {
    // Comes first so that relative paths opened later resolve in the program folder. A failure is
    // only printed, and start-up goes on in the old directory.
    App_SetCurrentDirectoryToModule();
    char directory[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(directory), directory);
    GetModuleFileNameA(nullptr, path, sizeof(path));
    VoPrintInfo("CurrentDirector: %s", directory);
    VoPrintInfo("path: %s", path);
    VoPrintf("MyApp::Initialize()\n");
    const int32_t result = KavelApplication::Initialize();
    // A negative result leaves before the joystick and the game, which are both given m_Window,
    // are started.
    if (result < 0) return result;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    KaSetClearColorRGBA(black);
    GunJoystick_Create(m_Window);
    App_Init(m_Window);
    return 0;
}

int32_t MyApp::UpdateAndDraw() {
    App_Frame();
    return KavelApplication::UpdateAndDraw();
}

int32_t MyApp::EndFrame() {
    // The scene layer's frame end, then end scene and present.
    KavelApplication::EndFrame();
    ShellMgr_Poll();
    GunMgr_ReportRecoil();
    FrameTimer_Tick();
    return 0;
}

int32_t MyApp::Finalize() {
    VoPrintf("MyApp::Finalize()\n");
    // The game ends while the joystick, the shell and the base class are still up.
    App_Term();
    GunJoystick_Destroy();
    // Sends the shutdown message to the shell.
    ShellMgr_Destroy();
    KavelApplication::Finalize();
    return 0;
}
