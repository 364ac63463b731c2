#include "app/app_exit.h"
#include "app/exec_options.h"
#include "app/frame_capture_triggers.h"
#include "app/frame_timer.h"
#include "entry/app_entry.h"
#include "entry/log_output.h"
#include "entry/my_app.h"
#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/memory/arena.h"
#include "platform/win32/cursor.h"
#include "game/script_budget.h"
#include "platform/win32/module_path.h"
#include "platform/win32/quit_watchdog.h"
#include "platform/win32/window_events.h"

int AppEntry(int argc, char** argv) {
    if (!arena::Init()) return 1;
    VoDebugInitDefaults();

    char programPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, programPath, sizeof(programPath));
    LogOutput_Open(LogOutput_ConfigFor(programPath));
    // Captures the end-to-end tests ask for at lines of the log.
    FrameCapture_ReadTriggers();
    LogOutput_SetLineObserver(FrameCapture_OnLogLine);
    AppEntryState state;
    if (!AppEntry_Start(programPath, argc, argv, &state)) {
        LogOutput_Close();
        return 1;
    }
    ShowCursor(FALSE);

    MyApp* app = new MyApp(state.title, static_cast<int32_t>(state.windowWidth),
                           static_cast<int32_t>(state.windowHeight), state.argc, state.argv);
    // A fixed frame step runs as fast as frames are drawn: the present does not wait for 60 Hz.
    const bool fixedStep = FrameTimer_FixedStepRequested();
    FrameTimer_SetFixedStep(fixedStep);
    if (fixedStep) VoPrintInfo("frame timer: a fixed step, frames not paced to the clock");
    g_VoUnpacedPresent = fixedStep;
    if (IsExecOptionSet(EXEC_OPT_FPS_MAX_300)) {
        g_VoPresentationInterval = static_cast<int32_t>(D3DPRESENT_INTERVAL_IMMEDIATE);
    }
    if (app->Create(GetModuleHandleA(nullptr)) < 0) VoErrorTrap("MyApp::Create failed");
    // After the window layer's handlers are in place, which the watchdog's run in front of.
    QuitWatchdog_Install(ScriptBudget_DescribeRunning);
    // A long script run takes in the window's events, so that a close arms the watchdog.
    ScriptBudget_SetLongRunPoll(win32::PumpWindowEvents);
    const int32_t result = app->Run();

    AppEntry_Finish();
    app->DeleteThis();
    LogOutput_SetLineObserver(nullptr);
    LogOutput_Close();
    // A status game code asked for (an automated test that found a fault) wins over a clean end.
    return App_GetRequestedExitStatus() != 0 ? App_GetRequestedExitStatus() : result;
}
