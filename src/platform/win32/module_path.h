// Module path and current directory.
#pragma once

#include "platform/win32/win32_types.h"

// Full path of the executable (module null) into the buffer; returns the characters copied
// without the terminator, and size when truncated (the buffer then ends with a terminator).
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
HMODULE GetModuleHandleA(LPCSTR name);
// Returns the length written, or the size needed (terminator included) when the buffer is short.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
