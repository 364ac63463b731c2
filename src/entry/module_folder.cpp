/*
 * Cuts a program path down to its folder and makes that folder the current directory, printing an
 * error when either step fails.
 */
#include "entry/module_folder.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "platform/win32/module_path.h"

bool GetFolderOfPath(const char* path, char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) return false;
    out[0] = '\0';
    if (path == nullptr) return false;
    const char* slash = std::strrchr(path, '/');
    const size_t keep = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : std::strlen(path);
    // Counts the kept text, an added slash if none was found, and the terminator: "/a/b" keeps 3
    // and needs 4, "ab" keeps 2 and needs 4.
    const size_t needed = keep + (slash != nullptr ? 0 : 1) + 1;
    if (needed > outSize) return false;
    std::memcpy(out, path, keep);
    if (slash == nullptr) out[keep] = '/', out[keep + 1] = '\0';
    else out[keep] = '\0';
    return true;
}

bool App_SetCurrentDirectoryToModule() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    char folder[MAX_PATH];
    if (!GetFolderOfPath(path, folder, sizeof(folder)) || !SetCurrentDirectoryA(folder)) {
        VoPrintError("cannot change to the program folder of %s", path);
        return false;
    }
    return true;
}
