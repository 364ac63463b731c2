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

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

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
// The priority is kept with the thread and reported back; the host scheduler is not asked to
// honour it. Fails for a value outside the THREAD_PRIORITY_ levels or a handle that is not a
// thread.
BOOL SetThreadPriority(HANDLE thread, int priority);
// THREAD_PRIORITY_ERROR_RETURN for a handle that is not a thread.
int GetThreadPriority(HANDLE thread);
// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD milliseconds);
