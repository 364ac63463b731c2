// The multimedia timer calls: a millisecond clock and periodic or one-shot wake-ups, each timer
// served by a thread of its own. The clock is injectable so that tests choose the time.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

using MMRESULT = UINT;
using DWORD_PTR = uintptr_t;
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;
inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;
inline constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
inline constexpr UINT TIME_CALLBACK_EVENT_SET = 0x0010;
inline constexpr UINT TIME_CALLBACK_EVENT_PULSE = 0x0020;

// Milliseconds since the first call (or the test clock's value); wraps at 2^32.
DWORD timeGetTime();
// Starts a timer of `delay` ms (the resolution is ignored). With an event flag, `callback` is the
// event handle, set on every expiry; a pulse is delivered as a set, so an expiry with no waiter
// is remembered once. Returns the timer id, or 0 for a zero delay or a missing callback.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops the timer and waits for a callback in progress; TIMERR_NOCANDO for an unknown id. Must not
// be called from the timer's own callback.
MMRESULT timeKillEvent(UINT timerId);

namespace mmtimer {

// Replaces the clock of timeGetTime; null restores the real one.
void SetClockForTest(DWORD (*clock)());
// Timers running now.
int ActiveTimerCount();

}  // namespace mmtimer
