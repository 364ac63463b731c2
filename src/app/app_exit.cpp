#include "app/app_exit.h"

#include "app/command_line.h"

namespace {
bool g_exitRequested = false;
}  // namespace

void App_RequestExit() {
    g_exitRequested = true;
    CommandLine_Release();
}

bool App_IsExitRequested() {
    return g_exitRequested;
}

void App_ClearExitRequestForTest() {
    g_exitRequested = false;
}
