/*
 * Holds an exit request as a flag and a status in two globals, which the frame loop polls.
 */
#include "app/app_exit.h"

#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"

namespace {
bool g_exitRequested = false;
int g_exitStatus = 0;
}  // namespace

void App_RequestExit() {
    g_exitRequested = true;
    CommandLine_Release();
}

void App_RequestExitWithStatus(int status) {
    // Zero counts as no status yet, so after 3 a later 4 is ignored.
    if (g_exitStatus == 0) g_exitStatus = status;
    App_RequestExit();
}

bool App_IsExitRequested() {
    return g_exitRequested;
}

int App_GetRequestedExitStatus() {
    return g_exitStatus;
}

void App_ClearExitRequestForTest() {
    g_exitRequested = false;
    g_exitStatus = 0;
}

void App_ExitAtOnce(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}
