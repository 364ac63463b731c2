// Host files behind Win32 handles: CreateFileA, ReadFile, WriteFile, SetFilePointer, GetFileSize
// and SetEndOfFile over POSIX descriptors. Handles live in the kernel-object registry, so
// CloseHandle (synch.h) closes them and a stale handle is rejected instead of used.
#pragma once

#include "platform/win32/synch.h"
#include "platform/win32/win32_types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1u;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// The path goes through win32::ResolveHostPath (backslashes, letter case). Sharing, security,
// attributes and template are accepted and ignored. INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD attributes, HANDLE templateFile);
// A read at the end succeeds with 0 bytes, as on Windows. The overlapped argument must be null.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* written, void* overlapped);
// The low 32 bits of the new position; INVALID_SET_FILE_POINTER on failure. High part ignored
// when null.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
// Cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE file);
