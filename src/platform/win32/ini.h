// INI reading with the Win32 profile semantics: sections and keys match without regard to ASCII
// case, values are trimmed and lose one pair of enclosing quotes, ';' starts a comment line, and a
// missing file, section or key gives the default. A null file name always gives the default.
#pragma once

#include "platform/win32/win32_types.h"

// The key's value as an integer (leading blanks, a sign and a 0x/0o/0b prefix accepted; parsing
// stops at the first other character; a value with no digits reads as 0); the default when the
// key is missing or empty.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Copies the value (or the default, trailing blanks removed) into the buffer and returns the
// characters copied without the terminator, size - 1 when truncated. A null key lists the
// section's keys and a null section lists the sections, each terminated, the list ending with an
// extra terminator (size - 2 when truncated).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
