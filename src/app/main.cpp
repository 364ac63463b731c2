// The program's entry.
#include <cstdio>

#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"
#include "platform/win32/module_path.h"
#include "platform/win32/win32_types.h"

int main() {
    if (!arena::Init()) return 1;
    VoDebugInitDefaults();

    char directory[MAX_PATH];
    char path[MAX_PATH];
    GetCurrentDirectoryA(sizeof(directory), directory);
    GetModuleFileNameA(nullptr, path, sizeof(path));
    VoPrintInfo("CurrentDirector: %s", directory);
    VoPrintInfo("path: %s", path);

    VoDebugShutdown();
    return 0;
}
