#include "platform/win32/synch.h"

#include <memory>

#include "platform/win32/kernel_object.h"
#include "platform/win32/thread.h"

namespace {

using win32::detail::KernelObject;

class Semaphore final : public KernelObject {
public:
    Semaphore(LONG initial, LONG maximum) : m_Count(initial), m_Maximum(maximum) {}

    bool Release(LONG releaseCount, LONG* previous) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (releaseCount <= 0 || releaseCount > m_Maximum - m_Count) return false;
            if (previous != nullptr) *previous = m_Count;
            m_Count += releaseCount;
        }
        m_Changed.notify_all();
        return true;
    }

private:
    bool IsSignalled() const override { return m_Count > 0; }
    void Consume() override { --m_Count; }

    LONG m_Count;
    const LONG m_Maximum;
};

class Event final : public KernelObject {
public:
    Event(bool manualReset, bool signalled) : m_ManualReset(manualReset), m_Signalled(signalled) {}

    void Set(bool signalled) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Signalled = signalled;
        }
        if (signalled) m_Changed.notify_all();
    }

    // Releases the threads waiting now (all of them, or one for an auto-reset event) and leaves
    // the event reset; with nobody waiting it only resets. A thread that starts waiting before
    // the released ones woke may take one of their places.
    void Pulse() {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Signalled) m_Releases = m_ManualReset ? m_Waiters : (m_Waiters > 0 ? 1 : 0);
            m_Signalled = false;
        }
        m_Changed.notify_all();
    }

private:
    bool IsSignalled() const override { return m_Signalled || m_Releases > 0; }
    // An auto-reset event lets one waiter through per SetEvent.
    void Consume() override {
        if (m_Releases > 0) {
            --m_Releases;
        } else if (!m_ManualReset) {
            m_Signalled = false;
        }
    }

    const bool m_ManualReset;
    bool m_Signalled;
    int m_Releases = 0;  // waiters a pulse still lets through
};

struct SectionState {
    std::mutex mutex;
    std::condition_variable released;
    DWORD owner = 0;  // thread id, 0 when free
    LONG recursion = 0;
};

SectionState* StateOf(LPCRITICAL_SECTION section) {
    return section == nullptr ? nullptr : static_cast<SectionState*>(section->LockState);
}

}  // namespace

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
    if (initialCount < 0 || maximumCount <= 0 || initialCount > maximumCount) return nullptr;
    return win32::detail::CreateHandle(std::make_shared<Semaphore>(initialCount, maximumCount), name);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
    auto object = win32::detail::LookUpHandleAs<Semaphore>(semaphore);
    return object != nullptr && object->Release(releaseCount, previousCount) ? TRUE : FALSE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return win32::detail::CreateHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE),
                                       name);
}

BOOL SetEvent(HANDLE event) {
    auto object = win32::detail::LookUpHandleAs<Event>(event);
    if (object == nullptr) return FALSE;
    object->Set(true);
    return TRUE;
}

BOOL PulseEvent(HANDLE event) {
    auto object = win32::detail::LookUpHandleAs<Event>(event);
    if (object == nullptr) return FALSE;
    object->Pulse();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = win32::detail::LookUpHandleAs<Event>(event);
    if (object == nullptr) return FALSE;
    object->Set(false);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    std::shared_ptr<KernelObject> object = win32::detail::LookUpHandle(handle);
    if (object == nullptr) return WAIT_FAILED;
    return object->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
    return win32::detail::CloseRegisteredHandle(handle) ? TRUE : FALSE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    InitializeCriticalSectionAndSpinCount(section, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
    if (section == nullptr) return FALSE;
    section->LockState = new SectionState;
    section->SpinCount = spinCount;
    return TRUE;
}

DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
    if (section == nullptr) return 0;
    DWORD previous = section->SpinCount;
    section->SpinCount = spinCount;
    return previous;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    SectionState* state = StateOf(section);
    if (state == nullptr) return;
    DWORD self = GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(state->mutex);
    state->released.wait(lock, [&] { return state->owner == 0 || state->owner == self; });
    state->owner = self;
    ++state->recursion;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    SectionState* state = StateOf(section);
    if (state == nullptr) return FALSE;
    DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->owner != 0 && state->owner != self) return FALSE;
    state->owner = self;
    ++state->recursion;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    SectionState* state = StateOf(section);
    if (state == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->owner != GetCurrentThreadId()) return;
        if (--state->recursion > 0) return;
        state->owner = 0;
    }
    state->released.notify_one();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (section == nullptr) return;
    delete StateOf(section);
    section->LockState = nullptr;
}
