#include "platform/win32/module_path.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) return 0;
    if (text.size() + 1 > size) {
        memcpy(buffer, text.data(), size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module != nullptr && module != GetModuleHandleA(nullptr)) return 0;
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length < 0) return 0;
    return CopyOut(std::string(path, static_cast<size_t>(length)), buffer, size);
}

HMODULE GetModuleHandleA(LPCSTR name) {
    // One module: the program itself, named by an address inside it.
    static char s_module;
    return name == nullptr ? &s_module : nullptr;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    char path[PATH_MAX];
    if (getcwd(path, sizeof(path)) == nullptr) return 0;
    size_t length = strlen(path);
    if (buffer == nullptr || length + 1 > size) return static_cast<DWORD>(length + 1);
    memcpy(buffer, path, length + 1);
    return static_cast<DWORD>(length);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    return path != nullptr && chdir(path) == 0 ? TRUE : FALSE;
}
