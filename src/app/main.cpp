// The program's entry.
#include "app/exec_options.h"
#include "app/my_app.h"
#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/memory/arena.h"
#include "platform/win32/module_path.h"

int main(int argc, char** argv) {
    if (!arena::Init()) return 1;
    VoDebugInitDefaults();
    ParseExecOptions(argc, argv);

    MyApp* app = new MyApp(nullptr, MY_APP_WINDOW_WIDTH, MY_APP_WINDOW_HEIGHT, argc, argv);
    if (IsExecOptionSet(EXEC_OPT_FPS_MAX_300))
        g_VoPresentationInterval = static_cast<int32_t>(D3DPRESENT_INTERVAL_IMMEDIATE);
    if (app->Create(GetModuleHandleA(nullptr)) < 0) {
        VoErrorTrap("MyApp::Create failed");
    }
    const int32_t result = app->Run();
    app->DeleteThis();
    return result;
}
