// Semaphores, events, waits and critical sections with the Win32 semantics.
//
// Semaphores and events are kernel objects behind handles (see kernel_object.h): a semaphore can
// be released by any thread, up to its maximum count; a wait on a closed or unknown handle fails
// with WAIT_FAILED instead of touching memory.
#pragma once

#include "platform/win32/win32_types.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Null when the counts are invalid (initial < 0, maximum <= 0, initial > maximum) or when the
// name belongs to an object of another kind. A name already in use opens that semaphore.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
// Fails, changing nothing, when the count would pass the maximum or releaseCount <= 0.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Lets the threads waiting at the call through (one for an auto-reset event) and leaves the event
// reset; a pulse nobody waits for is lost.
BOOL PulseEvent(HANDLE event);

// WAIT_OBJECT_0 when signalled within the timeout (milliseconds, INFINITE for no limit),
// WAIT_TIMEOUT when not, WAIT_FAILED for a handle that is not a waitable object.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

// Re-entrant for its owning thread. Leaving a section the caller does not own is ignored, and so
// is every call on a zero-filled or deleted section.
struct CRITICAL_SECTION {
    void* LockState;  // owned; created by the Initialize calls, freed by DeleteCriticalSection
    DWORD SpinCount;  // kept for SetCriticalSectionSpinCount; waiting always blocks
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
// Returns the previous spin count.
DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
