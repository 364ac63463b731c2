#include "app/app_exit.h"

namespace {
bool g_exitRequested = false;
}  // namespace

void App_RequestExit() {
    g_exitRequested = true;
}

bool App_IsExitRequested() {
    return g_exitRequested;
}

void App_ClearExitRequestForTest() {
    g_exitRequested = false;
}
