// Threads with the Win32 calls: a thread handle is signalled once its start routine returned, so
// WaitForSingleObject joins it; closing the handle does not stop the thread.
#pragma once

#include <cstddef>

#include "platform/win32/synch.h"
#include "platform/win32/win32_types.h"

using SIZE_T = size_t;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
inline constexpr DWORD STILL_ACTIVE = 0x00000103u;

// The stack size is ignored (the system default is used). Null when the routine is null or no
// thread can be started. With CREATE_SUSPENDED the routine waits for ResumeThread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, DWORD* threadId);
// Nonzero, unique in the process and stable for the thread's life.
DWORD GetCurrentThreadId();
// STILL_ACTIVE while the routine runs, then its return value.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// Returns the previous suspend count, or 0xFFFFFFFF for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);
// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD milliseconds);
