// Lock objects over Win32 semaphores and critical sections, and the scope-bound monitor through
// which framework code takes every lock.
//
// VoSynchCriticalSection is a binary semaphore: it is not re-entrant (a thread that locks it
// twice blocks itself) and any thread may unlock it. VoSynchCriticalSectionAndSpinCount is
// re-entrant, as Win32 critical sections are.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "platform/win32/synch.h"

// Lock time-out meaning no limit.
inline constexpr int32_t VO_SYNCH_INFINITE = -1;

enum VoSynchKind : int32_t {
    VO_SYNCH_KIND_SEMAPHORE = 0,
    VO_SYNCH_KIND_CRITICAL_SECTION = 1,
    VO_SYNCH_KIND_SYNCHRONIZE = 2,
    VO_SYNCH_KIND_CRITICAL_SECTION_SPIN = 3,
};

class VoSynchObject : public VoBase {
public:
    explicit VoSynchObject(int32_t kind);
    // Closes the handle when there is one.
    ~VoSynchObject() override;

    // Waits on the handle: 1 when acquired within the time-out (milliseconds, VO_SYNCH_INFINITE
    // for no limit), else 0.
    virtual int32_t Lock(int32_t timeoutMs);
    virtual int32_t Unlock();
    virtual HANDLE GetHandle();
    int32_t GetKind() const { return m_Kind; }

protected:
    int32_t m_Kind;
    HANDLE m_Handle;
};

class VoSynchSemaphore : public VoSynchObject {
public:
    // A failed creation sets VO_FLAG_FAILED and leaves no handle.
    VoSynchSemaphore(LONG initialCount, LONG maximumCount, LPCSTR name = nullptr,
                     LPSECURITY_ATTRIBUTES attributes = nullptr);

    // Replaces the handle with a new semaphore (the old one is closed); 1 on success, otherwise
    // 0 and VO_FLAG_FAILED.
    int32_t Create(LONG initialCount, LONG maximumCount, LPCSTR name = nullptr);

    // Releases one count; 1 on success, 0 when the count is already at its maximum.
    int32_t Unlock() override;
};

class VoSynchCriticalSection : public VoSynchObject {
public:
    VoSynchCriticalSection();

    // Waits without limit whatever the time-out.
    int32_t Lock(int32_t timeoutMs = VO_SYNCH_INFINITE) override;
    int32_t Unlock() override;
    // The binary semaphore's handle.
    HANDLE GetHandle() override;

private:
    VoSynchSemaphore m_Semaphore;
};

// The base of the thread classes: an object with a critical section as its main lock.
class VoSynchSynchronize : public VoSynchObject {
public:
    VoSynchSynchronize();

    int32_t Lock(int32_t timeoutMs = VO_SYNCH_INFINITE) override;
    int32_t Unlock() override;

private:
    VoSynchCriticalSection m_Section;
};

class VoSynchCriticalSectionAndSpinCount : public VoSynchObject {
public:
    explicit VoSynchCriticalSectionAndSpinCount(DWORD spinCount);
    ~VoSynchCriticalSectionAndSpinCount() override;

    // Both return 1 (0 only when the section could not be initialised).
    int32_t Lock(int32_t timeoutMs = VO_SYNCH_INFINITE) override;
    int32_t Unlock() override;
    int32_t TryLock();
    // Returns the previous spin count.
    DWORD SetSpinCount(DWORD spinCount);

private:
    CRITICAL_SECTION m_Section;
    bool m_Initialized;
};

// Takes a lock for the monitor's scope. A null object or a failed lock sets VO_FLAG_FAILED and
// the monitor holds nothing (its destruction then unlocks nothing).
class VoSynchMonitor : public VoBase {
public:
    explicit VoSynchMonitor(VoSynchObject* object, int32_t timeoutMs = VO_SYNCH_INFINITE);
    ~VoSynchMonitor() override;

    // The object held, or null.
    VoSynchObject* GetObject() const { return m_Object; }
    int32_t GetResult() const { return m_Result; }

private:
    VoSynchObject* m_Object;
    int32_t m_Result;
};
